#include "ui/helper/DraftReplyScreen.h"

#include "kit/PWAIBadge.h"
#include "ui/helper/HelperToolWidgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace penwick {

namespace {

const QString kId = QStringLiteral("com.vantu.penwick.helper-wick.draft-reply.");

QLabel* label(const QString& text, const QString& style, QWidget* parent) {
    auto* out = new QLabel(text, parent);
    out->setTextFormat(Qt::PlainText);
    out->setStyleSheet(style);
    return out;
}

QPushButton* flatButton(const QString& text, const QString& style, QWidget* parent) {
    auto* out = new QPushButton(text, parent);
    out->setFlat(true);
    out->setFocusPolicy(Qt::NoFocus);
    out->setCursor(Qt::PointingHandCursor);
    out->setStyleSheet(style);
    return out;
}

QString draftHtml(const QList<DraftReplyScreenModel::Run>& runs) {
    QString html = QStringLiteral("<div style=\"line-height:130%\">");
    for (const DraftReplyScreenModel::Run& run : runs) {
        QString text = run.text.toHtmlEscaped();
        text.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        html += run.placeholder
                    ? QStringLiteral("<span style=\"color:#8B5CF6; font-weight:600\">") + text +
                          QStringLiteral("</span>")
                    : QStringLiteral("<span style=\"color:#1D1D1F\">") + text +
                          QStringLiteral("</span>");
    }
    return html + QStringLiteral("</div>");
}

} // namespace

DraftReplyScreen::DraftReplyScreen(DraftReplyState& state, std::optional<QString> capturedText,
                                   Callbacks callbacks, QWidget* parent)
    : QWidget(parent), m_state(&state), m_callbacks(std::move(callbacks)) {
    setObjectName(kId + QStringLiteral("screen"));
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header: back at the left, the tool's title in the middle, close at the right.
    auto* header = new QWidget(this);
    header->setFixedHeight(44);
    header->setObjectName(kId + QStringLiteral("header"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 0, 12, 0);
    auto* back = flatButton(QStringLiteral("‹ Back"),
                            QStringLiteral("QPushButton { color:#6E6E73; font-size:12px;"
                                           " font-weight:500; border:none; padding:4px 6px; }"),
                            header);
    back->setObjectName(kId + QStringLiteral("back"));
    back->setAccessibleName(QStringLiteral("Back to tools"));
    back->setAccessibleDescription(QStringLiteral("Returns to the HelperWick tools list"));
    connect(back, &QPushButton::clicked, this, [this] {
        if (m_callbacks.onBack)
            m_callbacks.onBack();
    });
    auto* title = label(QStringLiteral("Reply to This"),
                        QStringLiteral("font-size:14px; font-weight:600; color:#1A1A1A;"), header);
    title->setAccessibleName(title->text());
    auto* badge = new PWAIBadge(PWAIBadge::defaultStyle(), header);
    auto* close = flatButton(QStringLiteral("✕"),
                             QStringLiteral("QPushButton { color:#6E6E73; font-size:10px;"
                                            " font-weight:600; background:#EBEBED; border:none;"
                                            " border-radius:11px; }"),
                             header);
    close->setFixedSize(22, 22);
    close->setObjectName(QStringLiteral("com.vantu.penwick.helper-wick.close"));
    close->setAccessibleName(QStringLiteral("Close HelperWick"));
    connect(close, &QPushButton::clicked, this, [this] {
        if (m_callbacks.onDismiss)
            m_callbacks.onDismiss();
    });
    row->addWidget(back);
    row->addStretch();
    row->addWidget(title);
    row->addWidget(badge);
    row->addStretch();
    row->addWidget(close);
    column->addWidget(header);
    auto* line = new QFrame(this);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background:#F0F0F0; border:none;"));
    column->addWidget(line);

    // The message being answered, on every page.
    if (capturedText && !capturedText->isEmpty()) {
        auto* replying = new QLabel(this);
        replying->setObjectName(kId + QStringLiteral("selected-text"));
        replying->setTextFormat(Qt::PlainText);
        replying->setStyleSheet(QStringLiteral("font-size:12px; color:#6E6E73; padding:8px 16px;"));
        const QString line = QStringLiteral("Replying to: ") + capturedText->simplified();
        replying->setText(replying->fontMetrics().elidedText(line, Qt::ElideRight, 620));
        replying->setAccessibleName(line);
        column->addWidget(replying);
    }

    m_pageLayout = new QVBoxLayout;
    m_pageLayout->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_pageLayout);

    for (auto signal : {&DraftReplyState::statusChanged, &DraftReplyState::draftsChanged,
                        &DraftReplyState::secondLanguageFailedChanged,
                        &DraftReplyState::placeholderValuesChanged}) {
        connect(&state, signal, this, [this] { queueRefresh(); });
    }
    refresh();
}

