#include "ui/tools/RewriteToolView.h"

#include "editor/view/WickTextView.h"
#include "kit/DesignTokens.h"
#include "ui/tools/ToolEditorPane.h"
#include "ui/tools/ToolWidgets.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace penwick {

namespace {

const QColor kYellow(0xFF, 0xC2, 0x01);

ToolButton::Style tabStyle(bool selected) {
    return {.fill = Qt::transparent,
            .border = Qt::transparent,
            .text = selected ? Tokens::textPrimary() : QColor(0x8C, 0x8C, 0x8C),
            .fontSize = 13,
            .weight = selected ? 600 : 500,
            .horizontalPadding = 24,
            .height = 36,
            .underline = selected};
}

ToolButton::Style pillStyle(bool selected, const QString& icon) {
    return {.fill = selected ? QColor(0x2C, 0x2C, 0x2E) : QColor(0xF5, 0xF5, 0xF7),
            .border = selected ? QColor(Qt::transparent) : QColor(0x6E, 0x6E, 0x73, 90),
            .text = selected ? QColor(Qt::white) : Tokens::textSecondary(),
            .radius = 8,
            .fontSize = 11,
            .weight = selected ? 600 : 500,
            .icon = icon,
            .horizontalPadding = 10,
            .height = 26};
}

} // namespace

