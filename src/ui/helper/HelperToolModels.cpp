#include "ui/helper/HelperToolModels.h"

#include "foundation/UserDefaults.h"
#include "helper/HelperWickSearchController.h"
#include "helper/SaveAsTemplateState.h"
#include "logging/Log.h"
#include "model/TemplateCategory.h"
#include "palette/ThemeColors.h"
#include "settings/Preferences.h"

#include <QTextBoundaryFinder>

#include <cmath>

namespace penwick {

namespace {

QColor hex(const char* text, qreal opacity = 1) {
    QColor color = colorFromHex(QString::fromLatin1(text));
    color.setAlphaF(opacity);
    return color;
}

bool isBlank(QChar c) {
    // Spaces, tabs and the other space separators; line breaks are not blanks here.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

} // namespace

QString helperWickId(QStringView suffix) {
    return QStringLiteral("com.vantu.penwick.helper-wick.") + suffix.toString();
}

bool pointerReallyMoved(const QPointF& last, const QPointF& now) {
    return std::abs(now.x() - last.x()) > 1 || std::abs(now.y() - last.y()) > 1;
}

// --- Tool cards.

ToolCardInfo toolCardInfo(HelperWickToolType tool) {
    switch (tool) {
    case HelperWickToolType::translate:
        return {QStringLiteral("Translate"),
                QStringLiteral("Icons/translate-tool-icon"),
                QStringLiteral("007AFF"),
                QStringLiteral("007AFF"),
                0.094,
                QStringLiteral("/translate"),
                false,
                QStringLiteral("translate"),
                {}};
    case HelperWickToolType::fixGrammar:
        return {QStringLiteral("Fix Grammar"),
                QStringLiteral("Icons/fix-grammar-tool-icon"),
                QStringLiteral("10B981"),
                QStringLiteral("10B981"),
                0.10,
                QStringLiteral("/grammar"),
                false,
                QStringLiteral("fix-grammar"),
                {}};
    case HelperWickToolType::draftReply:
        return {QStringLiteral("Reply to This"),
                QStringLiteral("Icons/reply"),
                QStringLiteral("8B5CF6"),
                QStringLiteral("8B5CF6"),
                0.10,
                QStringLiteral("/reply"),
                false,
                QStringLiteral("draft-reply"),
                {}};
    case HelperWickToolType::polish:
        return {QStringLiteral("Polish"),
                QStringLiteral("Icons/lucide-sparkles"),
                QStringLiteral("7C3AED"),
                QStringLiteral("7C3AED"),
                0.10,
                QStringLiteral("Soon"),
                true,
                QStringLiteral("polish"),
                QStringLiteral("Coming soon")};
    case HelperWickToolType::saveAsTemplate:
        return {QStringLiteral("Save as Text Template"),
                QStringLiteral("Icons/file-plus"),
                QStringLiteral("B8860B"),
                QStringLiteral("FEF3C7"),
                1,
                QStringLiteral("/save"),
                false,
                QStringLiteral("save-as-template"),
                {}};
    }
    return {};
}

QString toolCardIdentifier(HelperWickToolType tool) {
    return helperWickId(QStringLiteral("tool-card.") + toolCardInfo(tool).identifierSuffix);
}

ToolCardLook toolCardLook(bool selected, bool enabled) {
    ToolCardLook look;
    if (selected) {
        look.background = hex("007AFF", 0.05);
        look.border = hex("007AFF");
        look.borderWidth = 2;
        look.shadow = hex("007AFF", 0.125);
        look.shadowRadius = 6;
    } else {
        look.background = Qt::white;
        look.border = hex("DDDDE1");
        look.borderWidth = 1;
        look.shadow = QColor(0, 0, 0);
        look.shadow.setAlphaF(0.07);
        look.shadowRadius = 12;
    }
    look.opacity = enabled ? 1 : 0.5;
    look.selectedTrait = selected;
    look.buttonTrait = enabled;
    return look;
}

// --- Tools grid.

HelperToolsGridModel::HelperToolsGridModel(HelperWickSearchController& controller,
                                           Scheduler& scheduler, CursorPosition cursor)
    : m_controller(controller), m_scheduler(scheduler), m_cursor(std::move(cursor)) {}

HelperToolsGridModel::~HelperToolsGridModel() {
    *m_alive = false;
}

HelperWickViewModel& HelperToolsGridModel::viewModel() const {
    return m_controller.viewModel();
}

QList<HelperWickToolType> HelperToolsGridModel::tools() const {
    return viewModel().availableTools();
}

bool HelperToolsGridModel::isCardSelected(HelperWickToolType tool) const {
    if (viewModel().isMouseNavigating())
        return m_hovered == tool;
    const qsizetype index = tools().indexOf(tool);
    return viewModel().selectedToolFlatIndex() == (index < 0 ? 0 : int(index));
}

bool HelperToolsGridModel::areCardsEnabled() const {
    return viewModel().capturedText().has_value();
}

void HelperToolsGridModel::appeared() {
    if (m_cursor)
        m_lastMouse = m_cursor();
}

void HelperToolsGridModel::hover(HelperWickToolType tool, bool entering) {
    if (entering) {
        m_hovered = tool;
        const QPointF now = m_cursor ? m_cursor() : m_lastMouse;
        if (pointerReallyMoved(m_lastMouse, now)) {
            m_lastMouse = now;
            viewModel().hoverTool(tool);
        }
        return;
    }
    m_hovered.reset();
    // Several waits may run at once; none is cancelled, each acts only if no card is hovered.
    m_scheduler.postAfter(HoverEndWait, [this, alive = m_alive] {
        if (*alive && !m_hovered)
            viewModel().clearToolSelection();
    });
}

void HelperToolsGridModel::click(HelperWickToolType tool) {
    if (!areCardsEnabled())
        return;
    m_controller.chooseTool(tool);
}

std::optional<HelperWickToolType> HelperToolsGridModel::scrollTarget() const {
    if (viewModel().isMouseNavigating())
        return std::nullopt;
    return viewModel().selectedTool();
}

// --- AI tool screens.

ToolFrameValues toolFrameValues(HelperToolScreen screen) {
    switch (screen) {
    case HelperToolScreen::fixGrammar:
        return {QStringLiteral("fix-grammar"),
                QStringLiteral("Icons/fix-grammar-tool-icon"),
                QStringLiteral("1A1A1A"),
                QStringLiteral("Fix Grammar"),
                QStringLiteral("F0ECE4"),
                QStringLiteral("E5E5EA"),
                QStringLiteral("FFC201"),
                QStringLiteral("Fixing grammar..."),
                QStringLiteral("5C4B1F"),
                QStringLiteral("Fixing grammar"),
                QStringLiteral("FF3B30"),
                QStringLiteral("6D6D6D"),
                3};
    case HelperToolScreen::draftReply:
        return {QStringLiteral("draft-reply"),
                QStringLiteral("Icons/reply"),
                QStringLiteral("8B5CF6"),
                QStringLiteral("Reply to This"),
                QStringLiteral("F0F0F0"),
                QStringLiteral("EBEBED"),
                QStringLiteral("8B5CF6"),
                QStringLiteral("Drafting your reply…"),
                QStringLiteral("6E6E73"),
                QStringLiteral("Drafting your reply…"),
                QStringLiteral("FF9500"),
                QStringLiteral("6E6E73"),
                4};
    case HelperToolScreen::translate:
        return {QStringLiteral("translate"),
                QStringLiteral("Icons/translate-tool-icon"),
                QStringLiteral("1A1A1A"),
                QStringLiteral("Translate"),
                QStringLiteral("F0ECE4"),
                QStringLiteral("E5E5EA"),
                QStringLiteral("007AFF"),
                QStringLiteral("Translating..."),
                QStringLiteral("0062D1"),
                QStringLiteral("Translating"),
                QStringLiteral("FF3B30"),
                QStringLiteral("6D6D6D"),
                3};
    }
    return {};
}

QString toolScreenId(HelperToolScreen screen, QStringView element) {
    return helperWickId(toolFrameValues(screen).toolWord + QLatin1Char('.') + element.toString());
}

QString toolDoneMessage(HelperToolScreen screen, const UserDefaults& defaults) {
    if (screen == HelperToolScreen::fixGrammar) {
        return Preferences::grammarFixPasteBehavior(defaults) == GrammarFixPasteBehavior::copyOnly
                   ? QStringLiteral("Copied to clipboard")
                   : QStringLiteral("Grammar fixed!");
    }
    return Preferences::translationPasteBehavior(defaults) == TranslationPasteBehavior::copyOnly
               ? QStringLiteral("Copied to clipboard")
               : QStringLiteral("Translated!");
}

ToolScreenCard fixGrammarCard(const FixGrammarStatus& status, const UserDefaults& defaults) {
    switch (status.kind) {
    case FixGrammarStatus::Kind::processing:
        return {ToolScreenCard::Kind::processing, {}};
    case FixGrammarStatus::Kind::completed:
        return {ToolScreenCard::Kind::done,
                toolDoneMessage(HelperToolScreen::fixGrammar, defaults)};
    case FixGrammarStatus::Kind::failed:
        return {ToolScreenCard::Kind::failed, status.text};
    }
    return {};
}

ToolScreenCard translateCard(const HelperWickToolStatus& status, const UserDefaults& defaults) {
    using Kind = HelperWickToolStatus::Kind;
    switch (status.kind) {
    case Kind::idle:
        return {};
    case Kind::selectingLanguage:
        return {ToolScreenCard::Kind::picker, {}};
    case Kind::translating:
        return {ToolScreenCard::Kind::processing, {}};
    case Kind::completed:
        return {ToolScreenCard::Kind::done, toolDoneMessage(HelperToolScreen::translate, defaults)};
    case Kind::failed:
        return {ToolScreenCard::Kind::failed, status.text};
    }
    return {};
}

// --- Translate picker.

TranslatePickerModel::TranslatePickerModel(HelperWickViewModel& model, CursorPosition cursor)
    : m_model(model), m_cursor(std::move(cursor)) {}

bool TranslatePickerModel::showsPinned() const {
    return !m_model.isTranslateSearchActive() && !m_model.pinnedLanguages().isEmpty();
}

bool TranslatePickerModel::showsRecent() const {
    return !m_model.isTranslateSearchActive() && !m_model.recentLanguages().isEmpty();
}

bool TranslatePickerModel::showsDivider() const {
    return showsPinned() && showsRecent();
}

bool TranslatePickerModel::showsEmptyResult() const {
    return m_model.filteredLanguages().isEmpty();
}

QString TranslatePickerModel::emptyResultText() const {
    return QStringLiteral("No languages match “%1”").arg(m_model.translateSearchText());
}

QList<TranslationLanguage> TranslatePickerModel::languages(Section section) const {
    switch (section) {
    case Section::pinned:
        return m_model.pinnedLanguages();
    case Section::recent:
        return m_model.recentLanguages();
    case Section::allLanguages:
        return m_model.filteredLanguages();
    }
    return {};
}

QString TranslatePickerModel::identity(Section section, const QString& id) {
    switch (section) {
    case Section::pinned:
        return QStringLiteral("pinned-") + id;
    case Section::recent:
        return QStringLiteral("recent-") + id;
    case Section::allLanguages:
        return QStringLiteral("grid-") + id;
    }
    return {};
}

QString TranslatePickerModel::accessibilityId(Section section, const QString& id) {
    return helperWickId(section == Section::pinned ? QStringLiteral("translate.pinned.") + id
                                                   : QStringLiteral("translate.language.") + id);
}

QString TranslatePickerModel::pinLabel(const TranslationLanguage& language, bool pinned) {
    return (pinned ? QStringLiteral("Unpin %1") : QStringLiteral("Pin %1")).arg(language.name);
}

bool TranslatePickerModel::isSelected(Section section, int index) const {
    return m_model.translateSelectionSection() == section &&
           m_model.selectedLanguageIndex() == index;
}

bool TranslatePickerModel::isHighlighted(Section section, int index,
                                         const QString& identity) const {
    if (m_model.isMouseNavigating())
        return m_hovered == identity;
    return isSelected(section, index);
}

bool TranslatePickerModel::isPinned(const QString& id) const {
    return m_model.pinnedLanguageIds().contains(id);
}

bool TranslatePickerModel::showsPinButton(const QString& identity, const QString& id) const {
    return m_hovered == identity || isPinned(id);
}

void TranslatePickerModel::appeared() {
    if (m_cursor)
        m_lastMouse = m_cursor();
}

void TranslatePickerModel::hover(bool entering, Section section, int index,
                                 const QString& identity) {
    if (!entering) {
        m_hovered.reset();
        return;
    }
    m_hovered = identity;
    const QPointF now = m_cursor ? m_cursor() : m_lastMouse;
    if (!pointerReallyMoved(m_lastMouse, now))
        return;
    m_lastMouse = now;
    // Each write is skipped when the value would not change.
    m_model.bindableIsMouseNavigating().setValue(true);
    m_model.bindableTranslateSelectionSection().setValue(section);
    m_model.bindableSelectedLanguageIndex().setValue(index);
}

void TranslatePickerModel::click(Section section, int index, const TranslationLanguage& language,
                                 const std::function<void(const TranslationLanguage&)>& onSelect) {
    m_model.bindableTranslateSelectionSection().setValue(section);
    m_model.bindableSelectedLanguageIndex().setValue(index);
    m_model.recordRecentLanguage(language);
    if (onSelect)
        onSelect(language);
}

std::optional<QString> TranslatePickerModel::scrollTarget() const {
    if (m_model.isMouseNavigating())
        return std::nullopt;
    const Section section = m_model.translateSelectionSection();
    if (section == Section::pinned)
        return QStringLiteral("pinned-section");
    const QList<TranslationLanguage> list = languages(section);
    const int index = m_model.selectedLanguageIndex();
    if (index < 0 || index >= list.size())
        return std::nullopt;
    return identity(section, list.at(index).id);
}

// --- Save as template.

namespace SaveAsTemplateRules {

QString firstGraphemes(const QString& text, qsizetype count) {
    if (count <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    while (seen < count) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return text;
        ++seen;
        if (seen == count)
            return text.left(next);
    }
    return text;
}

QString clampedName(const QString& name) {
    return firstGraphemes(name, NameLimit);
}

QString trimmedOfBlanks(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

namespace {

bool isWellFormed(const QString& trimmed) {
    // User-perceived characters: "\r\n" is one, and not an allowed one.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    qsizetype count = 0;
    qsizetype start = 0;
    for (qsizetype next = finder.toNextBoundary(); next >= 0; next = finder.toNextBoundary()) {
        if (next - start != 1)
            return false;
        const QChar c = trimmed.at(start);
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
            return false;
        ++count;
        start = next;
    }
    return count >= SaveAsTemplateState::kMinKeywordLength &&
           count <= SaveAsTemplateState::kMaxKeywordLength;
}

bool hasCollections(const SaveAsTemplateState& state) {
    return !state.fetchCategories().empty();
}

} // namespace

bool isSnippetFormatValid(const QString& keyword) {
    const QString trimmed = trimmedOfBlanks(keyword);
    return trimmed.isEmpty() || isWellFormed(trimmed);
}

bool isSaveDisabled(const SaveAsTemplateState& state) {
    if (!hasCollections(state))
        return true;
    if (trimmedOfBlanks(state.name()).isEmpty())
        return true;
    const QString keyword = trimmedOfBlanks(state.snippetKeyword());
    if (keyword.isEmpty())
        return state.isSnippetDuplicate();
    if (!isWellFormed(keyword))
        return true;
    return state.isSnippetDuplicate();
}

std::optional<QString> validationMessage(const SaveAsTemplateState& state) {
    if (!hasCollections(state))
        return SaveAsTemplateState::noCollectionHint();
    if (trimmedOfBlanks(state.name()).isEmpty())
        return std::nullopt;
    if (state.isSnippetDuplicate())
        return SaveAsTemplateState::snippetUsedHint();
    const QString keyword = trimmedOfBlanks(state.snippetKeyword());
    if (keyword.isEmpty())
        return std::nullopt;
    if (!isWellFormed(keyword))
        return SaveAsTemplateState::invalidSnippetHint();
    return std::nullopt;
}

std::optional<MessageLine> saveMessageLine(const SaveAsTemplateState& state) {
    if (state.showSaveError())
        return MessageLine{SaveAsTemplateState::saveFailedText(), true};
    if (std::optional<QString> message = validationMessage(state))
        return MessageLine{*message, false};
    return std::nullopt;
}

bool showsSnippetDuplicateError(const SaveAsTemplateState& state) {
    return !trimmedOfBlanks(state.snippetKeyword()).isEmpty() && state.isSnippetDuplicate();
}

std::optional<MessageLine> snippetMessageLine(const SaveAsTemplateState& state) {
    if (showsSnippetDuplicateError(state))
        return MessageLine{SaveAsTemplateState::duplicateSnippetText(), true};
    if (!isSnippetFormatValid(state.snippetKeyword()))
        return MessageLine{QStringLiteral("2–32 lowercase letters or digits"), false};
    return std::nullopt;
}

QString namePlaceholder(bool showNameError) {
    return showNameError ? QStringLiteral("Enter a template name")
                         : QStringLiteral("Template name…");
}

QString triggerPrefixText(const UserDefaults& defaults) {
    const std::optional<QString> stored =
        defaults.stringValue(PreferenceKeys::snippetTriggerPrefix.toString());
    static const QStringList prefixes = {
        QStringLiteral(";"), QStringLiteral(":"), QStringLiteral("/"), QStringLiteral("\\"),
        QStringLiteral("-"), QStringLiteral("—"), QStringLiteral("="),
    };
    if (stored && prefixes.contains(*stored))
        return *stored;
    return QStringLiteral(";");
}

QString successSentence(const QString& name, const QString& collection) {
    return QStringLiteral("\"%1\" has been saved to %2.").arg(name, collection);
}

} // namespace SaveAsTemplateRules

} // namespace penwick