DraftReplyScreen::~DraftReplyScreen() = default;

void DraftReplyScreen::queueRefresh() {
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_refreshQueued = false;
        refresh();
    });
}

void DraftReplyScreen::refresh() {
    if (!m_state)
        return;
    if (m_pageWidget) {
        m_pageLayout->removeWidget(m_pageWidget);
        m_pageWidget->hide();
        m_pageWidget->deleteLater();
        m_pageWidget = nullptr;
    }
    m_page = DraftReplyScreenModel::page(m_state->status(), m_state->drafts().size());
    using Kind = DraftReplyScreenModel::Page::Kind;
    switch (m_page.kind) {
    case Kind::processing: {
        auto* card = new QWidget(this);
        card->setObjectName(kId + QStringLiteral("processing"));
        card->setAccessibleName(m_page.message);
        card->setFixedHeight(200);
        auto* layout = new QVBoxLayout(card);
        auto* message =
            label(m_page.message, QStringLiteral("font-size:13px; font-weight:500; color:#6E6E73;"),
                  card);
        message->setAlignment(Qt::AlignCenter);
        layout->addWidget(message);
        m_pageWidget = card;
        break;
    }
    case Kind::failed: {
        auto* card = new QWidget(this);
        card->setObjectName(kId + QStringLiteral("failed"));
        auto* layout = new QVBoxLayout(card);
        layout->setContentsMargins(16, 24, 16, 24);
        layout->setSpacing(8);
        auto* sign =
            label(QStringLiteral("⚠"), QStringLiteral("font-size:28px; color:#FF9500;"), card);
        sign->setAlignment(Qt::AlignCenter);
        auto* message =
            label(m_page.message, QStringLiteral("font-size:12px; color:#6E6E73;"), card);
        message->setObjectName(kId + QStringLiteral("failed.message"));
        message->setAlignment(Qt::AlignCenter);
        message->setWordWrap(true);
        message->setMaximumHeight(message->fontMetrics().lineSpacing() * 4 + 2);
        layout->addWidget(sign);
        layout->addWidget(message);
        if (m_page.retryable && m_callbacks.onRetry) {
            auto* retry = flatButton(
                QStringLiteral("Try Again"),
                QStringLiteral("QPushButton { color:white; font-size:12px; font-weight:500;"
                               " background:#007AFF; border:none; border-radius:6px;"
                               " padding:6px 16px; }"),
                card);
            retry->setObjectName(kId + QStringLiteral("retry"));
            retry->setAccessibleName(QStringLiteral("Try again"));
            connect(retry, &QPushButton::clicked, this, [this] {
                if (m_callbacks.onRetry)
                    m_callbacks.onRetry();
            });
            layout->addWidget(retry, 0, Qt::AlignHCenter);
        }
        m_pageWidget = card;
        break;
    }
    case Kind::drafts:
        m_pageWidget = buildDrafts();
        break;
    }
    m_pageLayout->addWidget(m_pageWidget);
    updateGeometry();
    adjustSize();
    Q_EMIT pageChanged();
}