RewriteToolView::RewriteToolView(RewriteToolViewModel::Services services,
                                 const EditorCollaborators& editors,
                                 std::function<void()> onDismiss, QWidget* parent)
    : ToolOverlay(QStringLiteral("rewrite"), kPanelSize, std::move(onDismiss), parent) {
    Scheduler& scheduler = services.scheduler;
    m_model = std::make_unique<RewriteToolViewModel>(std::move(services));
    auto* row = new QHBoxLayout(toolPanel());
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);

    // Left column.
    auto* left = new QWidget(toolPanel());
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(0);
    auto* topBar = new QWidget(left);
    auto* topRow = addHeaderRow(topBar);
    topRow->addWidget(makeToolLabel(QStringLiteral("Reply with AI"), 15, QFont::DemiBold,
                                    Tokens::textPrimary(), topBar),
                      0, Qt::AlignCenter);
    topRow->addStretch(1);
    leftColumn->addWidget(topBar);
    leftColumn->addWidget(makeToolRule(left));

    auto* band = makeToolFill(Tokens::fieldFill(), left);
    auto* bandColumn = new QVBoxLayout(band);
    bandColumn->setContentsMargins(0, 0, 0, 0);
    bandColumn->setSpacing(0);
    auto* tabs = new QHBoxLayout;
    tabs->setSpacing(2);
    tabs->addStretch(1);
    for (RewriteCategory category : allRewriteCategories()) {
        auto* tab =
            new ToolButton(category == RewriteCategory::scenarios ? QStringLiteral("Scenarios")
                                                                  : QStringLiteral("Polish"),
                           tabStyle(false), band);
        tab->setObjectName(QStringLiteral("rewrite_tab_") + rawValue(category));
        connect(tab, &QAbstractButton::clicked, m_model.get(),
                [this, category] { m_model->selectCategory(category); });
        m_tabs[category] = tab;
        tabs->addWidget(tab);
    }
    tabs->addStretch(1);
    bandColumn->addLayout(tabs);
    bandColumn->addWidget(makeToolRule(band));
    // The pills wrap onto a second row where the window is too narrow for one: every scenario
    // stays in sight.
    auto* pillsHost = new QWidget(band);
    auto* pills = new ToolFlowLayout(pillsHost, 3, 4);
    pills->setContentsMargins(14, 8, 14, 8);
    for (RewriteSubtool subtool : RewriteSubtools::all()) {
        auto* pill =
            new ToolButton(RewriteSubtools::title(subtool),
                           pillStyle(false, RewriteSubtools::iconName(subtool)), pillsHost);
        pill->setObjectName(QStringLiteral("rewrite_pill_") + RewriteSubtools::rawValue(subtool));
        connect(pill, &QAbstractButton::clicked, m_model.get(),
                [this, subtool] { m_model->toggleSubtool(subtool); });
        m_pills[subtool] = pill;
        pills->addWidget(pill);
    }
    pillsHost->setAutoFillBackground(false);
    bandColumn->addWidget(pillsHost);
    leftColumn->addWidget(band);
    leftColumn->addWidget(makeToolRule(left));

    auto* inputs = new QWidget(left);
    auto* inputColumn = new QVBoxLayout(inputs);
    inputColumn->setContentsMargins(20, 14, 20, 14);
    inputColumn->setSpacing(10);
    inputColumn->addWidget(makeToolLabel(QStringLiteral("Customer Message"), 12, QFont::Medium,
                                         QColor(0x8C, 0x8C, 0x8C), inputs));
    m_source =
        new ToolEditorPane(editors, scheduler, ToolEditorPane::Kind::input, Qt::white, inputs);
    m_source->setObjectName(QStringLiteral("rewrite_source"));
    inputColumn->addWidget(m_source, 1);
    m_notesPane = new QWidget(inputs);
    auto* notesColumn = new QVBoxLayout(m_notesPane);
    notesColumn->setContentsMargins(0, 0, 0, 0);
    notesColumn->setSpacing(4);
    notesColumn->addWidget(makeToolLabel(QStringLiteral("Your Notes"), 12, QFont::Medium,
                                         QColor(0x8C, 0x8C, 0x8C), m_notesPane));
    m_notes = new QPlainTextEdit(m_notesPane);
    m_notes->setObjectName(QStringLiteral("rewrite_notes"));
    m_notes->setFont(Tokens::font(13));
    m_notes->setFixedHeight(120);
    notesColumn->addWidget(m_notes);
    inputColumn->addWidget(m_notesPane);
    leftColumn->addWidget(inputs, 1);
    row->addWidget(left, 1);

    // Right column: the empty state or the result, and the status card over it.
    m_resultColumn = makeToolFill(Tokens::fieldFill(), toolPanel());
    m_resultColumn->setFixedWidth(380);
    auto* resultColumn = new QVBoxLayout(m_resultColumn);
    resultColumn->setContentsMargins(0, 0, 0, 0);
    m_faces = new QStackedWidget(m_resultColumn);
    auto* empty = new QWidget(m_faces);
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setSpacing(20);
    emptyColumn->addStretch(1);
    auto* hint =
        makeToolLabel(QStringLiteral("Paste the customer message,\nadd your notes, then generate."),
                      12, QFont::Normal, Tokens::textMuted(), empty);
    hint->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(hint, 0, Qt::AlignHCenter);
    m_generate = new ToolButton(QStringLiteral("Generate Reply"),
                                {.fill = kYellow,
                                 .text = Tokens::textPrimary(),
                                 .radius = 8,
                                 .fontSize = 13,
                                 .icon = QStringLiteral("sparkles"),
                                 .horizontalPadding = 20,
                                 .height = 34,
                                 .disabledOpacity = 0.5},
                                empty);
    m_generate->setObjectName(QStringLiteral("rewrite_generate"));
    emptyColumn->addWidget(m_generate, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    m_faces->addWidget(empty);

    auto* completed = new QWidget(m_faces);
    auto* completedColumn = new QVBoxLayout(completed);
    completedColumn->setContentsMargins(0, 0, 0, 0);
    completedColumn->setSpacing(0);
    auto* resultHeader = new QHBoxLayout;
    resultHeader->setContentsMargins(16, 10, 16, 10);
    resultHeader->addWidget(makeToolLabel(QStringLiteral("Generated Reply"), 13, QFont::DemiBold,
                                          Tokens::textEmphasis(), completed));
    resultHeader->addStretch(1);
    resultHeader->addWidget(makeToolLabel(QStringLiteral("Read-only"), 10, QFont::Medium,
                                          QColor(0x6D, 0x6D, 0x6D), completed));
    completedColumn->addLayout(resultHeader);
    completedColumn->addWidget(makeToolRule(completed));
    m_result = new ToolEditorPane(editors, scheduler, ToolEditorPane::Kind::result,
                                  Tokens::fieldFill(), completed);
    m_result->setObjectName(QStringLiteral("rewrite_result"));
    completedColumn->addWidget(m_result, 1);
    completedColumn->addWidget(makeToolRule(completed));
    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(16, 10, 16, 10);
    actions->setSpacing(8);
    m_regenerate = new ToolButton(QStringLiteral("Regenerate"),
                                  {.fill = QColor(0xF5, 0xF5, 0xF7),
                                   .border = Tokens::divider(),
                                   .text = Tokens::textSecondary(),
                                   .fontSize = 11,
                                   .icon = QStringLiteral("arrow.clockwise"),
                                   .iconSize = 10,
                                   .horizontalPadding = 12,
                                   .height = 28},
                                  completed);
    m_regenerate->setObjectName(QStringLiteral("rewrite_regenerate"));
    m_copy = new ToolButton(QStringLiteral("Copy"),
                            {.fill = QColor(0x5F, 0x6A, 0x7D),
                             .text = Qt::white,
                             .fontSize = 11,
                             .icon = QStringLiteral("doc.on.doc"),
                             .iconSize = 10,
                             .horizontalPadding = 12,
                             .height = 28},
                            completed);
    m_copy->setObjectName(QStringLiteral("rewrite_copy"));
    m_copyFeedback =
        makeToolLabel(QString(), 11, QFont::Medium, QColor(0xFF, 0x3B, 0x30), completed);
    m_copyFeedback->setObjectName(QStringLiteral("rewrite_copy_feedback"));
    actions->addWidget(m_regenerate);
    actions->addStretch(1);
    actions->addWidget(m_copyFeedback);
    actions->addWidget(m_copy);
    completedColumn->addLayout(actions);
    m_faces->addWidget(completed);
    resultColumn->addWidget(m_faces);
    row->addWidget(m_resultColumn);

    m_status = new ToolStatusCard(m_resultColumn);
    m_status->setObjectName(QStringLiteral("rewrite_status"));

    m_model->setEditors(&m_source->context(), &m_result->context());
    connect(&m_source->textView(), &QTextEdit::textChanged, this,
            [this] { m_model->setSourcePlainText(m_source->textView().toPlainText()); });
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
        if (m_notes->toPlainText() != m_model->agentNotes()) {
            m_model->setAgentNotes(m_notes->toPlainText());
        }
    });
    connect(m_source, &ToolEditorPane::clearRequested, m_model.get(),
            &RewriteToolViewModel::clearEditors);
    connect(m_source, &ToolEditorPane::pasteRequested, this, [this] {
        m_model->pasteIntoCustomerMessage(QGuiApplication::clipboard()->mimeData());
    });
    connect(m_generate, &QAbstractButton::clicked, m_model.get(),
            &RewriteToolViewModel::generateReply);
    connect(m_regenerate, &QAbstractButton::clicked, m_model.get(),
            &RewriteToolViewModel::generateReply);
    connect(m_copy, &QAbstractButton::clicked, m_model.get(), &RewriteToolViewModel::copyResult);
    connect(m_status, &ToolStatusCard::dismissRequested, m_model.get(),
            &RewriteToolViewModel::dismissFailure);
    connect(m_model.get(), &RewriteToolViewModel::changed, this, &RewriteToolView::refresh);
    finishBuilding();
}

