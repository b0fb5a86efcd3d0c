#include "helper/HelperWickSearchController.h"

#include "ai/AIService.h"
#include "helper/HelperWickViewModel.h"
#include "helper/SaveAsTemplateState.h"
#include "logging/Log.h"
#include "model/TemplateCategory.h"

namespace penwick {

namespace {
constexpr auto kCategory = Log::Category::helperWick;
constexpr int kContentHeightCap = 280;
constexpr auto kHoverEndWait = std::chrono::milliseconds(30);
constexpr auto kCopiedLookChange = std::chrono::milliseconds(200);
} // namespace

HelperWickSearchController::HelperWickSearchController(HelperWickViewModel& model,
                                                       Scheduler& scheduler, Callbacks callbacks,
                                                       QObject* parent)
    : QObject(parent), m_model(model), m_scheduler(scheduler), m_callbacks(std::move(callbacks)),
      m_copiedTween(scheduler) {
    m_copiedNotifier = m_model.bindableShowCopiedConfirmation().addNotifier([this] {
        const bool copied = m_model.showCopiedConfirmation();
        if (copied)
            m_copiedCard = {m_model.activeSection(), m_model.selectedIndex()};
        if (m_copiedTween.target() == (copied ? 1.0 : 0.0))
            return;
        m_copiedTween.start(copied ? 1.0 : 0.0, kCopiedLookChange, QEasingCurve::InOutQuad,
                            [this](double) { emit cardLooksChanged(); });
    });
}

HelperWickSearchController::~HelperWickSearchController() {
    *m_alive = false;
}

bool HelperWickSearchController::isToolActive(HelperWickTool tool) const {
    return m_model.activeTool() == tool;
}

bool HelperWickSearchController::isSelectingTranslateLanguage() const {
    return isToolActive(HelperWickTool::translate) &&
           m_model.toolStatus().kind == HelperWickToolStatus::Kind::selectingLanguage;
}

bool HelperWickSearchController::isToolsMode() const {
    return m_model.capturedText().has_value();
}

HelperWickContent HelperWickSearchController::content() const {
    const std::optional<HelperWickTool> tool = m_model.activeTool();
    if (tool == HelperWickTool::saveAsTemplate)
        return HelperWickContent::saveAsTemplate;
    const bool needsConsent = tool == HelperWickTool::translate ||
                              tool == HelperWickTool::fixGrammar ||
                              tool == HelperWickTool::draftReply;
    // With no AI provider set up the card leads to its settings, whatever consent says.
    if (needsConsent && (consentNeedsProvider() || !m_model.aiService()->hasAcceptedAIConsent()))
        return HelperWickContent::aiConsent;
    if (tool == HelperWickTool::translate)
        return HelperWickContent::translate;
    if (tool == HelperWickTool::polish)
        return HelperWickContent::polish;
    if (tool == HelperWickTool::fixGrammar && m_model.fixGrammarState())
        return HelperWickContent::fixGrammar;
    if (tool == HelperWickTool::draftReply && m_model.draftReplyState())
        return HelperWickContent::draftReply;
    if (isToolsMode())
        return HelperWickContent::toolsGrid;
    return HelperWickContent::templates;
}

std::optional<int> HelperWickSearchController::contentHeightCap() const {
    if (m_model.activeTool())
        return std::nullopt;
    return kContentHeightCap;
}

bool HelperWickSearchController::showsHeaderRow() const {
    return !m_model.activeTool();
}

bool HelperWickSearchController::showsSelectedTextRow() const {
    const std::optional<HelperWickTool> tool = m_model.activeTool();
    return (!tool || tool == HelperWickTool::polish) && m_model.capturedText().has_value();
}

HelperWickTemplatesArea HelperWickSearchController::templatesArea() const {
    if (!m_model.hasTemplates())
        return HelperWickTemplatesArea::noTemplates;
    if (m_model.hasNoSearchResults())
        return HelperWickTemplatesArea::noResults;
    return HelperWickTemplatesArea::sections;
}

std::optional<HelperWickSection> HelperWickSearchController::firstSlot() const {
    if (m_model.hasPinnedTemplates()) {
        if (!m_model.pinnedTemplates().empty())
            return HelperWickSection::pinned;
        return std::nullopt;
    }
    if (!m_model.visibleRecentTemplates().empty())
        return HelperWickSection::recents;
    return std::nullopt;
}

std::optional<HelperWickSection> HelperWickSearchController::secondSlot() const {
    if (m_model.isSearching())
        return HelperWickSection::searchResults;
    if (m_model.openCategory())
        return HelperWickSection::categoryDetail;
    if (!m_model.categories().empty())
        return HelperWickSection::categories;
    return std::nullopt;
}

HelperWickTemplateSections HelperWickSearchController::templateSections() const {
    HelperWickTemplateSections out;
    if (!m_model.hasTemplates())
        return out;
    // Matching all templates is matching the pinned ones and the others.
    TemplateList pinned = m_model.pinnedTemplates();
    if (m_model.isSearching())
        out.results = m_model.searchResults();
    const bool pinnedRow = m_model.hasPinnedTemplates();
    TemplateList recents = pinnedRow ? TemplateList() : m_model.visibleRecentTemplates();
    if (m_model.isSearching() && pinned.empty() && recents.empty() && out.results.empty()) {
        out.area = HelperWickTemplatesArea::noResults;
        return out;
    }
    out.area = HelperWickTemplatesArea::sections;
    if (pinnedRow) {
        if (!pinned.empty()) {
            out.first = HelperWickSection::pinned;
            out.firstItems = std::move(pinned);
        }
    } else if (!recents.empty()) {
        out.first = HelperWickSection::recents;
        out.firstItems = std::move(recents);
    }
    // Every match may be in the row above: then no empty Results strip follows it.
    out.second = m_model.isSearching() && out.results.empty() ? std::nullopt : secondSlot();
    return out;
}

HelperWickFooterSet HelperWickSearchController::footerSet() const {
    if (!m_model.activeTool())
        return isToolsMode() ? HelperWickFooterSet::tools : HelperWickFooterSet::browsing;
    const auto kind = m_model.toolStatus().kind;
    if (kind == HelperWickToolStatus::Kind::selectingLanguage)
        return HelperWickFooterSet::languageSelection;
    if (kind == HelperWickToolStatus::Kind::translating)
        return HelperWickFooterSet::translating;
    if (isToolActive(HelperWickTool::saveAsTemplate))
        return HelperWickFooterSet::saveAsTemplate;
    return HelperWickFooterSet::back;
}

std::vector<HelperWickFooterItem> HelperWickSearchController::footerItems(HelperWickFooterSet set) {
    using Kind = HelperWickFooterItem::Kind;
    auto key = [](const char* k, const char* word) {
        return HelperWickFooterItem{Kind::key, QString::fromUtf8(k), {}, QString::fromUtf8(word)};
    };
    auto text = [](const char* t) {
        return HelperWickFooterItem{Kind::text, {}, {}, QString::fromUtf8(t)};
    };
    switch (set) {
    case HelperWickFooterSet::browsing:
    case HelperWickFooterSet::tools: {
        // Return pastes the chosen template, or over a selection opens the chosen tool.
        const QString enter =
            set == HelperWickFooterSet::tools ? QStringLiteral("open") : QStringLiteral("paste");
        return {HelperWickFooterItem{Kind::images,
                                     {},
                                     {QStringLiteral("arrow-up"), QStringLiteral("arrow-down"),
                                      QStringLiteral("arrow-left"), QStringLiteral("arrow-right")},
                                     QStringLiteral("navigate")},
                HelperWickFooterItem{Kind::images, {}, {QStringLiteral("corner-down-left")}, enter},
                key("esc", "close")};
    }
    case HelperWickFooterSet::languageSelection:
        return {key("←→↑↓", "navigate"), key("↵", "select"), text("/translate"),
                key("esc", "cancel")};
    case HelperWickFooterSet::translating:
        return {key("esc", "cancel"), text("Translating...")};
    case HelperWickFooterSet::saveAsTemplate:
        return {key("←→", "category"), key("↵", "confirm"), key("esc", "back")};
    case HelperWickFooterSet::back:
        return {key("esc", "back")};
    }
    return {};
}

bool HelperWickSearchController::isCardSelected(HelperWickSection section, int index) const {
    return m_model.activeSection() == section && m_model.selectedIndex() == index;
}

bool HelperWickSearchController::isCardCopied(HelperWickSection section, int index) const {
    return m_model.showCopiedConfirmation() && isCardSelected(section, index);
}

double HelperWickSearchController::copiedLook(HelperWickSection section, int index) const {
    // While the confirmation is on, the selected card is the copied one; turning back, the card
    // that was copied.
    const std::pair<HelperWickSection, int> card =
        m_model.showCopiedConfirmation()
            ? std::pair{m_model.activeSection(), m_model.selectedIndex()}
            : m_copiedCard.value_or(std::pair{section, -1});
    return card == std::pair{section, index} ? m_copiedTween.value() : 0.0;
}

QString HelperWickSearchController::templateCountText(qsizetype count) {
    if (count == 1)
        return QStringLiteral("1 template");
    return QString::number(count) + QStringLiteral(" templates");
}

bool HelperWickSearchController::handleKey(Key key) {
    switch (key) {
    case Key::left:
        left();
        break;
    case Key::right:
        right();
        break;
    case Key::up:
        up();
        break;
    case Key::down:
        down();
        break;
    case Key::enter:
        enter();
        break;
    case Key::escape:
        escape();
        break;
    }
    return true;
}

void HelperWickSearchController::saveSelectionAsTemplate() {
    if (isToolActive(HelperWickTool::saveAsTemplate)) {
        // Saved already: a second press must not close the success card as Return does.
        if (SaveAsTemplateState* state = m_model.saveTemplateState(); state && state->step() != 3)
            state->advance();
        return;
    }
    if (m_model.activeTool())
        return;
    if (!isToolsMode()) {
        Log::debug(kCategory, QStringLiteral("Save Template pressed but no text captured"));
        return;
    }
    chooseTool(HelperWickToolType::saveAsTemplate);
}

void HelperWickSearchController::left() {
    if (isToolActive(HelperWickTool::polish) || isToolActive(HelperWickTool::fixGrammar))
        return;
    if (isToolActive(HelperWickTool::saveAsTemplate)) {
        if (SaveAsTemplateState* state = m_model.saveTemplateState())
            state->moveCategoryLeft();
        return;
    }
    if (isSelectingTranslateLanguage())
        return m_model.moveLanguageSelectionLeft();
    if (isToolsMode()) {
        if (!m_model.isToolSelectionInFirstColumn())
            m_model.moveToolSelectionLeft();
        return;
    }
    if (m_model.selectedIndex() == 0 &&
        m_model.activeSection() != HelperWickSection::categoryDetail)
        return;
    m_model.moveSelectionLeft();
}

void HelperWickSearchController::right() {
    if (isToolActive(HelperWickTool::polish) || isToolActive(HelperWickTool::fixGrammar))
        return;
    if (isToolActive(HelperWickTool::saveAsTemplate)) {
        if (SaveAsTemplateState* state = m_model.saveTemplateState())
            state->moveCategoryRight();
        return;
    }
    if (isSelectingTranslateLanguage())
        return m_model.moveLanguageSelectionRight();
    if (isToolsMode())
        return m_model.moveToolSelectionRight();
    m_model.moveSelectionRight();
}

void HelperWickSearchController::up() {
    if (isToolActive(HelperWickTool::saveAsTemplate) || isToolActive(HelperWickTool::polish) ||
        isToolActive(HelperWickTool::fixGrammar))
        return;
    if (isSelectingTranslateLanguage())
        return m_model.moveLanguageSelectionUp();
    if (isToolsMode())
        return m_model.moveToolSelectionUp();
    m_model.moveSectionUp();
}

void HelperWickSearchController::down() {
    if (isToolActive(HelperWickTool::saveAsTemplate) || isToolActive(HelperWickTool::polish) ||
        isToolActive(HelperWickTool::fixGrammar))
        return;
    if (isSelectingTranslateLanguage())
        return m_model.moveLanguageSelectionDown();
    if (isToolsMode())
        return m_model.moveToolSelectionDown();
    m_model.moveSectionDown();
}

void HelperWickSearchController::templateStep() {
    if (std::shared_ptr<Template> chosen = m_model.selectedTemplate()) {
        if (m_callbacks.onSelect)
            m_callbacks.onSelect(chosen);
        return;
    }
    Log::debug(kCategory, QStringLiteral("Enter pressed but no template selected"));
}

void HelperWickSearchController::enter() {
    // The consent screen's own button: Return agrees (or, with no AI set up, leads to it).
    if (content() == HelperWickContent::aiConsent) {
        if (consentNeedsProvider())
            openAISettings();
        else
            acceptConsent();
        return;
    }
    if (isToolActive(HelperWickTool::polish) || isToolActive(HelperWickTool::fixGrammar))
        return;
    if (isToolActive(HelperWickTool::saveAsTemplate)) {
        if (SaveAsTemplateState* state = m_model.saveTemplateState()) {
            if (state->step() == 3) {
                if (m_callbacks.onDismiss)
                    m_callbacks.onDismiss();
            } else {
                state->advance();
            }
        }
        return;
    }
    if (isSelectingTranslateLanguage()) {
        if (std::optional<TranslationLanguage> language = m_model.selectedLanguage()) {
            m_model.recordRecentLanguage(*language);
            if (m_callbacks.onTranslateLanguageSelected)
                m_callbacks.onTranslateLanguageSelected(*language);
        } else {
            Log::debug(kCategory, QStringLiteral("Enter pressed but no language selected"));
        }
        return;
    }
    if (isToolsMode()) {
        if (std::optional<HelperWickToolType> tool = m_model.selectedTool())
            chooseTool(*tool);
        else
            Log::debug(kCategory,
                       QStringLiteral("Enter pressed in tools mode but no tool selected"));
        return;
    }
    const HelperWickSection section = m_model.activeSection();
    if (section == HelperWickSection::categoryDetail && m_model.selectedIndex() == 0)
        return m_model.closeCategory();
    if (section == HelperWickSection::categories) {
        if (std::shared_ptr<TemplateCategory> category = m_model.selectedCategory())
            return m_model.openCategory(category);
    }
    templateStep();
}

void HelperWickSearchController::escape() {
    if (isToolActive(HelperWickTool::saveAsTemplate)) {
        if (SaveAsTemplateState* state = m_model.saveTemplateState()) {
            if (state->step() == 3) {
                if (m_callbacks.onDismiss)
                    m_callbacks.onDismiss();
            } else if (state->goBack()) {
                m_model.deactivateTool();
            }
        }
        return;
    }
    if (m_model.activeTool()) {
        if (isToolActive(HelperWickTool::draftReply) && m_callbacks.onDraftReplyCancel)
            m_callbacks.onDraftReplyCancel();
        m_model.deactivateTool();
        return;
    }
    if (m_model.openCategory())
        return m_model.closeCategory();
    if (m_callbacks.onDismiss)
        m_callbacks.onDismiss();
}

QString HelperWickSearchController::consentBody() const {
    AIService* ai = m_model.aiService();
    const QString disclosure = ai ? ai->consentDisclosure() : QString();
    if (!disclosure.isEmpty())
        return disclosure;
    return QStringLiteral("The text you use with AI tools is sent to the AI provider set up in "
                          "Settings to be processed.");
}

bool HelperWickSearchController::consentNeedsProvider() const {
    const AIService* ai = m_model.aiService();
    return !ai || !ai->isConfigured();
}

void HelperWickSearchController::openAISettings() {
    m_model.deactivateTool();
    if (m_callbacks.onOpenAISettings)
        m_callbacks.onOpenAISettings();
}

void HelperWickSearchController::acceptConsent() {
    const std::optional<HelperWickTool> tool = m_model.activeTool();
    if (AIService* ai = m_model.aiService())
        ai->acceptConsent();
    Log::info(kCategory, QStringLiteral("AI consent granted by user"));
    if (tool == HelperWickTool::fixGrammar && m_callbacks.onFixGrammarRequested)
        m_callbacks.onFixGrammarRequested();
    else if (tool == HelperWickTool::draftReply && m_callbacks.onDraftReplyRequested)
        m_callbacks.onDraftReplyRequested();
}

void HelperWickSearchController::declineConsent() {
    m_model.deactivateTool();
}

void HelperWickSearchController::chooseTool(HelperWickToolType tool) {
    // The tools work on a captured selection; without one a card does nothing.
    if (!isToolsMode())
        return;
    // An AI tool opens without consent too (its screen asks for it), but nothing is sent.
    // Nor without a provider, where the request could only fail.
    AIService* ai = m_model.aiService();
    const bool mayUseAI = ai && ai->isConfigured() && ai->hasAcceptedAIConsent();
    switch (tool) {
    case HelperWickToolType::translate:
        m_model.activateTranslate();
        break;
    case HelperWickToolType::fixGrammar:
        m_model.activateFixGrammar();
        if (mayUseAI && m_callbacks.onFixGrammarRequested)
            m_callbacks.onFixGrammarRequested();
        break;
    case HelperWickToolType::draftReply:
        m_model.activateDraftReply();
        if (mayUseAI && m_callbacks.onDraftReplyRequested)
            m_callbacks.onDraftReplyRequested();
        break;
    case HelperWickToolType::polish:
        m_model.activatePolish();
        break;
    case HelperWickToolType::saveAsTemplate:
        m_model.activateSaveAsTemplate();
        break;
    }
}

void HelperWickSearchController::handleStripCardHover(bool isHovering, HelperWickSection section,
                                                      int index) {
    const QString id = sectionName(section) + QLatin1Char('_') + QString::number(index);
    if (isHovering) {
        m_hoveredStripCardId = id;
        m_model.hover(section, index);
        return;
    }
    if (m_hoveredStripCardId == id)
        m_hoveredStripCardId.reset();
    m_scheduler.postAfter(kHoverEndWait, [this, alive = m_alive] {
        if (!*alive)
            return;
        if (!m_hoveredStripCardId && m_model.isMouseNavigating())
            m_model.bindableIsMouseNavigating().setValue(false);
    });
}

} // namespace penwick
