#include "kit/PWColorSliderBar.h"

#include "kit/KitPainter.h"
#include "palette/ThemeColors.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <limits>

namespace penwick {

namespace {

struct Channels {
    int red;
    int green;
    int blue;
};

Channels channelsOf(quint32 rgb) {
    return {int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF)};
}

QString write(int red, int green, int blue) {
    return QString::asprintf("%02X%02X%02X", red, green, blue);
}

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// The pair of stops holding `f` (the first whose range does) and the share of the way from the
// lower to the upper; nothing for a fraction no pair holds (not a number).
struct Span {
    int lower;
    qreal t;
};

std::optional<Span> spanFor(qreal fraction) {
    const qreal f = fraction < 0 ? 0 : (fraction > 1 ? 1 : fraction);
    const auto& stops = PWColorSliderBar::palette();
    for (int i = 0; i + 1 < stops.size(); ++i) {
        const qreal lo = stops.at(i).position;
        const qreal hi = stops.at(i + 1).position;
        if (lo <= f && f <= hi)
            return Span{i, (f - lo) / (hi - lo)};
    }
    return std::nullopt;
}

} // namespace

const QList<PWColorSliderBar::Stop>& PWColorSliderBar::palette() {
    static const QList<Stop> stops = [] {
        const std::pair<const char16_t*, qreal> table[] = {
            {u"FF3B30", 0},    {u"FF9500", 0.17}, {u"FFCC00", 0.33}, {u"34C759", 0.5},
            {u"5AC8FA", 0.67}, {u"007AFF", 0.83}, {u"AF52DE", 1},
        };
        QList<Stop> out;
        for (const auto& [hex, position] : table) {
            const QString text = QString::fromUtf16(hex);
            out.append({colorFromHex(text), text, position});
        }
        return out;
    }();
    return stops;
}

quint32 PWColorSliderBar::readHex(QStringView hex) {
    qsizetype i = 0;
    while (i < hex.size() && hex.at(i).isSpace())
        ++i;
    if (i + 1 < hex.size() && hex.at(i) == u'0' &&
        (hex.at(i + 1) == u'x' || hex.at(i + 1) == u'X') && i + 2 < hex.size() &&
        hexDigit(hex.at(i + 2)) >= 0)
        i += 2;
    quint64 value = 0;
    for (; i < hex.size(); ++i) {
        const int digit = hexDigit(hex.at(i));
        if (digit < 0)
            break;
        // A number too long for 64 bits stays at the largest one, as a scanner reports it.
        if (value > (std::numeric_limits<quint64>::max() >> 4)) {
            value = std::numeric_limits<quint64>::max();
            continue;
        }
        value = (value << 4) | quint64(digit);
    }
    return quint32(value & 0xFFFFFF);
}

QString PWColorSliderBar::hex(qreal fraction) {
    const std::optional<Span> span = spanFor(fraction);
    const auto& stops = palette();
    if (!span)
        return stops.last().hex;
    const Channels a = channelsOf(readHex(stops.at(span->lower).hex));
    const Channels b = channelsOf(readHex(stops.at(span->lower + 1).hex));
    auto mix = [t = span->t](int lo, int hi) { return int(qreal(lo) + t * qreal(hi - lo)); };
    return write(mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue));
}

QColor PWColorSliderBar::color(qreal fraction) {
    const std::optional<Span> span = spanFor(fraction);
    const auto& stops = palette();
    if (!span)
        return stops.last().color;
    const QColor a = stops.at(span->lower).color.toRgb();
    const QColor b = stops.at(span->lower + 1).color.toRgb();
    const qreal t = span->t;
    auto mix = [t](float lo, float hi) { return float(lo + t * (hi - lo)); };
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()),
                            mix(a.blueF(), b.blueF()), 1.0f);
}

