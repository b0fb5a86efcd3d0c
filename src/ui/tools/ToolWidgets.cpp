#include "ui/tools/ToolWidgets.h"

#include "ui/helper/AISetupCard.h"

#include "kit/DesignTokens.h"
#include "kit/KitIcons.h"
#include "kit/PWSpinnerView.h"

#include <QDesktopServices>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

#ifndef PENWICK_PRIVACY_POLICY_URL
#define PENWICK_PRIVACY_POLICY_URL "https://penwick.app/privacy.html"
#endif

namespace penwick {

namespace {

constexpr qreal kCornerWidth = 152;
constexpr qreal kCornerHeight = 28;

QColor hex(const char* value) {
    return QColor(QString::fromLatin1(value).prepend(u'#'));
}

void addShadow(QWidget* widget, qreal blur, qreal dy, qreal opacity) {
    auto* shadow = new QGraphicsDropShadowEffect(widget);
    shadow->setBlurRadius(blur);
    shadow->setOffset(0, dy);
    shadow->setColor(QColor(0, 0, 0, int(255 * opacity)));
    widget->setGraphicsEffect(shadow);
}

} // namespace

QFrame* makeToolRule(QWidget* parent, bool horizontal) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(horizontal ? 1 : QWIDGETSIZE_MAX);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, Tokens::divider());
    line->setPalette(palette);
    return line;
}

QLabel* makeToolLabel(const QString& text, qreal size, QFont::Weight weight, const QColor& color,
                      QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(Tokens::font(size, weight));
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, color);
    l->setPalette(palette);
    return l;
}

QWidget* makeToolFill(const QColor& color, QWidget* parent) {
    auto* widget = new QWidget(parent);
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    return widget;
}

ToolFlowLayout::ToolFlowLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), m_horizontal(horizontalSpacing), m_vertical(verticalSpacing) {}

ToolFlowLayout::~ToolFlowLayout() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void ToolFlowLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
}

QLayoutItem* ToolFlowLayout::itemAt(int index) const {
    return m_items.value(index);
}

QLayoutItem* ToolFlowLayout::takeAt(int index) {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int ToolFlowLayout::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

QSize ToolFlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : m_items)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize ToolFlowLayout::sizeHint() const {
    return minimumSize();
}

void ToolFlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int ToolFlowLayout::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize size = item->sizeHint();
        if (x > area.x() && x + size.width() > area.right() + 1) {
            x = area.x();
            y += rowHeight + m_vertical;
            rowHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + m_horizontal;
        rowHeight = std::max(rowHeight, size.height());
    }
    return y + rowHeight - rect.y() + contentsMargins().bottom();
}

std::optional<QRectF> buttonCornerReservation(qreal width) {
    if (width <= kCornerWidth) {
        return std::nullopt;
    }
    return QRectF(width - kCornerWidth, 0, kCornerWidth, kCornerHeight);
}

ToolButton::ToolButton(const QString& title, Style style, QWidget* parent)
    : QAbstractButton(parent), m_style(std::move(style)) {
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToolButton::setButtonStyle(Style style) {
    m_style = std::move(style);
    updateGeometry();
    update();
}

QSize ToolButton::sizeHint() const {
    QFont font = Tokens::font(m_style.fontSize, QFont::Weight(m_style.weight));
    const int textWidth = QFontMetrics(font).horizontalAdvance(text());
    const int icon = m_style.icon.isEmpty() ? 0 : int(m_style.iconSize) + 4;
    return {textWidth + icon + 2 * m_style.horizontalPadding + 2, m_style.height};
}

void ToolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        painter.setOpacity(m_style.disabledOpacity);
    }
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(area, m_style.radius, m_style.radius);
    painter.fillPath(shape, isDown() ? m_style.fill.darker(110) : m_style.fill);
    if (m_style.border.alpha() > 0) {
        painter.setPen(QPen(m_style.border, 1));
        painter.drawPath(shape);
    }
    QFont font = Tokens::font(m_style.fontSize, QFont::Weight(m_style.weight));
    font.setUnderline(m_style.underline);
    const int textWidth = QFontMetrics(font).horizontalAdvance(text());
    const qreal icon = m_style.icon.isEmpty() ? 0 : m_style.iconSize + 4;
    qreal x = (width() - textWidth - icon) / 2.0;
    if (!m_style.icon.isEmpty()) {
        KitIcons::paintNamed(
            painter,
            QRectF(x, (height() - m_style.iconSize) / 2.0, m_style.iconSize, m_style.iconSize),
            m_style.icon, m_style.text, QFont::DemiBold);
        x += icon;
    }
    painter.setFont(font);
    painter.setPen(m_style.text);
    painter.drawText(QRectF(x, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
}

ToolBackdrop::ToolBackdrop(QWidget* parent) : QWidget(parent) {}

void ToolBackdrop::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 64));
}

