#pragma once

#include "foundation/Scheduler.h"
#include "helper/FixGrammarState.h"
#include "helper/HelperWickTypes.h"
#include "helper/HelperWickViewModel.h"
#include "translation/TranslationLanguage.h"

#include <QColor>
#include <QPointF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace penwick {

class HelperWickSearchController;
class SaveAsTemplateState;
class UserDefaults;

// The rules of the helper panel's tool screens without any widget: what each tool card shows and
// how it looks, which tool the grid highlights and what a click on it does, the values and the
// card of each AI tool screen, the language picker's flags, and the save-as-template form's
// checks and messages. The widgets draw what these say.

// "com.vantu.penwick.helper-wick." followed by `suffix`.
QString helperWickId(QStringView suffix);

// Where the pointer is on screen, in device-independent pixels.
using CursorPosition = std::function<QPointF()>;

// A pointer that moved more than one point on either axis since `last`: only such a move hands
// the selection to the mouse, so a card scrolled under a resting pointer does not take it.
bool pointerReallyMoved(const QPointF& last, const QPointF& now);

// --- Tool cards.

struct ToolCardInfo {
    QString title;
    QString iconAsset;
    QString iconHex;
    // The icon tile: a colour and its opacity.
    QString tileHex;
    double tileOpacity = 1;
    // The keyword ("/translate") or, for a tool not offered yet, the status ("Soon").
    QString badge;
    bool isStatusBadge = false;
    QString identifierSuffix;
    QString accessibilityHint;
};
ToolCardInfo toolCardInfo(HelperWickToolType tool);
// "com.vantu.penwick.helper-wick.tool-card." + the tool's suffix.
QString toolCardIdentifier(HelperWickToolType tool);

struct ToolCardLook {
    QColor background;
    QColor border;
    qreal borderWidth = 1;
    QColor shadow;
    qreal shadowRadius = 12;
    qreal opacity = 1;
    bool selectedTrait = false;
    // A button while enabled, static text while not.
    bool buttonTrait = true;
};
ToolCardLook toolCardLook(bool selected, bool enabled);

// The tools grid: the cards, which one looks selected, the pointer over them and the tool-card
// action. Main thread only.
class HelperToolsGridModel {
public:
    static constexpr Duration HoverEndWait = std::chrono::milliseconds(30);

    HelperToolsGridModel(HelperWickSearchController& controller, Scheduler& scheduler,
                         CursorPosition cursor);
    ~HelperToolsGridModel();

    HelperWickViewModel& viewModel() const;
    QList<HelperWickToolType> tools() const;
    // The mouse's card while the mouse drives the selection, else the keyboard's.
    bool isCardSelected(HelperWickToolType tool) const;
    // Tools run on a captured selection only.
    bool areCardsEnabled() const;
    std::optional<HelperWickToolType> hoveredTool() const { return m_hovered; }

    // The grid came on screen: a pointer resting where a card appears does not select it.
    void appeared();
    // The pointer entered (true) or left (false) the card of `tool`. Leaving every card ends the
    // mouse selection 30 ms later; entering a neighbour within that time keeps it.
    void hover(HelperWickToolType tool, bool entering);
    // A click on the card of `tool`: nothing while the cards are disabled, else the tool-card
    // action.
    void click(HelperWickToolType tool);
    // The card to centre after a keyboard move; none after mouse moves.
    std::optional<HelperWickToolType> scrollTarget() const;

private:
    HelperWickSearchController& m_controller;
    Scheduler& m_scheduler;
    CursorPosition m_cursor;
    std::optional<HelperWickToolType> m_hovered;
    QPointF m_lastMouse;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// --- AI tool screens.

enum class HelperToolScreen { fixGrammar, draftReply, translate };

// The values in which the three AI tool screens differ.
struct ToolFrameValues {
    QString toolWord;
    QString iconAsset;
    QString iconHex;
    QString title;
    QString headerLineHex;
    QString closeFillHex;
    QString spinnerHex;
    QString processingMessage;
    QString processingHex;
    QString processingLabel;
    QString warningHex;
    QString failureHex;
    int failureLines = 3;
};
ToolFrameValues toolFrameValues(HelperToolScreen screen);
// helperWickId(toolWord + "." + element): "com.vantu.penwick.helper-wick.fix-grammar.back".
QString toolScreenId(HelperToolScreen screen, QStringView element);

// The one card under a tool screen's header.
struct ToolScreenCard {
    enum class Kind { none, processing, done, failed, picker };
    Kind kind = Kind::none;
    // done: the confirmation; failed: the message, verbatim.
    QString message;
    friend bool operator==(const ToolScreenCard&, const ToolScreenCard&) = default;
};
// "Copied to clipboard" in copy-only mode, else "Grammar fixed!" / "Translated!"; read afresh.
QString toolDoneMessage(HelperToolScreen screen, const UserDefaults& defaults);
ToolScreenCard fixGrammarCard(const FixGrammarStatus& status, const UserDefaults& defaults);
// idle shows nothing at all (not even the header); selecting a language shows the picker.
ToolScreenCard translateCard(const HelperWickToolStatus& status, const UserDefaults& defaults);

// --- The translate language picker.

// The picker's flags, hover and scroll rules over the view model's selection pair.
class TranslatePickerModel {
public:
    using Section = HelperWickViewModel::TranslateSelectionSection;

