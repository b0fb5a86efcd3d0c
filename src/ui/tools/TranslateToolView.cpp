#include "ui/tools/TranslateToolView.h"

#include "editor/view/WickTextView.h"
#include "kit/DesignTokens.h"
#include "kit/PWAIBadge.h"
#include "ui/tools/ToolEditorPane.h"
#include "ui/tools/ToolWidgets.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace penwick {

TranslateToolView::TranslateToolView(TranslateToolViewModel::Services services,
                                     const EditorCollaborators& editors, Scheduler& scheduler,
                                     std::function<void()> onDismiss, QWidget* parent)
    : ToolOverlay(QStringLiteral("translate"), kPanelSize, std::move(onDismiss), parent),
      m_model(std::make_unique<TranslateToolViewModel>(std::move(services))) {
    auto* column = new QVBoxLayout(toolPanel());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header: Back | icon, "Translate", AI badge | Translate.
    auto* header = new QWidget(toolPanel());
    auto* headerRow = addHeaderRow(header);
    auto* title = new QWidget(header);
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(6);
    titleRow->addWidget(makeToolLabel(QStringLiteral("Translate"), 15, QFont::DemiBold,
                                      Tokens::textEmphasis(), title));
    titleRow->addWidget(new PWAIBadge(PWAIBadge::defaultStyle(), title));
    m_translate = new ToolButton(QStringLiteral("Translate"),
                                 {.fill = QColor(0xFF, 0xC2, 0x01),
                                  .text = Tokens::textPrimary(),
                                  .radius = 8,
                                  .fontSize = 12,
                                  .horizontalPadding = 16,
                                  .height = 30,
                                  .disabledOpacity = 0.5},
                                 header);
    m_translate->setObjectName(QStringLiteral("translate_start"));
    headerRow->addWidget(title, 0, Qt::AlignCenter);
    headerRow->addWidget(m_translate, 1, Qt::AlignRight);
    column->addWidget(header);
    column->addWidget(makeToolRule(toolPanel()));

    // Body: source, language divider, translation; the status card over it.
    m_body = new QWidget(toolPanel());
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(20, 14, 20, 14);
    body->setSpacing(10);
    m_source =
        new ToolEditorPane(editors, scheduler, ToolEditorPane::Kind::input, Qt::white, m_body);
    m_source->setObjectName(QStringLiteral("translate_source"));
    body->addWidget(m_source, 1);

    auto* divider = new QHBoxLayout;
    divider->setContentsMargins(4, 0, 4, 0);
    divider->setSpacing(10);
    m_language = new ToolButton(QString(),
                                {.fill = QColor(0xF0, 0xF2, 0xF5),
                                 .border = QColor(0xD8, 0xDC, 0xE2),
                                 .text = Tokens::textEmphasis(),
                                 .radius = 16,
                                 .fontSize = 13,
                                 .icon = QStringLiteral("chevron.down"),
                                 .iconSize = 10,
                                 .horizontalPadding = 16,
                                 .height = 32},
                                m_body);
    m_language->setObjectName(QStringLiteral("translate_language"));
    divider->addWidget(makeToolRule(m_body), 1);
    divider->addWidget(m_language);
    divider->addWidget(makeToolRule(m_body), 1);
    body->addLayout(divider);

    auto* translationCard = new QWidget(m_body);
    auto* translationColumn = new QVBoxLayout(translationCard);
    translationColumn->setContentsMargins(0, 0, 0, 0);
    translationColumn->setSpacing(4);
    auto* badgeRow = new QHBoxLayout;
    badgeRow->setContentsMargins(8, 0, 4, 0);
    badgeRow->setSpacing(5);
    badgeRow->addWidget(makeToolLabel(QStringLiteral("Read-only"), 10, QFont::Medium,
                                      QColor(0x6D, 0x6D, 0x6D), m_body));
    badgeRow->addStretch(1);
    auto* feedback = makeToolLabel(QString(), 11, QFont::Medium, QColor(0xFF, 0x3B, 0x30), m_body);
    feedback->setObjectName(QStringLiteral("translate_copy_feedback"));
    m_copyFeedback = feedback;
    badgeRow->addWidget(feedback);
    m_copy = new ToolButton(
        QStringLiteral("Copy"),
        {.fill = QColor(0x5F, 0x6A, 0x7D), .text = Qt::white, .icon = QStringLiteral("doc.on.doc")},
        m_body);
    m_copy->setObjectName(QStringLiteral("translate_copy"));
    badgeRow->addWidget(m_copy);
    translationColumn->addLayout(badgeRow);
    m_translation = new ToolEditorPane(editors, scheduler, ToolEditorPane::Kind::result,
                                       Tokens::fieldFill(), translationCard);
    m_translation->setObjectName(QStringLiteral("translate_result"));
    translationColumn->addWidget(m_translation, 1);
    body->addWidget(translationCard, 1);
    column->addWidget(m_body, 1);

    m_status = new ToolStatusCard(m_body);
    m_status->setObjectName(QStringLiteral("translate_status"));

    m_model->setEditors(&m_source->context(), &m_translation->context());
    connect(&m_source->textView(), &QTextEdit::textChanged, this,
            [this] { m_model->setSourcePlainText(m_source->textView().toPlainText()); });
    connect(m_source, &ToolEditorPane::clearRequested, m_model.get(),
            &TranslateToolViewModel::clearEditors);
    connect(m_source, &ToolEditorPane::pasteRequested, this,
            [this] { m_model->pasteIntoSource(QGuiApplication::clipboard()->mimeData()); });
    connect(m_copy, &QAbstractButton::clicked, m_model.get(),
            &TranslateToolViewModel::copyTranslation);
    connect(m_translate, &QAbstractButton::clicked, m_model.get(),
            &TranslateToolViewModel::startTranslation);
    connect(m_language, &QAbstractButton::clicked, this, &TranslateToolView::showLanguageMenu);
    connect(m_status, &ToolStatusCard::dismissRequested, m_model.get(),
            &TranslateToolViewModel::dismissFailure);
    for (auto signal :
         {&TranslateToolViewModel::statusChanged, &TranslateToolViewModel::sourcePlainTextChanged,
          &TranslateToolViewModel::copyFeedbackChanged,
          &TranslateToolViewModel::selectedLanguageChanged}) {
        connect(m_model.get(), signal, this, &TranslateToolView::refresh);
    }
    connect(m_model.get(), &TranslateToolViewModel::showAIConsentChanged, this,
            &TranslateToolView::refreshConsent);

    m_model->loadLanguagesOnAppear();
    finishBuilding();
}

