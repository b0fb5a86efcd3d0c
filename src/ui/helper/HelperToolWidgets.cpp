#include "ui/helper/HelperToolWidgets.h"

#include "kit/KitIcons.h"
#include "palette/ThemeColors.h"
#include "ui/helper/HelperToolModels.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>

#include <cmath>

namespace penwick {

namespace {

QColor hex(const QString& text, qreal opacity = 1) {
    QColor color = colorFromHex(text);
    color.setAlphaF(opacity);
    return color;
}

QFont systemFont(qreal size, QFont::Weight weight) {
    QFont font;
    font.setPixelSize(int(std::lround(size)));
    font.setWeight(weight);
    return font;
}

// A soft shadow as a few widening translucent outlines under the card's shape.
void paintSoftShadow(QPainter& p, const QRectF& card, qreal radius, const QColor& shadow,
                     qreal shadowRadius, qreal dy) {
    const int steps = 4;
    for (int i = steps; i >= 1; --i) {
        QColor c = shadow;
        c.setAlphaF(shadow.alphaF() / steps);
        const qreal grow = shadowRadius * i / steps / 3;
        QPainterPath path;
        path.addRoundedRect(card.adjusted(-grow, -grow + dy, grow, grow + dy), radius + grow,
                            radius + grow);
        p.fillPath(path, c);
    }
}

} // namespace

void paintHelperIcon(QPainter& p, const QRectF& frame, const QString& name, const QColor& color) {
    if (!KitIcons::resource(name).isEmpty()) {
        KitIcons::paintNamed(p, frame, name, color);
        return;
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (name == QLatin1String("exclamationmark.triangle.fill")) {
        QPainterPath triangle;
        triangle.moveTo(frame.center().x(), frame.top() + frame.height() * 0.08);
        triangle.lineTo(frame.right() - frame.width() * 0.04,
                        frame.bottom() - frame.height() * 0.1);
        triangle.lineTo(frame.left() + frame.width() * 0.04, frame.bottom() - frame.height() * 0.1);
        triangle.closeSubpath();
        p.setPen(QPen(color, frame.width() * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(color);
        p.drawPath(triangle);
        p.setPen(QPen(Qt::white, frame.width() * 0.1, Qt::SolidLine, Qt::RoundCap));
        const qreal x = frame.center().x();
        p.drawLine(QPointF(x, frame.top() + frame.height() * 0.38),
                   QPointF(x, frame.top() + frame.height() * 0.62));
        p.drawPoint(QPointF(x, frame.top() + frame.height() * 0.76));
    } else if (name == QLatin1String("xmark.circle.fill")) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(frame);
        p.setPen(QPen(Qt::white, frame.width() * 0.12, Qt::SolidLine, Qt::RoundCap));
        const QRectF x = frame.adjusted(frame.width() * 0.32, frame.height() * 0.32,
                                        -frame.width() * 0.32, -frame.height() * 0.32);
        p.drawLine(x.topLeft(), x.bottomRight());
        p.drawLine(x.topRight(), x.bottomLeft());
    } else if (name == QLatin1String("text.cursor")) {
        p.setPen(QPen(color, 1.2, Qt::SolidLine, Qt::RoundCap));
        const qreal x = frame.center().x();
        p.drawLine(QPointF(x, frame.top() + 1), QPointF(x, frame.bottom() - 1));
        p.drawLine(QPointF(x - 2.5, frame.top() + 1), QPointF(x + 2.5, frame.top() + 1));
        p.drawLine(QPointF(x - 2.5, frame.bottom() - 1), QPointF(x + 2.5, frame.bottom() - 1));
    }
    p.restore();
}

QLabel* helperLabel(const QString& text, qreal size, QFont::Weight weight, const QString& hexColor,
                    QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(systemFont(size, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, hex(hexColor));
    label->setPalette(palette);
    return label;
}

// --- Wrapping text.

HelperWrappingText::HelperWrappingText(qreal size, const QString& hexColor, Qt::Alignment alignment,
                                       QWidget* parent)
    : QTextEdit(parent), m_alignment(alignment) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setContextMenuPolicy(Qt::NoContextMenu);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::ArrowCursor);
    setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    setFont(systemFont(size, QFont::Normal));
    QPalette colours = palette();
    colours.setColor(QPalette::Text, hex(hexColor));
    setPalette(colours);
    document()->setDocumentMargin(0);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    applyOptions();
}

void HelperWrappingText::applyOptions() {
    QTextOption option = document()->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setAlignment(m_alignment);
    document()->setDefaultTextOption(option);
}

void HelperWrappingText::setText(const QString& plain) {
    setPlainText(plain);
    applyOptions();
    setAccessibleName(plain);
    updateGeometry();
}

void HelperWrappingText::setRichText(const QString& html, const QString& plain) {
    setHtml(html);
    applyOptions();
    setAccessibleName(plain);
    updateGeometry();
}

int HelperWrappingText::heightForWidth(int width) const {
    QTextDocument* text = document();
    const qreal previous = text->textWidth();
    text->setTextWidth(std::max(1, width - 2 * frameWidth()));
    const int height = int(std::ceil(text->size().height())) + 2 * frameWidth();
    text->setTextWidth(previous);
    return height;
}

QSize HelperWrappingText::sizeHint() const {
    const int shown = std::max(width(), 100);
    return {shown, heightForWidth(shown)};
}

QSize HelperWrappingText::minimumSizeHint() const {
    return {40, heightForWidth(std::max(width(), 40))};
}

void HelperWrappingText::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    const int wanted = heightForWidth(width());
    if (height() != wanted)
        setFixedHeight(wanted);
}

// --- Announcement.

HelperAnnouncement::HelperAnnouncement(const QString& text, QWidget* parent) : PWControl(parent) {
    setClickable(false);
    setAccessibleRole(QAccessible::AlertMessage);
    setAccessibleName(text);
    setFixedSize(1, 1);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void HelperAnnouncement::showEvent(QShowEvent* event) {
    PWControl::showEvent(event);
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

// --- Icon.

HelperIconView::HelperIconView(const QString& name, const QColor& color, QSize size,
                               QWidget* parent)
    : PWControl(parent), m_name(name), m_color(color), m_size(size) {
    setClickable(false);
    setAccessibleRole(QAccessible::NoRole);
    setFixedSize(size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void HelperIconView::setColor(const QColor& color) {
    m_color = color;
    update();
}

void HelperIconView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintHelperIcon(p, QRectF(rect()), m_name, m_color);
}

// --- Back button.

HelperBackButton::HelperBackButton(const QString& identifier, QWidget* parent) : PWControl(parent) {
    setIdentifier(identifier);
    setAccessibleDescription(QStringLiteral("Returns to the HelperWick tools list"));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

QSize HelperBackButton::sizeHint() const {
    const QFontMetrics metrics(systemFont(12, QFont::Medium));
    return {6 + 11 + 4 + metrics.horizontalAdvance(QStringLiteral("Back")) + 6,
            4 + std::max(metrics.height(), 11) + 4};
}

void HelperBackButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(contentOpacity());
    const QColor grey = hex(QStringLiteral("6E6E73"));
    const qreal mid = height() / 2.0;
    KitIcons::paintNamed(p, QRectF(6, mid - 5.5, 11, 11), u"chevron.left", grey, QFont::Medium);
    p.setFont(systemFont(12, QFont::Medium));
    p.setPen(grey);
    p.drawText(QRectF(6 + 11 + 4, 0, width() - 21, height()), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Back"));
}

// --- Close button.

HelperCloseButton::HelperCloseButton(const QString& fillHex, QWidget* parent)
    : PWControl(parent), m_fill(hex(fillHex)) {
    setIdentifier(helperWickId(u"close"));
    setFixedSize(22, 22);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void HelperCloseButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(contentOpacity());
    p.setPen(Qt::NoPen);
    p.setBrush(m_fill);
    p.drawEllipse(QRectF(rect()));
    KitIcons::paintNamed(p, QRectF(6, 6, 10, 10), u"xmark", hex(QStringLiteral("6E6E73")),
                         QFont::DemiBold);
}

// --- Pill button.

HelperPillButton::HelperPillButton(const QString& title, qreal fontSize, int verticalPadding,
                                   int horizontalPadding, qreal radius, QWidget* parent)
    : PWControl(parent), m_title(title), m_fontSize(fontSize), m_vertical(verticalPadding),
      m_horizontal(horizontalPadding), m_radius(radius) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont HelperPillButton::font() const {
    return systemFont(m_fontSize, m_fontSize >= 13 ? QFont::DemiBold : QFont::Medium);
}

QSize HelperPillButton::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(m_title) + 2 * m_horizontal,
            metrics.height() + 2 * m_vertical};
}

void HelperPillButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Disabled draws the whole button at half opacity; the label stays the same.
    p.setOpacity(isEnabled() ? (hasState(State::Pressed) ? 0.85 : 1.0) : 0.5);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    p.fillPath(shape, hex(QStringLiteral("007AFF")));
    p.setFont(font());
    p.setPen(Qt::white);
    p.drawText(rect(), Qt::AlignCenter, m_title);
}

// --- Selected-text row.

ToolSelectedTextRow::ToolSelectedTextRow(QWidget* parent) : PWControl(parent) {
    setIdentifier(helperWickId(u"selected-text"));
    setClickable(false);
    setAccessibleRole(QAccessible::StaticText);
    setFixedHeight(28);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ToolSelectedTextRow::setText(const QString& text, const QString& prefix) {
    m_text = text;
    m_prefix = prefix;
    update();
}

QString ToolSelectedTextRow::accessibleText() const {
    if (!m_prefix.isEmpty())
        return m_prefix + QLatin1Char(' ') + m_text;
    return QStringLiteral("Selected text: ") + m_text;
}

void ToolSelectedTextRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), hex(QStringLiteral("007AFF"), 0.05));
    p.fillRect(QRectF(0, height() - 1, width(), 1), hex(QStringLiteral("F0F0F0")));
    qreal x = 16;
    paintHelperIcon(p, QRectF(x, height() / 2.0 - 5, 10, 10), QStringLiteral("text.cursor"),
                    hex(QStringLiteral("007AFF")));
    x += 10 + 6;
    if (!m_prefix.isEmpty()) {
        const QFont font = systemFont(11, QFont::Medium);
        p.setFont(font);
        p.setPen(hex(QStringLiteral("6E6E73")));
        const int w = QFontMetrics(font).horizontalAdvance(m_prefix);
        p.drawText(QRectF(x, 0, w, height()), Qt::AlignLeft | Qt::AlignVCenter, m_prefix);
        x += w + 6;
    }
    const QFont font = systemFont(11, QFont::Normal);
    p.setFont(font);
    p.setPen(hex(QStringLiteral("1A1A1A")));
    // One line: line breaks read as spaces, the end cut with an ellipsis.
    QString line = m_text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const qreal room = width() - 16 - x;
    p.drawText(QRectF(x, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(font).elidedText(line, Qt::ElideRight, int(room)));
}

// --- Tool card.

HelperToolCard::HelperToolCard(HelperWickToolType tool, QWidget* parent)
    : PWControl(parent), m_tool(tool) {
    const ToolCardInfo info = toolCardInfo(tool);
    setIdentifier(toolCardIdentifier(tool));
    setAccessibleName(info.title);
    setAccessibleDescription(info.accessibilityHint);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(100);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMouseTracking(true);
}

QString HelperToolCard::accessibleText() const {
    return toolCardInfo(m_tool).title;
}

void HelperToolCard::setLook(bool selected, bool enabled) {
    if (m_enabled != enabled) {
        m_enabled = enabled;
        setAccessibleRole(enabled ? QAccessible::Button : QAccessible::StaticText);
    }
    setSelected(selected);
    m_selected = selected;
    update();
}

void HelperToolCard::onActivated() {
    if (m_enabled && onActivate)
        onActivate();
}

bool HelperToolCard::event(QEvent* event) {
    if (event->type() == QEvent::Enter && onHover)
        onHover(true);
    else if (event->type() == QEvent::Leave && onHover)
        onHover(false);
    return PWControl::event(event);
}

void HelperToolCard::paintEvent(QPaintEvent*) {
    const ToolCardInfo info = toolCardInfo(m_tool);
    const ToolCardLook look = toolCardLook(m_selected, m_enabled);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(look.opacity);
    const QRectF card = QRectF(rect()).adjusted(2, 2, -2, -3);
    paintSoftShadow(p, card, 10, look.shadow, look.shadowRadius, 1);
    QPainterPath shape;
    shape.addRoundedRect(card, 10, 10);
    p.fillPath(shape, Qt::white);
    p.fillPath(shape, look.background);
    const qreal inset = look.borderWidth / 2;
    QPainterPath outline;
    outline.addRoundedRect(card.adjusted(inset, inset, -inset, -inset), 10 - inset, 10 - inset);
    p.setPen(QPen(look.border, look.borderWidth));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);

