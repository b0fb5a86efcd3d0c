#include "ui/helper/HelperWickSearchView.h"
#include "ui/helper/AISetupCard.h"

#include "helper/HelperWickViewModel.h"
#include "kit/PWSearchField.h"
#include "kit/PWSectionLabel.h"
#include "model/TemplateCategory.h"
#include "palette/ThemeColors.h"
#include "ui/helper/HelperToolModels.h"
#include "ui/helper/HelperWickCollectionHeader.h"
#include "ui/helper/HelperWickFooterBar.h"
#include "ui/helper/HelperWickHeader.h"

#include "ai/AIService.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace penwick {

HelperWickSearchView::HelperWickSearchView(HelperWickSearchController& controller,
                                           QWidget* toolsHost, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_model(controller.viewModel()),
      m_toolsHost(toolsHost) {
    setObjectName(helperWickId(u"panel"));
    setAccessibleName(QStringLiteral("Template Quick Paste"));
    setFixedWidth(kHelperWickViewWidth);
    setAttribute(Qt::WA_StyledBackground, false);

    buildRows();
    wireControls();
    watchModel();
    rebuild();
}

void HelperWickSearchView::buildRows() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new HelperWickHeader(m_model, this);
    m_search = m_header->searchField();
    m_scopeTabs = m_header->scopeTabs();
    m_close = m_header->closeButton();
    column->addWidget(m_header);

    m_selectedText = new QLabel(this);
    m_selectedText->setObjectName(helperWickId(u"selected-text"));
    m_selectedText->setTextFormat(Qt::PlainText);
    m_selectedText->setContentsMargins(16, 6, 16, 6);
    m_selectedText->setStyleSheet(QStringLiteral("color:#6D6D6D; background:#FAF8F5;"));
    column->addWidget(m_selectedText);

    m_content = new QWidget(this);
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 10);
    m_contentLayout->setSpacing(0);
    column->addWidget(m_content);
    if (m_toolsHost)
        m_toolsHost->setParent(m_content);
    m_toolScreen = new QLabel(m_content);
    m_toolScreen->setObjectName(helperWickId(u"tool-screen"));
    m_toolScreen->setAlignment(Qt::AlignCenter);
    m_toolScreen->setWordWrap(true);
    m_toolScreen->setMinimumHeight(120);

    auto* divider = new QWidget(this);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::Window, colorFromHex(QStringLiteral("F0ECE4")));
    divider->setPalette(dividerPalette);
    column->addWidget(divider);
    m_footer = new HelperWickFooterBar(this);
    column->addWidget(m_footer);
}

void HelperWickSearchView::wireControls() {
    // Search text both ways: typing writes it, a reset of the model clears the field.
    connect(m_search, &PWSearchField::textChanged, this, [this](const QString& text) {
        if (m_model.searchText() != text)
            m_model.setSearchText(text);
    });
    connect(m_close, &QToolButton::clicked, this, [this] {
        if (m_controller.callbacks().onDismiss)
            m_controller.callbacks().onDismiss();
    });
    m_search->lineEdit()->installEventFilter(this);
    // Settings' Shortcuts tab promises Ctrl+S for saving the selection, whichever field has it.
    auto* saveShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    saveShortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(saveShortcut, &QShortcut::activated, this,
            [this] { m_controller.saveSelectionAsTemplate(); });
}

