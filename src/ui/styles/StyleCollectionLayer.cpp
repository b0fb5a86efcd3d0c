#include "ui/styles/StyleCollectionLayer.h"

#include "kit/DesignTokens.h"
#include "ui/styles/StyleCollectionFlow.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace penwick {

namespace {

QLabel* whiteLabel(const QString& text, qreal size, QFont::Weight weight, qreal opacity,
                   QWidget* parent, qreal tracking = 0) {
    auto* item = new QLabel(text, parent);
    item->setTextFormat(Qt::PlainText);
    item->setFont(Tokens::font(size, weight, tracking));
    item->setAlignment(Qt::AlignHCenter);
    item->setWordWrap(true);
    QPalette palette = item->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgbF(1, 1, 1, opacity));
    item->setPalette(palette);
    return item;
}

QPushButton* whiteCapsule(const QString& text, const QString& id, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(id);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(Tokens::font(14, QFont::DemiBold));
    b->setStyleSheet(QStringLiteral("QPushButton{background:white;color:black;border:none;"
                                    "border-radius:20px;padding:13px 32px;}"));
    return b;
}

} // namespace

StyleCollectionLayer::StyleCollectionLayer(StyleCollectionFlow& flow, QWidget* host)
    : QWidget(host), m_flow(flow) {
    setObjectName(QStringLiteral("collectSamples_overlay"));
    setFocusPolicy(Qt::StrongFocus);
    host->installEventFilter(this);
    setGeometry(host->rect());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(28);
    column->addStretch(1);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(16);
    m_title = whiteLabel(tr("Style Sample Collection"), 38, QFont::DemiBold, 1, this, -0.6);
    m_title->setObjectName(QStringLiteral("collectSamples_overlay_title"));
    texts->addWidget(m_title);
    m_body = whiteLabel(tr("Switch to any app, select text, then click Capture in the floating "
                           "panel.\nWe'll group samples by source app and save them as separate "
                           "styles."),
                        16, QFont::Normal, 0.72, this);
    m_body->setObjectName(QStringLiteral("collectSamples_overlay_body"));
    texts->addWidget(m_body, 0, Qt::AlignHCenter);
    column->addLayout(texts);

    m_cancel =
        whiteCapsule(tr("Cancel"), QStringLiteral("collectSamples_overlay_button_cancel"), this);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_flow.cancelFromLayer(); });
    column->addWidget(m_cancel, 0, Qt::AlignHCenter);

    // The question whether to drop the captured samples, as the panel asks it.
    m_question = new QWidget(this);
    m_question->setObjectName(QStringLiteral("collectSamples_overlay_discard"));
    auto* row = new QHBoxLayout(m_question);
    row->setSpacing(12);
    m_keep = whiteCapsule(tr("Keep Collecting"),
                          QStringLiteral("collectSamples_overlay_button_keep"), m_question);
    connect(m_keep, &QPushButton::clicked, this, [this] {
        if (auto* state = m_flow.collectorState()) {
            if (state->onKeepCollecting) {
                state->onKeepCollecting();
            } else {
                state->setShowingDiscardConfirmation(false);
            }
        }
    });
    m_discard = whiteCapsule(tr("Discard Samples"),
                             QStringLiteral("collectSamples_overlay_button_discard"), m_question);
    connect(m_discard, &QPushButton::clicked, this, [this] {
        if (auto* state = m_flow.collectorState()) {
            StyleSampleCollectorState::invoke(state->onConfirmDiscard);
        }
    });
    row->addWidget(m_keep);
    row->addWidget(m_discard);
    column->addWidget(m_question, 0, Qt::AlignHCenter);
    column->addStretch(1);

    connect(&m_flow, &StyleCollectionFlow::changed, this, &StyleCollectionLayer::refresh);
    refresh();
}

StyleCollectionLayer::~StyleCollectionLayer() = default;

void StyleCollectionLayer::refresh() {
    disconnect(m_confirmation);
    StyleSampleCollectorState* state = m_flow.collectorState();
    if (state && m_flow.isCollecting()) {
        m_confirmation =
            connect(state, &StyleSampleCollectorState::showingDiscardConfirmationChanged, this,
                    &StyleCollectionLayer::refresh);
    }
    const bool asking = state && m_flow.isCollecting() && state->showingDiscardConfirmation() &&
                        !state->samples().empty();
    if (asking) {
        const auto count = qsizetype(state->samples().size());
        m_title->setText(count == 1 ? tr("Discard 1 sample?")
                                    : tr("Discard %1 samples?").arg(count));
        m_body->setText(tr("The samples you captured will not be saved."));
        fitBody();
    } else {
        m_title->setText(tr("Style Sample Collection"));
        m_body->setText(tr("Switch to any app, select text, then click Capture in the floating "
                           "panel.\nWe'll group samples by source app and save them as separate "
                           "styles."));
        fitBody();
    }
    m_cancel->setVisible(!asking);
    m_question->setVisible(asking);
    setAttribute(Qt::WA_TransparentForMouseEvents, !m_flow.layerTakesInput());
    const bool shown = m_flow.showsLayer();
    if (shown == isHidden()) {
        setVisible(shown);
        if (shown) {
            raise();
            setFocus();
        } else if (QWidget* focus = window()->focusWidget(); focus && isAncestorOf(focus)) {
            focus->clearFocus();
        }
    }
}

void StyleCollectionLayer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitBody();
}

void StyleCollectionLayer::fitBody() {
    // At most 520 wide, and as high as all its lines: a centred label in a layout would be
    // given one line's height.
    const int width = std::max(100, std::min(520, this->width() - 80));
    m_body->setFixedWidth(width);
    m_body->setFixedHeight(m_body->heightForWidth(width));
}

bool StyleCollectionLayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    }
    return QWidget::eventFilter(watched, event);
}

void StyleCollectionLayer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Square on the sidebar's side, rounded where the content panel's corners are.
    QPainterPath shape;
    const QRectF r = rect();
    const qreal radius = 20;
    shape.moveTo(r.topLeft());
    shape.lineTo(r.right() - radius, r.top());
    shape.quadTo(r.topRight(), QPointF(r.right(), r.top() + radius));
    shape.lineTo(r.right(), r.bottom() - radius);
    shape.quadTo(r.bottomRight(), QPointF(r.right() - radius, r.bottom()));
    shape.lineTo(r.bottomLeft());
    shape.closeSubpath();
    painter.fillPath(shape, QColor::fromRgbF(0, 0, 0, 0.88));
}

void StyleCollectionLayer::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        m_flow.cancelFromLayer();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace penwick