void ToolBackdrop::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Q_EMIT clicked();
    }
}

ToolPanel::ToolPanel(QColor fill, qreal radius, QWidget* parent)
    : QWidget(parent), m_fill(fill), m_border(Tokens::divider()), m_radius(radius) {
    setAttribute(Qt::WA_StyledBackground, false);
}

void ToolPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    painter.fillPath(shape, m_fill);
    painter.setPen(QPen(m_border, 1));
    painter.drawPath(shape);
}

ToolStatusCard::ToolStatusCard(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(10);
    m_spinner = new PWSpinnerView(Tokens::textSecondary(), 16, 2, SpinnerStyle(), this);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(22, 22);
    m_icon->setPixmap([] {
        QPixmap pixmap(44, 44);
        pixmap.setDevicePixelRatio(2);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        KitIcons::paintNamed(painter, QRectF(1, 1, 20, 20), u"exclamationmark.triangle",
                             hex("FF3B30"));
        return pixmap;
    }());
    m_line = makeToolLabel(QString(), 12, QFont::Medium, Tokens::textSecondary(), this);
    m_line->setAlignment(Qt::AlignCenter);
    m_line->setWordWrap(true);
    m_line->setMinimumWidth(kMinimumLineWidth);
    m_line->setMaximumWidth(kMaximumLineWidth);
    m_line->setObjectName(QStringLiteral("status_line"));
    m_dismiss = new ToolButton(
        QStringLiteral("Dismiss"),
        {.text = Tokens::accent(), .fontSize = 11, .horizontalPadding = 4, .height = 20}, this);
    m_dismiss->setObjectName(QStringLiteral("status_dismiss"));
    column->addWidget(m_spinner, 0, Qt::AlignHCenter);
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    column->addWidget(m_line, 0, Qt::AlignHCenter);
    column->addWidget(m_dismiss, 0, Qt::AlignHCenter);
    connect(m_dismiss, &QAbstractButton::clicked, this, &ToolStatusCard::dismissRequested);
    hide();
}

void ToolStatusCard::showProgress(const QString& line) {
    m_spinner->show();
    m_icon->hide();
    m_dismiss->hide();
    setLine(line);
    adjustSize();
    show();
    raise();
}

void ToolStatusCard::showFailure(const QString& message) {
    m_spinner->hide();
    m_icon->show();
    m_dismiss->show();
    setLine(message);
    adjustSize();
    show();
    raise();
}

void ToolStatusCard::setLine(const QString& text) {
    // A wrapped label asks for a narrow column of its own; the line takes the width its text
    // needs on one line, within the card's bounds, so a long message reads in full-width lines.
    m_line->setText(text);
    const int oneLine = m_line->fontMetrics().horizontalAdvance(text) + 2;
    m_line->setFixedWidth(std::clamp(oneLine, kMinimumLineWidth, kMaximumLineWidth));
}

QString ToolStatusCard::text() const {
    return m_line->text();
}

void ToolStatusCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(shape, QColor(248, 248, 250, 235));
    painter.setPen(QPen(Tokens::divider(), 1));
    painter.drawPath(shape);
}