// The model's changes rebuild the content once per turn of the event loop; a move of the
// selection only scrolls and repaints the strips.
void HelperWickSearchView::watchModel() {
    auto queueRebuild = [this] {
        if (m_rebuildQueued)
            return;
        m_rebuildQueued = true;
        QTimer::singleShot(0, this, [this] { settle(); });
    };
    m_notifiers.push_back(m_model.bindableSearchText().addNotifier([this, queueRebuild] {
        if (m_search->text() != m_model.searchText())
            m_search->setText(m_model.searchText());
        queueRebuild();
    }));
    m_notifiers.push_back(m_model.bindableAllTemplates().addNotifier(queueRebuild));
    m_notifiers.push_back(m_model.bindableRecentTemplates().addNotifier(queueRebuild));
    m_notifiers.push_back(m_model.bindableCategories().addNotifier(queueRebuild));
    m_notifiers.push_back(m_model.bindableOpenCategory().addNotifier(queueRebuild));
    m_notifiers.push_back(m_model.bindableCapturedText().addNotifier(queueRebuild));
    m_notifiers.push_back(m_model.bindableActiveTool().addNotifier(queueRebuild));
    connect(&m_model, &HelperWickViewModel::draftReplyStateChanged, this, queueRebuild);
    m_notifiers.push_back(m_model.bindableToolStatus().addNotifier(queueRebuild));
    m_notifiers.push_back(m_model.bindableSearchScope().addNotifier(queueRebuild));
    if (AIService* ai = m_model.aiService()) {
        connect(ai, &AIService::hasAcceptedAIConsentChanged, this, queueRebuild);
        connect(ai, &AIService::templateModelChanged, this, queueRebuild);
    }
    auto follow = [this] {
        for (HelperWickCardStrip* strip : strips())
            strip->followSelection();
        announceSelection();
    };
    m_notifiers.push_back(m_model.bindableSelectedIndex().addNotifier(follow));
    m_notifiers.push_back(m_model.bindableActiveSection().addNotifier(follow));
    m_notifiers.push_back(m_model.bindableShowCopiedConfirmation().addNotifier(follow));
    connect(&m_controller, &HelperWickSearchController::cardLooksChanged, this, [this] {
        for (HelperWickCardStrip* strip : strips())
            strip->viewport()->update();
    });
    m_notifiers.push_back(m_model.bindableShowCount().addNotifier(
        [this] { m_search->lineEdit()->setFocus(Qt::OtherFocusReason); }));
}

HelperWickSearchView::~HelperWickSearchView() {
    if (m_toolsHost)
        m_toolsHost->setParent(nullptr);
}

QWidget* HelperWickSearchView::focusTarget() const {
    return m_search->lineEdit();
}

QList<HelperWickCardStrip*> HelperWickSearchView::strips() const {
    // Not findChildren(): the sections kept aside while the tools show hold strips too.
    QList<HelperWickCardStrip*> out;
    for (const auto& strip : m_shownStrips)
        if (strip)
            out.append(strip);
    return out;
}

HelperWickCardStrip* HelperWickSearchView::strip(HelperWickSection section) const {
    for (HelperWickCardStrip* strip : strips())
        if (strip->section() == section)
            return strip;
    return nullptr;
}

QString HelperWickSearchView::emptyStateTitle() const {
    return m_emptyTitle ? m_emptyTitle->text() : QString();
}

void HelperWickSearchView::setDraftReplyScreenFactory(
    std::function<QWidget*(QWidget* parent)> factory) {
    m_makeDraftReplyScreen = std::move(factory);
}

QStringList HelperWickSearchView::footerTexts() const {
    return m_footer->texts();
}

void HelperWickSearchView::settle() {
    if (!std::exchange(m_rebuildQueued, false))
        return;
    rebuild();
}

void HelperWickSearchView::rebuild() {
    refreshHeader();
    // The same strips as on show (a keystroke that keeps the sections): only their cards change.
    std::optional<HelperWickTemplateSections> sections;
    QString layoutKey;
    if (m_controller.content() == HelperWickContent::templates) {
        sections = m_controller.templateSections();
        layoutKey = templatesLayoutKey(*sections);
    }
    if (sections && refillShownStrips(*sections, layoutKey)) {
        refreshFooter();
        announceSelection();
        return;
    }
    takeContentApart(layoutKey);
    m_shownContent = m_controller.content();
    switch (m_shownContent) {
    case HelperWickContent::templates:
        showTemplates(*sections, layoutKey);
        break;
    case HelperWickContent::draftReply:
        showDraftReply();
        break;
    case HelperWickContent::aiConsent:
        showAIConsent();
        break;
    default:
        showToolsHost();
        break;
    }
    refreshFooter();
    adjustSize();
    emit contentResized();
}

void HelperWickSearchView::refreshHeader() {
    m_header->setVisible(m_controller.showsHeaderRow());
    const std::optional<QString> captured = m_model.capturedText();
    // Over a captured selection the field filters the tools and there is no scope to choose.
    m_search->setPlaceholder(captured ? QStringLiteral("Filter tools...")
                                      : QStringLiteral("Search with HelperWick..."));
    m_scopeTabs->setVisible(!captured);
    m_scopeTabs->refresh();
    m_selectedText->setVisible(m_controller.showsSelectedTextRow());
    if (captured) {
        const QString line = captured->simplified();
        m_selectedText->setText(m_selectedText->fontMetrics().elidedText(
            line, Qt::ElideRight, kHelperWickViewWidth - 32));
    }
}