    TranslatePickerModel(HelperWickViewModel& model, CursorPosition cursor);

    bool showsPinned() const;
    bool showsRecent() const;
    bool showsDivider() const;
    // The search matches nothing: the empty result replaces the grid.
    bool showsEmptyResult() const;
    QString emptyResultText() const;
    QList<TranslationLanguage> languages(Section section) const;

    // "pinned-de", "recent-de", "grid-de".
    static QString identity(Section section, const QString& id);
    static QString accessibilityId(Section section, const QString& id);
    static QString pinLabel(const TranslationLanguage& language, bool pinned);

    bool isSelected(Section section, int index) const;
    bool isHighlighted(Section section, int index, const QString& identity) const;
    bool isPinned(const QString& id) const;
    // The pin button shows on a pinned language, and on any language under the pointer.
    bool showsPinButton(const QString& identity, const QString& id) const;
    const std::optional<QString>& hovered() const { return m_hovered; }

    void appeared();
    void hover(bool entering, Section section, int index, const QString& identity);
    // A click chooses the language: selection, then recent, then `onSelect`.
    void click(Section section, int index, const TranslationLanguage& language,
               const std::function<void(const TranslationLanguage&)>& onSelect);
    // The element to centre after a keyboard move ("pinned-section", "recent-<id>",
    // "grid-<id>"); none while the mouse drives or outside the list.
    std::optional<QString> scrollTarget() const;

private:
    HelperWickViewModel& m_model;
    CursorPosition m_cursor;
    std::optional<QString> m_hovered;
    QPointF m_lastMouse;
};

// --- The save-as-template form.

namespace SaveAsTemplateRules {
inline constexpr int NameLimit = 200;
// The first `count` user-perceived characters: a cut never splits one.
QString firstGraphemes(const QString& text, qsizetype count);
// The name as the field keeps it: at most 200 user-perceived characters.
QString clampedName(const QString& name);
// Trimmed of spaces and tabs (and the other space separators); line breaks stay.
QString trimmedOfBlanks(const QString& text);
// Empty, or 2 to 32 characters each an ASCII lower-case letter or digit.
bool isSnippetFormatValid(const QString& keyword);
bool isSaveDisabled(const SaveAsTemplateState& state);
std::optional<QString> validationMessage(const SaveAsTemplateState& state);
// The line under the Save Template button; `isError` draws it red.
struct MessageLine {
    QString text;
    bool isError = false;
    friend bool operator==(const MessageLine&, const MessageLine&) = default;
};
std::optional<MessageLine> saveMessageLine(const SaveAsTemplateState& state);
// The line under the keyword box: the duplicate (red) or the format hint (grey).
std::optional<MessageLine> snippetMessageLine(const SaveAsTemplateState& state);
bool showsSnippetDuplicateError(const SaveAsTemplateState& state);
QString namePlaceholder(bool showNameError);
// The trigger prefix character as stored, ";" for anything else.
QString triggerPrefixText(const UserDefaults& defaults);
// "\"Name\" has been saved to Collection."
QString successSentence(const QString& name, const QString& collection);
} // namespace SaveAsTemplateRules

} // namespace penwick