RewriteToolView::~RewriteToolView() {
    m_model->close();
}

ToolButton* RewriteToolView::categoryTab(RewriteCategory category) const {
    return m_tabs.at(category);
}

ToolButton* RewriteToolView::subtoolPill(RewriteSubtool subtool) const {
    return m_pills.at(subtool);
}

void RewriteToolView::closeModel() {
    m_model->close();
}

void RewriteToolView::refresh() {
    const RewriteCategory category = m_model->selectedCategory();
    const std::optional<RewriteSubtool> subtool = m_model->selectedSubtool();
    for (auto& [tabCategory, tab] : m_tabs) {
        tab->setButtonStyle(tabStyle(tabCategory == category));
    }
    for (auto& [pillSubtool, pill] : m_pills) {
        pill->setVisible(RewriteSubtools::category(pillSubtool) == category);
        pill->setButtonStyle(
            pillStyle(subtool == pillSubtool, RewriteSubtools::iconName(pillSubtool)));
    }
    m_notesPane->setVisible(m_model->hasTwoInputs());
    if (m_notes->toPlainText() != m_model->agentNotes()) {
        m_notes->setPlainText(m_model->agentNotes());
    }
    const ReplyStatus status = m_model->replyStatus();
    m_faces->setCurrentIndex(m_model->hasResult() ? 1 : 0);
    m_generate->setEnabled(m_model->canGenerate());
    m_regenerate->setEnabled(status.kind != ReplyStatus::Kind::generating);
    m_copyFeedback->setText(m_model->copyFeedback());
    const bool generating = status.kind == ReplyStatus::Kind::generating;
    showStatus(m_status, m_resultColumn, generating, status.kind == ReplyStatus::Kind::failed,
               generating ? QStringLiteral("Generating reply…") : status.message);
    refreshConsent();
}

void RewriteToolView::refreshConsent() {
    showConsent(
        m_model->showAIConsent(), m_model->consentNeedsProvider(), m_model->consentDisclosure(),
        [this] { m_model->acceptConsentAndGenerate(); }, [this] { m_model->dismissConsent(); },
        [this] { m_model->openAIProviderSettings(); });
}

} // namespace penwick