QString HelperWickSearchView::templatesLayoutKey(const HelperWickTemplateSections& sections) const {
    const auto category = m_model.openCategory();
    return QString::number(int(sections.area)) + QLatin1Char('|') +
           QString::number(sections.first ? int(*sections.first) : -1) + QLatin1Char('|') +
           QString::number(sections.second ? int(*sections.second) : -1) + QLatin1Char('|') +
           (sections.second == HelperWickSection::categoryDetail && category
                ? QString::number(quintptr(category.get())) + QLatin1Char('|') + category->name()
                : QString());
}

void HelperWickSearchView::fillStrip(HelperWickCardStrip& strip,
                                     const HelperWickTemplateSections& sections) {
    switch (strip.section()) {
    case HelperWickSection::pinned:
    case HelperWickSection::recents:
        strip.setTemplates(sections.firstItems);
        break;
    case HelperWickSection::searchResults:
        strip.setTemplates(sections.results);
        break;
    case HelperWickSection::categoryDetail:
        strip.setCollectionTemplates(m_model.openCategoryTemplates());
        break;
    default:
        strip.setCategories(m_model.categories());
        break;
    }
}

bool HelperWickSearchView::refillShownStrips(const HelperWickTemplateSections& sections,
                                             const QString& layoutKey) {
    if (m_shownContent != HelperWickContent::templates || layoutKey != m_shownLayout ||
        !std::all_of(m_shownStrips.begin(), m_shownStrips.end(),
                     [](const auto& strip) { return !strip.isNull(); }))
        return false;
    for (const auto& strip : std::as_const(m_shownStrips))
        fillStrip(*strip, sections);
    return true;
}

void HelperWickSearchView::takeContentApart(const QString& layoutKey) {
    // Sections of templates left for another content are kept aside, hidden, with the layout
    // they stand for: an opening over a selection and the next one over nothing switch back and
    // forth, and building the strips again costs the opening its time before the map.
    const bool keepSections = m_shownContent == HelperWickContent::templates && !m_emptyTitle &&
                              !m_shownStrips.isEmpty() &&
                              m_controller.content() != HelperWickContent::templates;
    if (keepSections) {
        dropKeptSections();
        m_keptLayout = m_shownLayout;
        m_keptStrips = m_shownStrips;
    }
    m_shownLayout = layoutKey;
    m_shownStrips.clear();

    // The tools host and the tool screen are kept, not deleted. What goes is hidden at once:
    // until its deletion it would be drawn over the new content.
    while (QLayoutItem* item = m_contentLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            if (keepSections)
                m_keptSections.append(widget);
            else if (widget != m_toolsHost && widget != m_toolScreen &&
                     widget != m_draftReplyScreen)
                widget->deleteLater();
        }
        delete item;
    }
    m_emptyTitle = nullptr;
    if (m_toolsHost)
        m_toolsHost->hide();
    m_toolScreen->hide();
}

void HelperWickSearchView::showTemplates(const HelperWickTemplateSections& sections,
                                         const QString& layoutKey) {
    if (sections.area != HelperWickTemplatesArea::sections) {
        showEmptyState(sections.area);
        return;
    }
    if (reuseKeptSections(layoutKey)) {
        for (const auto& strip : std::as_const(m_shownStrips))
            fillStrip(*strip, sections);
        return;
    }
    dropKeptSections();
    for (std::optional<HelperWickSection> slot : {sections.first, sections.second})
        if (slot)
            m_contentLayout->addWidget(makeSection(*slot, sections));
}

