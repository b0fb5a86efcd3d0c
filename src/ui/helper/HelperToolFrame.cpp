#include "ui/helper/HelperToolFrame.h"

#include "kit/PWAIBadge.h"
#include "kit/PWSpinnerView.h"
#include "palette/ThemeColors.h"
#include "ui/helper/HelperToolWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace penwick {

namespace {

QColor hex(const QString& text) {
    return colorFromHex(text);
}

} // namespace

QString elideToLines(const QFontMetrics& metrics, const QString& text, int width, int lines) {
    QStringList out;
    QString rest = text;
    while (!rest.isEmpty() && out.size() < lines) {
        if (out.size() == lines - 1) {
            QString last = rest;
            last.replace(QLatin1Char('\n'), QLatin1Char(' '));
            out << metrics.elidedText(last, Qt::ElideRight, width);
            break;
        }
        // The longest head that fits, broken at a space or a line break where there is one.
        qsizetype newline = rest.indexOf(QLatin1Char('\n'));
        QString candidate = newline >= 0 ? rest.left(newline) : rest;
        qsizetype cut = candidate.size();
        while (cut > 0 && metrics.horizontalAdvance(candidate.left(cut)) > width) {
            const qsizetype space = candidate.lastIndexOf(QLatin1Char(' '), cut - 1);
            cut = space > 0 ? space : cut - 1;
        }
        if (cut <= 0)
            cut = 1;
        out << candidate.left(cut);
        rest = rest.mid(cut);
        if (rest.startsWith(QLatin1Char('\n')) || rest.startsWith(QLatin1Char(' ')))
            rest = rest.mid(1);
    }
    return out.join(QLatin1Char('\n'));
}

HelperToolFrame::HelperToolFrame(HelperToolScreen screen, QWidget* parent)
    : QWidget(parent), m_screen(screen), m_values(toolFrameValues(screen)) {
    setObjectName(helperWickId(m_values.toolWord));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    // Header: title group in the middle, back at the left edge, close at the right edge.
    m_header = new QWidget(this);
    m_header->setFixedHeight(44);
    auto* headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(12, 0, 12, 0);
    m_back = new HelperBackButton(toolScreenId(screen, u"back"), m_header);
    headerRow->addWidget(m_back);
    headerRow->addStretch(1);
    auto* titleGroup = new QHBoxLayout;
    titleGroup->setSpacing(6);
    titleGroup->addWidget(
        new HelperIconView(m_values.iconAsset, hex(m_values.iconHex), {16, 16}, m_header));
    QLabel* title =
        helperLabel(m_values.title, 14, QFont::DemiBold, QStringLiteral("1A1A1A"), m_header);
    title->setAccessibleName(m_values.title);
    titleGroup->addWidget(title);
    auto* badge = new PWAIBadge(PWAIBadge::defaultStyle(), m_header);
    badge->setAccessibleRole(QAccessible::NoRole);
    titleGroup->addWidget(badge);
    headerRow->addLayout(titleGroup);
    headerRow->addStretch(1);
    m_close = new HelperCloseButton(m_values.closeFillHex, m_header);
    headerRow->addWidget(m_close);
    // Back and close sit at the edges whatever their widths: the middle stays centred.
    headerRow->setStretch(0, 0);
    m_column->addWidget(m_header);

    m_row = new ToolSelectedTextRow(this);
    m_row->hide();
    m_column->addWidget(m_row);

    // Processing card.
    m_processing = new QWidget(this);
    m_processing->setObjectName(toolScreenId(screen, u"processing"));
    m_processing->setAccessibleName(m_values.processingLabel);
    m_processing->setFixedHeight(200);
    m_processingLayout = new QVBoxLayout(m_processing);
    m_processingLayout->setSpacing(16);
    m_processingLayout->addStretch(1);
    m_processingLayout->addWidget(
        new PWSpinnerView(hex(m_values.spinnerHex), 32, 3, SpinnerStyle(), m_processing), 0,
        Qt::AlignHCenter);
    m_processingMessage = helperLabel(m_values.processingMessage, 13, QFont::Medium,
                                      m_values.processingHex, m_processing);
    m_processingLayout->addWidget(m_processingMessage, 0, Qt::AlignHCenter);
    m_processingLayout->addStretch(1);
    m_column->addWidget(m_processing);

    // Done card.
    m_done = new QWidget(this);
    m_done->setObjectName(toolScreenId(screen, u"completed"));
    auto* doneLayout = new QVBoxLayout(m_done);
    doneLayout->setContentsMargins(0, 32, 0, 32);
    doneLayout->setSpacing(12);
    doneLayout->addWidget(new PWSuccessIndicator(48, PWSuccessIndicator::defaultStyle(), m_done), 0,
                          Qt::AlignHCenter);
    m_doneMessage = helperLabel(QString(), 13, QFont::Medium, QStringLiteral("1A1A1A"), m_done);
    doneLayout->addWidget(m_doneMessage, 0, Qt::AlignHCenter);
    m_column->addWidget(m_done);

    // Failed card.
    m_failed = new QWidget(this);
    m_failed->setObjectName(toolScreenId(screen, u"failed"));
    auto* failedLayout = new QVBoxLayout(m_failed);
    failedLayout->setContentsMargins(16, 24, 16, 24);
    failedLayout->setSpacing(8);
    failedLayout->addWidget(new HelperIconView(QStringLiteral("exclamationmark.triangle.fill"),
                                               hex(m_values.warningHex), {28, 28}, m_failed),
                            0, Qt::AlignHCenter);
    m_failedMessage = helperLabel(QString(), 12, QFont::Normal, m_values.failureHex, m_failed);
    m_failedMessage->setAlignment(Qt::AlignHCenter);
    failedLayout->addWidget(m_failedMessage, 0, Qt::AlignHCenter);
    m_retry = new HelperPillButton(QStringLiteral("Try Again"), 12, 6, 16, 6, m_failed);
    m_retry->setIdentifier(toolScreenId(screen, u"retry"));
    m_retry->setAccessibleName(QStringLiteral("Try again"));
    failedLayout->addWidget(m_retry, 0, Qt::AlignHCenter);
    m_column->addWidget(m_failed);

    connect(m_back, &PWControl::activated, this, [this] {
        if (onBack)
            onBack();
    });
    connect(m_close, &PWControl::activated, this, [this] {
        // Without a close action the button is drawn and does nothing.
        if (onClose)
            onClose();
    });
    connect(m_retry, &PWControl::activated, this, [this] {
        if (onRetry)
            onRetry();
    });
    setCard({});
}