QWidget* DraftReplyScreen::buildDrafts() {
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(kId + QStringLiteral("drafts"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMaximumHeight(240);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("draftReplyContent"));
    // The panel's white under the cards, whatever the style paints scroll areas with.
    scroll->setStyleSheet(QStringLiteral(
        "QScrollArea { border:none; background:white; } QWidget#qt_scrollarea_viewport,"
        " QWidget#draftReplyContent { background:white; }"));
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(16, 14, 16, 14);
    stack->setSpacing(14);

    if (m_state->secondLanguageFailed()) {
        auto* warning = label(QStringLiteral("⚠  ") + DraftReplyScreenModel::kSecondLanguageFailed,
                              QStringLiteral("font-size:11px; font-weight:500; color:#6E6E73;"
                                             " background:rgba(255,149,0,20); border-radius:6px;"
                                             " padding:10px;"),
                              content);
        warning->setObjectName(kId + QStringLiteral("second-language-failed"));
        warning->setAccessibleName(DraftReplyScreenModel::kSecondLanguageFailed);
        warning->setWordWrap(true);
        stack->addWidget(warning);
    }

    const QList<DraftReplyDraft>& drafts = m_state->drafts();
    const qsizetype count = drafts.size();
    for (int i = 0; i < count; ++i) {
        const DraftReplyDraft& draft = drafts.at(i);
        auto* card = new QWidget(content);
        card->setObjectName(kId + QStringLiteral("draft.") + QString::number(i));
        card->setAttribute(Qt::WA_StyledBackground);
        card->setProperty("draftCard", true);
        card->setStyleSheet(QStringLiteral("QWidget[draftCard=\"true\"] { background:#F7F7F9;"
                                           " border:1px solid #DDDDE1; border-radius:8px; }"));
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(8);
        auto* head = new QHBoxLayout;
        const QString language = DraftReplyScreenModel::languageLabel(count, draft.languageName);
        if (!language.isEmpty())
            head->addWidget(label(language.toUpper(),
                                  QStringLiteral("font-size:11px; font-weight:800; color:#6E6E73;"
                                                 " letter-spacing:0.8px;"),
                                  card));
        head->addStretch();
        const bool copied = m_model.copiedIndex() == i;
        auto* button =
            flatButton(m_model.copyButtonText(i, count, draft.languageName),
                       copied ? QStringLiteral("QPushButton { color:#34C759; font-size:12px;"
                                               " font-weight:500; background:#E6F7EE; border:none;"
                                               " border-radius:6px; padding:6px 12px; }")
                              : QStringLiteral("QPushButton { color:white; font-size:12px;"
                                               " font-weight:500; background:#8B5CF6; border:none;"
                                               " border-radius:6px; padding:6px 12px; }"),
                       card);
        button->setObjectName(kId + QStringLiteral("copy.") + QString::number(i));
        button->setAccessibleName(
            DraftReplyScreenModel::copyButtonAccessibleName(count, draft.languageName));
        button->setAccessibleDescription(QStringLiteral("Copies this draft to your clipboard"));
        connect(button, &QPushButton::clicked, this, [this, i] { copy(i); });
        head->addWidget(button);
        // The button's "Copied" said to a screen reader too.
        if (copied)
            head->addWidget(new HelperAnnouncement(DraftReplyScreenModel::kCopied, card));
        column->addLayout(head);

        // Wraps inside a long link or name too, so the card never grows past the panel.
        auto* text = new HelperWrappingText(13, QStringLiteral("1D1D1F"), Qt::AlignLeft, card);
        text->setObjectName(kId + QStringLiteral("draft-text.") + QString::number(i));
        const QList<DraftReplyScreenModel::Run> runs =
            DraftReplyScreenModel::runs(draft, m_state->placeholderValues());
        QString plain;
        for (const auto& run : runs)
            plain += run.text;
        text->setRichText(draftHtml(runs), plain);
        column->addWidget(text);
        if (m_model.copyFailedIndex() == i) {
            auto* failed = label(DraftReplyScreenModel::kCopyFailed,
                                 QStringLiteral("font-size:11px; color:#FF3B30; border:none;"
                                                " background:transparent;"),
                                 card);
            failed->setObjectName(kId + QStringLiteral("copy-failed.") + QString::number(i));
            failed->setAccessibleName(DraftReplyScreenModel::kCopyFailed);
            column->addWidget(failed);
        }
        stack->addWidget(card);
    }
    stack->addStretch();
    scroll->setWidget(content);
    scroll->setMinimumHeight(std::min(240, content->sizeHint().height()));
    return scroll;
}

void DraftReplyScreen::copy(int index) {
    const bool copied = m_callbacks.onCopy && m_callbacks.onCopy(index);
    m_model.copyFinished(index, copied);
    queueRefresh();
}

QPushButton* DraftReplyScreen::copyButton(int index) const {
    if (!m_pageWidget)
        return nullptr;
    return m_pageWidget->findChild<QPushButton*>(kId + QStringLiteral("copy.") +
                                                 QString::number(index));
}

void DraftReplyScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        if (m_callbacks.onBack)
            m_callbacks.onBack();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DraftReplyScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    setFocus(Qt::OtherFocusReason);
}

} // namespace penwick