QWidget* HelperWickSearchView::makeSection(HelperWickSection slot,
                                           const HelperWickTemplateSections& sections) {
    auto* section = new QWidget(m_content);
    section->setObjectName(helperWickSectionId(slot));
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* strip = new HelperWickCardStrip(m_controller, slot, section);
    if (slot == HelperWickSection::categoryDetail) {
        const auto category = m_model.openCategory();
        strip->setAccessibleName(category ? category->name() : QString());
        auto* header =
            new HelperWickCollectionHeader(category ? category->name() : QString(), section);
        connect(header, &QAbstractButton::clicked, this, [this] { m_model.closeCategory(); });
        layout->addWidget(header);
    } else {
        layout->addWidget(new PWSectionLabel(helperWickSectionIcon(slot),
                                             helperWickSectionTitle(slot), 11, 12, 16, 8, 4,
                                             PWSectionLabel::defaultStyle(), section));
    }
    fillStrip(*strip, sections);
    m_shownStrips.append(strip);
    layout->addWidget(strip);
    return section;
}

void HelperWickSearchView::showEmptyState(HelperWickTemplatesArea area) {
    const bool noTemplates = area == HelperWickTemplatesArea::noTemplates;
    auto* empty = new QWidget(m_content);
    empty->setObjectName(helperWickId(noTemplates ? u"state.no-templates" : u"state.no-results"));
    auto* layout = new QVBoxLayout(empty);
    layout->setContentsMargins(24, 28, 24, 28);
    layout->setSpacing(6);
    m_emptyTitle = new QLabel(noTemplates ? QStringLiteral("No templates yet")
                                          : QStringLiteral("No results found"),
                              empty);
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    m_emptyTitle->setStyleSheet(QStringLiteral("font-size:13px; font-weight:500; color:#5C4B1F;"));
    auto* detail =
        new QLabel(noTemplates ? QStringLiteral("Create templates in Penwick to use them here")
                               : QStringLiteral("Try a different search term"),
                   empty);
    detail->setTextFormat(Qt::PlainText);
    detail->setAlignment(Qt::AlignCenter);
    detail->setWordWrap(true);
    detail->setStyleSheet(QStringLiteral("font-size:12px; color:#8C8C8C;"));
    layout->addWidget(m_emptyTitle);
    layout->addWidget(detail);
    m_contentLayout->addWidget(empty);
}

void HelperWickSearchView::showToolsHost() {
    if (!m_toolsHost)
        return;
    m_contentLayout->addWidget(m_toolsHost);
    m_toolsHost->show();
}

void HelperWickSearchView::showDraftReply() {
    QObject* state = m_model.draftReplyState();
    if (m_draftReplyScreen && m_draftReplyScreenState != state) {
        m_draftReplyScreen->hide();
        m_draftReplyScreen->deleteLater();
        m_draftReplyScreen = nullptr;
    }
    if (!m_draftReplyScreen && m_makeDraftReplyScreen) {
        m_draftReplyScreen = m_makeDraftReplyScreen(m_content);
        m_draftReplyScreenState = state;
    }
    if (!m_draftReplyScreen) {
        showToolsHost();
        return;
    }
    m_contentLayout->addWidget(m_draftReplyScreen);
    m_draftReplyScreen->show();
}

void HelperWickSearchView::showAIConsent() {
    // Without an AI provider consent would enable nothing: the card leads to its settings.
    if (m_controller.consentNeedsProvider())
        showAISetup();
    else
        showConsentCard();
}

void HelperWickSearchView::showAISetup() {
    auto* setup = new AISetupCard(AISetupCard::Look::inlined, m_content);
    setup->setObjectName(helperWickId(u"ai-setup"));
    for (QPushButton* button : {setup->openSettingsButton(), setup->notNowButton()})
        button->setFocusPolicy(Qt::NoFocus);
    connect(setup, &AISetupCard::openSettingsRequested, this,
            [this] { m_controller.openAISettings(); });
    connect(setup, &AISetupCard::dismissed, this, [this] { m_controller.declineConsent(); });
    m_contentLayout->addWidget(setup);
    setup->setFocus(Qt::OtherFocusReason);
}