void HelperToolFrame::setSelectedText(const std::optional<QString>& text, const QString& prefix) {
    m_row->setVisible(text.has_value());
    if (text)
        m_row->setText(*text, prefix);
}

void HelperToolFrame::setRetryAvailable(bool available) {
    m_retryAvailable = available;
    m_retry->setVisible(available && m_card.kind == ToolScreenCard::Kind::failed);
}

void HelperToolFrame::setProcessingExtra(QWidget* extra) {
    extra->setParent(m_processing);
    // Below the message, inside the card's one accessibility element.
    m_processingLayout->insertWidget(m_processingLayout->count() - 1, extra, 0, Qt::AlignHCenter);
}

void HelperToolFrame::setCustomPage(QWidget* page) {
    m_custom = page;
    page->setParent(this);
    m_column->addWidget(page);
    page->setVisible(m_card.kind == ToolScreenCard::Kind::picker);
}

void HelperToolFrame::setCard(const ToolScreenCard& card) {
    m_card = card;
    using Kind = ToolScreenCard::Kind;
    // "idle" shows nothing at all, not even the header.
    const bool any = card.kind != Kind::none;
    m_header->setVisible(any);
    if (!any)
        m_row->hide();
    m_processing->setVisible(card.kind == Kind::processing);
    m_done->setVisible(card.kind == Kind::done);
    m_failed->setVisible(card.kind == Kind::failed);
    if (m_custom)
        m_custom->setVisible(card.kind == Kind::picker);
    if (card.kind == Kind::done) {
        m_doneMessage->setText(card.message);
        m_done->setAccessibleName(card.message);
    }
    if (card.kind == Kind::failed) {
        const QFontMetrics metrics(m_failedMessage->font());
        // The panel is 680 wide; the card keeps 16 points each side.
        m_failedMessage->setText(
            elideToLines(metrics, card.message, 680 - 32 - 8, m_values.failureLines));
        m_failedMessage->setAccessibleName(card.message);
        m_retry->setVisible(m_retryAvailable);
    }
    updateGeometry();
}

QString HelperToolFrame::shownMessage() const {
    switch (m_card.kind) {
    case ToolScreenCard::Kind::processing:
        return m_processingMessage->text();
    case ToolScreenCard::Kind::done:
        return m_doneMessage->text();
    case ToolScreenCard::Kind::failed:
        return m_failedMessage->text();
    default:
        return {};
    }
}

void HelperToolFrame::paintEvent(QPaintEvent*) {
    if (!m_header->isVisible())
        return;
    QPainter p(this);
    const QRect header = m_header->geometry();
    p.fillRect(QRect(header.left(), header.bottom(), header.width(), 1),
               hex(m_values.headerLineHex));
}

// --- Fix grammar.

FixGrammarScreen::FixGrammarScreen(HelperWickViewModel& model, QWidget* parent)
    : QWidget(parent), m_model(model) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_frame = new HelperToolFrame(HelperToolScreen::fixGrammar, this);
    layout->addWidget(m_frame);
    m_frame->onBack = [this] {
        if (onBack)
            onBack();
    };
    m_frame->onClose = [this] {
        if (onDismiss)
            onDismiss();
    };
    m_frame->onRetry = [this] {
        if (onRetry)
            onRetry();
    };
    refresh();
}

void FixGrammarScreen::refresh() {
    FixGrammarState* state = m_model.fixGrammarState();
    if (state != m_state) {
        m_state = state;
        m_statusNotifier = state ? state->bindableStatus().addNotifier([this] { refresh(); })
                                 : QPropertyNotifier();
    }
    m_frame->setSelectedText(m_model.capturedText());
    m_frame->setRetryAvailable(bool(onRetry));
    if (state)
        m_frame->setCard(fixGrammarCard(state->status(), m_model.defaults()));
    else
        m_frame->setCard({});
}

} // namespace penwick
