#pragma once

#include "foundation/Scheduler.h"
#include "helper/HelperWickTween.h"
#include "helper/HelperWickTypes.h"
#include "templates/TemplateStore.h"

#include <QObject>
#include <QPointer>
#include <QPropertyNotifier>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace penwick {

class HelperWickViewModel;
class TemplateCategory;
struct TranslationLanguage;

// The screen the helper panel's content area shows.
enum class HelperWickContent {
    saveAsTemplate,
    aiConsent,
    translate,
    polish,
    fixGrammar,
    draftReply,
    toolsGrid,
    templates,
};

// What the templates area shows when it is the content.
enum class HelperWickTemplatesArea { noTemplates, noResults, sections };

// What the templates area shows, with each search pass made once: the area, the two slots and
// the templates of the first slot and of Results.
struct HelperWickTemplateSections {
    HelperWickTemplatesArea area = HelperWickTemplatesArea::noTemplates;
    std::optional<HelperWickSection> first;
    std::optional<HelperWickSection> second;
    TemplateList firstItems;
    TemplateList results;
};

// The footer's hint set.
// `tools`: over a captured selection with no tool open, where Return opens the selected tool.
enum class HelperWickFooterSet {
    browsing,
    tools,
    languageSelection,
    translating,
    saveAsTemplate,
    back
};

// One item of the footer bar: a key hint (key + word), an image hint (images + word) or a lone
// text.
struct HelperWickFooterItem {
    enum class Kind { key, images, text };
    Kind kind = Kind::key;
    QString key;
    QStringList images;
    QString word;
    friend bool operator==(const HelperWickFooterItem&, const HelperWickFooterItem&) = default;
};

// The rules of the helper panel's search view without any widget: which screen the content area
// shows, which strips the section list holds, the footer hints, the panel's key map and the
// bookkeeping of the pointer over the card strips. The widgets only draw what it says and pass
// keys and hovers to it.
class HelperWickSearchController final : public QObject {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(const std::shared_ptr<Template>&)> onSelect;
        std::function<void(const TranslationLanguage&)> onTranslateLanguageSelected;
        std::function<void()> onFixGrammarRequested;
        std::function<void()> onDraftReplyRequested;
        std::function<void()> onDraftReplyCancel;
        std::function<void()> onDismiss;
        std::function<void()> onOpenAISettings;
    };
    enum class Key { left, right, up, down, enter, escape };

    HelperWickSearchController(HelperWickViewModel& model, Scheduler& scheduler,
                               Callbacks callbacks, QObject* parent = nullptr);
    ~HelperWickSearchController() override;

    HelperWickViewModel& viewModel() const { return m_model; }
    Callbacks& callbacks() { return m_callbacks; }

    HelperWickContent content() const;
    // The content area's height cap: none while a tool is active.
    std::optional<int> contentHeightCap() const;
    bool showsHeaderRow() const;
    bool showsSelectedTextRow() const;
    HelperWickTemplatesArea templatesArea() const;
    // The two slots of the section list: Pinned or Recents, then Results, the open collection or
    // Collections. None: the slot is empty.
    std::optional<HelperWickSection> firstSlot() const;
    std::optional<HelperWickSection> secondSlot() const;
    // templatesArea(), firstSlot() and secondSlot() with their lists, searching the library only
    // once: what the view draws on every keystroke.
    HelperWickTemplateSections templateSections() const;
    HelperWickFooterSet footerSet() const;
    static std::vector<HelperWickFooterItem> footerItems(HelperWickFooterSet set);

    // Card looks of the card at `index` of the strip of `section`.
    bool isCardSelected(HelperWickSection section, int index) const;
    bool isCardCopied(HelperWickSection section, int index) const;
    // How far the card has turned to its copied look: 0 not copied, 1 copied, in between while
    // the look changes (0.2 s, eased in and out, both ways). Each step emits cardLooksChanged().
    double copiedLook(HelperWickSection section, int index) const;
    // The clock of the view's animations.
    Scheduler& scheduler() const { return m_scheduler; }
    // "1 template", "0 templates", "12 templates".
    static QString templateCountText(qsizetype count);

    // Runs the key's first matching rule; every one of the six keys counts as handled.
    bool handleKey(Key key);
    // Ctrl+S, the panel's Save Template key: over a captured selection with no tool open it
    // opens the save-as-template form, and on the form it saves. Another tool keeps the key.
    void saveSelectionAsTemplate();
    // The consent screen's sentence on where text goes: the configured AI host, and a sentence on
    // keeping the text only where the backend states one.
    QString consentBody() const;
    // No AI provider is set up: in place of the consent card the AI tools show the set-up card,
    // which leads to the provider's settings (Return too), as consent would enable nothing.
    bool consentNeedsProvider() const;
    // Closes the tool and asks for Settings ▸ Tools ▸ AI provider.
    void openAISettings();
    // Enable & Continue: records the consent (when an AI service is set) and starts the open
    // fix-grammar or draft-reply tool.
    void acceptConsent();
    // No thanks: closes the tool; the consent stays missing.
    void declineConsent();
    // The tool card for `tool` was chosen (a click or Return in the tool grid).
    void chooseTool(HelperWickToolType tool);
    // The pointer entered or left the card at `index` of a strip. Leaving all cards ends mouse
    // navigation 30 ms later; entering a neighbour within that time keeps it.
    void handleStripCardHover(bool isHovering, HelperWickSection section, int index);
    const std::optional<QString>& hoveredStripCardId() const { return m_hoveredStripCardId; }

signals:
    // A card's look moved a step without any state of the model changing (the copied look).
    void cardLooksChanged();

private:
    bool isToolActive(HelperWickTool tool) const;
    bool isSelectingTranslateLanguage() const;
    bool isToolsMode() const;
    void templateStep();
    void left();
    void right();
    void up();
    void down();
    void enter();
    void escape();

    HelperWickViewModel& m_model;
    Scheduler& m_scheduler;
    Callbacks m_callbacks;
    std::optional<QString> m_hoveredStripCardId;
    // The card that turns to (or back from) the copied look, and how far it is.
    std::optional<std::pair<HelperWickSection, int>> m_copiedCard;
    HelperWickTween m_copiedTween;
    QPropertyNotifier m_copiedNotifier;
    // Pending hover-end waits; they are never cancelled, only outlived by this object.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace penwick