qreal PWColorSliderBar::fraction(QStringView hex) {
    const Channels target = channelsOf(readHex(hex));
    qreal best = 0.5;
    double bestDistance = std::numeric_limits<double>::max();
    for (int i = 0; i <= 200; ++i) {
        const qreal f = qreal(i) / 200;
        const Channels c = channelsOf(readHex(PWColorSliderBar::hex(f)));
        const double dr = double(c.red - target.red);
        const double dg = double(c.green - target.green);
        const double db = double(c.blue - target.blue);
        const double distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            best = f;
            bestDistance = distance;
        }
    }
    return best;
}

QString PWColorSliderBar::darkenedHex(QStringView hex, qreal amount) {
    const Channels c = channelsOf(readHex(hex));
    const qreal k = 1 - amount;
    // A negative amount brightens; a channel stops at 255 so the result stays six digits.
    auto scale = [k](int channel) {
        const qreal v = k * qreal(channel);
        if (!(v > 0))
            return 0;
        return v >= 255 ? 255 : int(v);
    };
    return write(scale(c.red), scale(c.green), scale(c.blue));
}

PWColorSliderBar::PWColorSliderBar(QProperty<qreal>& fraction, qreal barHeight, qreal thumbSize,
                                   const ColorSliderStyle& style, QWidget* parent)
    : PWControl(parent), m_style(style), m_fraction(fraction), m_barHeight(barHeight),
      m_thumbSize(thumbSize) {
    // Not a button: the press is the slider's own, and it does not activate.
    setClickable(false);
    setAccessibleRole(QAccessible::Slider);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(std::ceil(std::max(barHeight, thumbSize))));
    m_notifier = m_fraction.addNotifier([this] { update(); });
}

const ColorSliderStyle& PWColorSliderBar::defaultStyle() {
    static const ColorSliderStyle style;
    return style;
}

QSize PWColorSliderBar::sizeHint() const {
    return QSize(200, int(std::ceil(std::max(m_barHeight, m_thumbSize))));
}

QSize PWColorSliderBar::minimumSizeHint() const {
    return QSize(0, sizeHint().height());
}

qreal PWColorSliderBar::thumbX() const {
    const qreal travel = width() - m_thumbSize;
    if (!(travel > 0))
        return 0;
    return std::clamp(m_fraction.value() * travel, 0.0, travel);
}

qreal PWColorSliderBar::fractionAt(qreal x) const {
    const qreal w = width();
    if (!(w > 0))
        return 0;
    return std::clamp(x, 0.0, w) / w;
}

void PWColorSliderBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        PWControl::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    m_fraction = fractionAt(event->position().x());
    event->accept();
}

void PWColorSliderBar::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging) {
        PWControl::mouseMoveEvent(event);
        return;
    }
    m_fraction = fractionAt(event->position().x());
    event->accept();
}

void PWColorSliderBar::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_dragging || event->button() != Qt::LeftButton) {
        PWControl::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    event->accept();
}

void PWColorSliderBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(contentOpacity());
    const qreal w = width();
    const qreal h = height();
    // The gradient spaces the stops evenly, not at their positions.
    const QRectF bar(0, (h - m_barHeight) / 2, w, m_barHeight);
    QLinearGradient gradient(bar.topLeft(), bar.topRight());
    const auto& stops = palette();
    for (int i = 0; i < stops.size(); ++i)
        gradient.setColorAt(qreal(i) / (stops.size() - 1), stops.at(i).color);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawPath(KitPainter::roundedRect(bar, m_barHeight / 2));

    const QRectF thumb(thumbX(), (h - m_thumbSize) / 2, m_thumbSize, m_thumbSize);
    QPainterPath circle;
    circle.addEllipse(thumb);
    KitPainter::paintShadow(painter, circle, m_style.thumbShadow.color, m_style.thumbShadow.blur,
                            m_style.thumbShadow.offset);
    painter.setBrush(color(m_fraction.value()));
    painter.setPen(QPen(m_style.thumbBorder, m_style.thumbBorderWidth));
    painter.drawEllipse(thumb);
}

} // namespace penwick