void HelperWickSearchView::showConsentCard() {
    auto* consent = new QWidget(m_content);
    consent->setObjectName(helperWickId(u"ai-consent"));
    auto* layout = new QVBoxLayout(consent);
    layout->setContentsMargins(48, 32, 48, 32);
    layout->setSpacing(16);
    auto* title = new QLabel(QStringLiteral("AI features need consent"), consent);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-size:14px; font-weight:600; color:#1A1A1A;"));
    auto* body = new QLabel(m_controller.consentBody(), consent);
    body->setObjectName(helperWickId(u"ai-consent.body"));
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignCenter);
    body->setStyleSheet(QStringLiteral("font-size:13px; color:#6D6D6D;"));
    auto* enable = new QPushButton(QStringLiteral("Enable && Continue"), consent);
    enable->setObjectName(helperWickId(u"ai-consent.enable"));
    enable->setFocusPolicy(Qt::NoFocus);
    enable->setStyleSheet(QStringLiteral(
        "QPushButton { background:#007AFF; color:white; font-size:14px; font-weight:600;"
        " border:none; border-radius:8px; padding:10px 28px; }"));
    auto* decline = new QPushButton(QStringLiteral("No thanks"), consent);
    decline->setObjectName(helperWickId(u"ai-consent.decline"));
    decline->setAccessibleName(QStringLiteral("Decline AI features"));
    decline->setFocusPolicy(Qt::NoFocus);
    decline->setFlat(true);
    decline->setStyleSheet(QStringLiteral(
        "QPushButton { color:#6E6E73; font-size:12px; font-weight:500; border:none; }"));
    connect(enable, &QPushButton::clicked, this, [this] { m_controller.acceptConsent(); });
    connect(decline, &QPushButton::clicked, this, [this] { m_controller.declineConsent(); });
    layout->addWidget(title);
    layout->addWidget(body);
    layout->addWidget(enable, 0, Qt::AlignHCenter);
    layout->addWidget(decline, 0, Qt::AlignHCenter);
    m_contentLayout->addWidget(consent);
}

bool HelperWickSearchView::reuseKeptSections(const QString& layoutKey) {
    const auto alive = [](const auto& list) {
        return std::all_of(list.begin(), list.end(),
                           [](const auto& item) { return !item.isNull(); });
    };
    if (m_keptSections.isEmpty() || layoutKey != m_keptLayout || !alive(m_keptSections) ||
        !alive(m_keptStrips))
        return false;
    for (const auto& section : std::exchange(m_keptSections, {})) {
        m_contentLayout->addWidget(section);
        section->show();
    }
    m_shownStrips = std::exchange(m_keptStrips, {});
    m_keptLayout.clear();
    return true;
}

void HelperWickSearchView::dropKeptSections() {
    for (const auto& section : std::exchange(m_keptSections, {}))
        if (section && section != m_toolsHost && section != m_toolScreen &&
            section != m_draftReplyScreen)
            section->deleteLater();
    m_keptStrips.clear();
    m_keptLayout.clear();
}

void HelperWickSearchView::announceSelection() {
    if (m_rebuildQueued)
        return;
    for (const auto& strip : std::as_const(m_shownStrips))
        if (strip)
            strip->announceSelection();
}

void HelperWickSearchView::refreshFooter() {
    m_footer->setItems(HelperWickSearchController::footerItems(m_controller.footerSet()));
}

bool HelperWickSearchView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_search->lineEdit() && event->type() == QEvent::FocusIn) {
        // After the field's own focus event: the selected card is where the arrows work.
        QMetaObject::invokeMethod(
            this,
            [self = QPointer<HelperWickSearchView>(this)] {
                if (!self || self->m_rebuildQueued)
                    return;
                for (const auto& strip : std::as_const(self->m_shownStrips))
                    if (strip)
                        strip->announceSelectionAgain();
            },
            Qt::QueuedConnection);
    }
    if (watched == m_search->lineEdit() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return QWidget::eventFilter(watched, event);
        std::optional<HelperWickSearchController::Key> mapped;
        switch (key->key()) {
        case Qt::Key_Left:
            mapped = HelperWickSearchController::Key::left;
            break;
        case Qt::Key_Right:
            mapped = HelperWickSearchController::Key::right;
            break;
        case Qt::Key_Up:
            mapped = HelperWickSearchController::Key::up;
            break;
        case Qt::Key_Down:
            mapped = HelperWickSearchController::Key::down;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            mapped = HelperWickSearchController::Key::enter;
            break;
        case Qt::Key_Escape:
            mapped = HelperWickSearchController::Key::escape;
            break;
        default:
            break;
        }
        if (mapped)
            return m_controller.handleKey(*mapped);
    }
    return QWidget::eventFilter(watched, event);
}

void HelperWickSearchView::paintEvent(QPaintEvent*) {
    paintHelperWickBox(*this, 0.5);
}

} // namespace penwick