    // Icon tile, title and badge, centred, 8 apart.
    const QFont titleFont = systemFont(12, QFont::DemiBold);
    const QFont badgeFont = systemFont(9, info.isStatusBadge ? QFont::DemiBold : QFont::Medium);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics badgeMetrics(badgeFont);
    const qreal badgeHeight = badgeMetrics.height() + 4;
    const qreal total = 36 + 8 + titleMetrics.height() + 8 + badgeHeight;
    qreal y = card.center().y() - total / 2;
    const qreal cx = card.center().x();
    const QRectF tile(cx - 18, y, 36, 36);
    QPainterPath tileShape;
    tileShape.addRoundedRect(tile, 8, 8);
    p.fillPath(tileShape, hex(info.tileHex, info.tileOpacity));
    paintHelperIcon(p, QRectF(cx - 9, y + 9, 18, 18), info.iconAsset, hex(info.iconHex));
    y += 36 + 8;
    p.setFont(titleFont);
    p.setPen(hex(QStringLiteral("1A1A1A")));
    p.drawText(QRectF(card.left() + 4, y, card.width() - 8, titleMetrics.height()), Qt::AlignCenter,
               info.title);
    y += titleMetrics.height() + 8;
    const qreal badgeWidth = badgeMetrics.horizontalAdvance(info.badge) + 12;
    const QRectF badge(cx - badgeWidth / 2, y, badgeWidth, badgeHeight);
    QPainterPath badgeShape;
    badgeShape.addRoundedRect(badge, 4, 4);
    p.fillPath(badgeShape, hex(QStringLiteral("F0F0F0")));
    if (!info.isStatusBadge) {
        p.setPen(QPen(hex(QStringLiteral("D1D1D6")), 0.5));
        p.drawPath(badgeShape);
    }
    p.setFont(badgeFont);
    p.setPen(hex(info.isStatusBadge ? QStringLiteral("6E6E73") : QStringLiteral("5C4B1F")));
    p.drawText(badge, Qt::AlignCenter, info.badge);
}

} // namespace penwick