TranslateToolView::~TranslateToolView() {
    m_model->close();
}

void TranslateToolView::closeModel() {
    m_model->close();
}

void TranslateToolView::refresh() {
    m_translate->setEnabled(m_model->canTranslate());
    qobject_cast<QLabel*>(m_copyFeedback)->setText(m_model->copyFeedback());
    refreshLanguage();
    const TranslationStatus status = m_model->status();
    showStatus(m_status, m_body, m_model->isBusy(), status.kind == TranslationStatus::Kind::failed,
               TranslateToolViewModel::statusLine(status));
}

void TranslateToolView::refreshLanguage() {
    const auto& selected = m_model->selectedLanguage();
    m_language->setText(QStringLiteral("To:  ") +
                        (selected ? selected->displayName : QStringLiteral("Select language")));
    m_language->updateGeometry();
    m_language->update();
}

void TranslateToolView::showLanguageMenu() {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("translate_language_menu"));
    const auto& selected = m_model->selectedLanguage();
    if (m_model->supportedLanguages().isEmpty()) {
        menu.addAction(QStringLiteral("Loading languages…"))->setEnabled(false);
    }
    for (const SupportedTranslationLanguage& language : m_model->supportedLanguages()) {
        QAction* action = menu.addAction(language.displayName);
        action->setCheckable(true);
        action->setChecked(selected && selected->id == language.id);
        const QString id = language.id;
        connect(action, &QAction::triggered, m_model.get(),
                [this, id] { m_model->selectLanguage(id); });
    }
    menu.exec(m_language->mapToGlobal(QPoint(0, m_language->height())));
}

void TranslateToolView::refreshConsent() {
    showConsent(
        m_model->showAIConsent(), m_model->consentNeedsProvider(), m_model->consentDisclosure(),
        [this] { m_model->acceptConsentAndTranslate(); }, [this] { m_model->dismissConsent(); },
        [this] { m_model->openAIProviderSettings(); });
}

} // namespace penwick