AIConsentModalView::AIConsentModalView(const QString& disclosure, const QUrl& privacyPolicyURL,
                                       QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("ai_consent_modal"));
    setFixedWidth(kWidth);
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 32, 28, 28);
    column->setSpacing(20);

    auto* icon = new QLabel(this);
    icon->setFixedSize(52, 52);
    QPixmap circle(104, 104);
    circle.setDevicePixelRatio(2);
    circle.fill(Qt::transparent);
    {
        QPainter painter(&circle);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(hex("EDE9FE"));
        painter.drawEllipse(QRectF(0, 0, 52, 52));
        KitIcons::paintNamed(painter, QRectF(14, 14, 24, 24), u"sparkles", hex("8B5CF6"));
    }
    icon->setPixmap(circle);
    column->addWidget(icon, 0, Qt::AlignHCenter);

    auto* header = new QVBoxLayout;
    header->setSpacing(4);
    auto* kicker =
        makeToolLabel(QStringLiteral("AI FEATURES"), 11, QFont::DemiBold, hex("6D28D9"), this);
    auto* title = makeToolLabel(QStringLiteral("Content Processing Notice"), 22, QFont::Bold,
                                hex("1D1D1F"), this);
    kicker->setAlignment(Qt::AlignCenter);
    title->setAlignment(Qt::AlignCenter);
    header->addWidget(kicker);
    header->addWidget(title);
    column->addLayout(header);

    m_disclosure = makeToolLabel(disclosure, 13, QFont::Normal, hex("6E6E73"), this);
    m_disclosure->setObjectName(QStringLiteral("ai_consent_disclosure"));
    m_disclosure->setAlignment(Qt::AlignCenter);
    m_disclosure->setWordWrap(true);
    column->addWidget(m_disclosure);

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(10);
    m_accept = new ToolButton(QStringLiteral("Enable AI Features"),
                              {.fill = hex("0EA5E9"),
                               .text = Qt::white,
                               .radius = 12,
                               .fontSize = 14,
                               .weight = 700,
                               .height = 42},
                              this);
    m_accept->setObjectName(QStringLiteral("ai_consent_accept"));
    m_accept->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    buttons->addWidget(m_accept);
    if (privacyPolicyURL.isValid()) {
        m_privacy = new ToolButton(QStringLiteral("View Privacy Policy"),
                                   {.text = hex("0EA5E9"),
                                    .fontSize = 12,
                                    .weight = 500,
                                    .horizontalPadding = 2,
                                    .height = 20,
                                    .underline = true},
                                   this);
        m_privacy->setObjectName(QStringLiteral("ai_consent_privacy"));
        connect(m_privacy, &QAbstractButton::clicked, this,
                [privacyPolicyURL] { QDesktopServices::openUrl(privacyPolicyURL); });
        buttons->addWidget(m_privacy, 0, Qt::AlignHCenter);
    }
    m_dismiss = new ToolButton(QStringLiteral("Not Now"),
                               {.text = hex("86868B"),
                                .fontSize = 13,
                                .weight = 500,
                                .horizontalPadding = 4,
                                .height = 22},
                               this);
    m_dismiss->setObjectName(QStringLiteral("ai_consent_dismiss"));
    buttons->addWidget(m_dismiss, 0, Qt::AlignHCenter);
    column->addLayout(buttons);

    connect(m_accept, &QAbstractButton::clicked, this, &AIConsentModalView::accepted);
    connect(m_dismiss, &QAbstractButton::clicked, this, &AIConsentModalView::dismissed);
    addShadow(this, 32, 8, 0.125);
}

QUrl AIConsentModalView::privacyPolicyURL() {
    static const QUrl url = [] {
        const QUrl parsed(QStringLiteral(PENWICK_PRIVACY_POLICY_URL), QUrl::StrictMode);
        return parsed.isValid() && !parsed.scheme().isEmpty() ? parsed : QUrl();
    }();
    return url;
}

QString AIConsentModalView::disclosure() const {
    return m_disclosure->text();
}

void AIConsentModalView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, hex("DBEAFE"));
    gradient.setColorAt(0.5, Qt::white);
    gradient.setColorAt(1, Qt::white);
    painter.fillPath(shape, gradient);
    painter.setPen(QPen(hex("BFDBFE"), 1));
    painter.drawPath(shape);
}

void AIConsentModalView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT dismissed();
        return;
    }
    QWidget::keyPressEvent(event);
}

ConsentSheet::ConsentSheet(const QString& disclosure, bool needsProvider, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("ai_consent_sheet"));
    if (needsProvider) {
        m_setup = new AISetupCard(AISetupCard::Look::card, this);
    } else {
        m_card = new AIConsentModalView(disclosure, AIConsentModalView::privacyPolicyURL(), this);
    }
    shownCard()->adjustSize();
    parent->installEventFilter(this);
    place();
}

QWidget* ConsentSheet::shownCard() const {
    return m_card ? static_cast<QWidget*>(m_card) : m_setup;
}

void ConsentSheet::place() {
    setGeometry(parentWidget()->rect());
    QWidget* card = shownCard();
    card->move((width() - card->width()) / 2, (height() - card->height()) / 2);
}

bool ConsentSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        place();
    }
    return false;
}

void ConsentSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 14, 14);
    painter.fillPath(shape, QColor(0, 0, 0, 40));
}

} // namespace penwick
