#include "ui/account/AccountWidgets.h"

#include "foundation/PrivateFile.h"
#include "kit/DesignTokens.h"
#include "kit/KeyboardFocus.h"
#include "kit/KitIcons.h"
#include "kit/PWWindowDragArea.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFile>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

namespace penwick::account {

namespace {
QString css(const QColor& color) {
    return color.name(color.alpha() < 255 ? QColor::HexArgb : QColor::HexRgb);
}

QString cssColor(const QColor& color) {
    if (color.alpha() == 255) {
        return color.name();
    }
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF());
}

// Characters standing in for symbols the kit has no drawing of.
QString fallbackCharacter(const QString& symbol) {
    struct Entry {
        const char* prefix;
        const char16_t* text;
    };
    static const Entry table[] = {
        {"envelope", u"\u2709"},
        {"checkmark", u"\u2713"},
        {"xmark", u"\u2715"},
        {"exclamationmark", u"!"},
        {"building", u"\u25A6"},
        {"key", u"\u26B7"},
        {"globe", u"\u25CE"},
        {"timer", u"\u25F7"},
        {"info", u"i"},
        {"lock", u"!"},
        {"person", u"\u263A"},
        {"clock", u"\u25F7"},
        {"arrow.left", u"\u2190"},
        {"arrow.right", u"\u2192"},
        {"chevron.right", u"\u203A"},
        {"chevron.left", u"\u2039"},
        {"wifi", u"\u26A0"},
    };
    for (const Entry& entry : table) {
        if (symbol.startsWith(QLatin1String(entry.prefix))) {
            return QString::fromUtf16(entry.text);
        }
    }
    return QString();
}
} // namespace

QColor hex(const char* rrggbb) {
    return QColor(QLatin1Char('#') + QLatin1String(rrggbb));
}

QFont accountFont(qreal pixelSize, QFont::Weight weight) {
    return Tokens::font(pixelSize, weight);
}

AuthBackdrop::AuthBackdrop(QWidget* parent)
    : QWidget(parent), m_dragArea(new PWWindowDragArea(this)) {
    m_dragArea->lower();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    layout->addStretch(1);
}

void AuthBackdrop::setCard(QWidget* card) {
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->insertWidget(1, card, 0, Qt::AlignHCenter);
}

void AuthBackdrop::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomLeft());
    gradient.setColorAt(0, hex("F2EDE7"));
    gradient.setColorAt(1, hex("EBE5DF"));
    painter.fillRect(rect(), gradient);
}

void AuthBackdrop::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_dragArea->setGeometry(rect());
}

namespace {
// The card's shadow: 8 % black, blurred over 24 px, 4 px below the card.
constexpr qreal kShadowBlur = 24;
constexpr qreal kShadowDrop = 4;
const QColor kShadowColor(0, 0, 0, int(255 * 0.08));

// The shadow alone, as the drop-shadow effect draws it under a rounded card of `size`, over the
// card's rectangle grown by Card::kShadowMargins. The effect's own blur makes it, with the shadow
// dropped below the card by as much again, so that the picture's lower part holds it alone.
QImage renderCardShadow(QSize size, qreal radius, qreal pixelRatio) {
    const QMargins margins = Card::kShadowMargins;
    const QRect area = QRect(QPoint(0, 0), size).marginsAdded(margins);
    const int apart = area.height();
    QGraphicsScene scene;
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
    QGraphicsPathItem* card = scene.addPath(path, Qt::NoPen, Qt::white);
    auto* effect = new QGraphicsDropShadowEffect;
    effect->setColor(kShadowColor);
    effect->setBlurRadius(kShadowBlur);
    effect->setOffset(0, kShadowDrop + apart);
    card->setGraphicsEffect(effect);

    // The effect blurs only what falls on the picture: the card is drawn in its upper part.
    const QRect both = area.adjusted(0, 0, 0, apart);
    QImage image((QSizeF(both.size()) * pixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        scene.render(&painter, QRectF(QPointF(0, 0), QSizeF(both.size())), QRectF(both));
    }
    QImage shadow = image.copy(
        QRect(QPoint(0, qRound(apart * pixelRatio)), (QSizeF(area.size()) * pixelRatio).toSize()));
    shadow.setDevicePixelRatio(pixelRatio);
    return shadow;
}

// Where the last shadow rendered is kept between starts; none keeps nothing.
QString& shadowFile() {
    static QString file;
    return file;
}

// What a kept shadow was rendered for, ahead of its pixels: one drawn for another card, pixel
// ratio or Qt (whose blur made it) is not that one.
QByteArray shadowHeader(QSize card, qreal radius, qreal pixelRatio, QSize pixels) {
    return QStringLiteral("penwick card shadow 1; Qt %1; card %2x%3 radius %4; ratio %5; "
                          "blur %6 drop %7 colour %8; image %9x%10\n")
        .arg(QLatin1String(qVersion()))
        .arg(card.width())
        .arg(card.height())
        .arg(radius)
        .arg(pixelRatio)
        .arg(kShadowBlur)
        .arg(kShadowDrop)
        .arg(kShadowColor.name(QColor::HexArgb))
        .arg(pixels.width())
        .arg(pixels.height())
        .toLatin1();
}

QSize shadowPixels(QSize card, qreal pixelRatio) {
    const QRect area = QRect(QPoint(0, 0), card).marginsAdded(Card::kShadowMargins);
    return (QSizeF(area.size()) * pixelRatio).toSize();
}

// The kept shadow if it is the one for this card; null otherwise (none kept, another card's, a
// damaged or cut-short file).
QImage keptShadow(const QString& file, QSize card, qreal radius, qreal pixelRatio) {
    QFile kept(file);
    if (file.isEmpty() || !kept.open(QIODevice::ReadOnly))
        return {};
    const QSize pixels = shadowPixels(card, pixelRatio);
    const QByteArray header = shadowHeader(card, radius, pixelRatio, pixels);
    if (kept.read(header.size()) != header)
        return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull() || kept.size() != header.size() + image.sizeInBytes() ||
        kept.read(reinterpret_cast<char*>(image.bits()), image.sizeInBytes()) !=
            image.sizeInBytes())
        return {};
    image.setDevicePixelRatio(pixelRatio);
    return image;
}

// Keeps `shadow` in `file` for the next start, on a worker: like every file of Penwick's, the
// user's alone.
void keepShadow(const QString& file, QSize card, qreal radius, const QImage& shadow) {
    if (file.isEmpty())
        return;
    QThreadPool::globalInstance()->start([file, card, radius, shadow] {
        const QByteArray header =
            shadowHeader(card, radius, shadow.devicePixelRatio(), shadow.size());
        writePrivateFile(file, {header, QByteArrayView(shadow.constBits(), shadow.sizeInBytes())});
    });
}

// The shadow for a card of `size`: the one kept from an earlier start when it was drawn for the
// same card, else rendered (its blur takes milliseconds) and kept for the next.
QImage cardShadow(QSize size, qreal radius, qreal pixelRatio) {
    const QString& file = shadowFile();
    QImage shadow = keptShadow(file, size, radius, pixelRatio);
    if (!shadow.isNull())
        return shadow;
    shadow = renderCardShadow(size, radius, pixelRatio);
    if (shadow.format() == QImage::Format_ARGB32_Premultiplied &&
        shadow.size() == shadowPixels(size, pixelRatio))
        keepShadow(file, size, radius, shadow);
    return shadow;
}

// Draws the picture of the shadow for its card's current size, made anew only when that changes.
class CardShadow final : public QWidget {
public:
    explicit CardShadow(qreal radius) : m_radius(radius) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const QSize card = size().shrunkBy(Card::kShadowMargins);
        const qreal ratio = devicePixelRatioF();
        if (m_image.isNull() || m_card != card || m_image.devicePixelRatio() != ratio) {
            m_image = cardShadow(card, m_radius, ratio);
            m_card = card;
        }
        QPainter(this).drawImage(QPointF(0, 0), m_image);
    }

private:
    qreal m_radius;
    QSize m_card;
    QImage m_image;
};
} // namespace

const QMargins Card::kShadowMargins{int(kShadowBlur), int(kShadowBlur - kShadowDrop),
                                    int(kShadowBlur), int(kShadowBlur + kShadowDrop)};

void Card::keepShadowsIn(const QString& file) {
    shadowFile() = file;
}

Card::Card(int contentWidth, int padding, qreal radius, int spacing, QWidget* parent)
    : QWidget(parent), m_radius(radius), m_layout(new QVBoxLayout(this)),
      m_shadow(new CardShadow(radius)) {
    m_layout->setSpacing(spacing);
    setPadding(padding, padding, padding, padding);
    setFixedWidth(contentWidth + 2 * padding);
    placeShadow();
}

Card::~Card() {
    delete m_shadow;
}

bool Card::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::ZOrderChange:
        placeShadow();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

// The shadow stays a sibling just beneath the card, over the card's rectangle grown by its
// margins, shown while the card is.
void Card::placeShadow() {
    if (!m_shadow)
        return;
    QWidget* parent = parentWidget();
    if (m_shadow->parentWidget() != parent)
        m_shadow->setParent(parent);
    if (!parent)
        return;
    m_shadow->setGeometry(geometry().marginsAdded(kShadowMargins));
    m_shadow->stackUnder(this);
    // A card not yet shown is hidden too, but shows with its parent: only one hidden on purpose
    // hides its shadow.
    m_shadow->setVisible(!(testAttribute(Qt::WA_WState_ExplicitShowHide) && isHidden()));
}

void Card::setPadding(int left, int top, int right, int bottom) {
    m_layout->setContentsMargins(left, top, right, bottom);
}

QSize Card::sizeHint() const {
    QSize size = QWidget::sizeHint();
    if (m_layout->hasHeightForWidth()) {
        size.setHeight(std::max(size.height(), m_layout->totalHeightForWidth(minimumWidth())));
    }
    return size;
}

QSize Card::minimumSizeHint() const {
    QSize size = QWidget::minimumSizeHint();
    if (m_layout->hasHeightForWidth()) {
        size.setHeight(std::max(size.height(), m_layout->totalHeightForWidth(minimumWidth())));
    }
    return size;
}

void Card::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.fillPath(path, Qt::white);
}

SymbolView::SymbolView(QString symbol, qreal size, QColor color, QWidget* parent)
    : QWidget(parent), m_symbol(std::move(symbol)), m_size(size), m_color(std::move(color)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
}

void SymbolView::setBacking(Backing backing, QColor fill, int side, qreal radius) {
    m_backing = backing;
    m_fill = fill;
    m_fillBottom = fill;
    m_side = side;
    m_radius = radius;
    setFixedSize(sizeHint());
    update();
}

void SymbolView::setBackingGradient(QColor top, QColor bottom) {
    m_fill = std::move(top);
    m_fillBottom = std::move(bottom);
    update();
}

void SymbolView::setColor(QColor color) {
    m_color = std::move(color);
    update();
}

QSize SymbolView::sizeHint() const {
    const int glyph = int(std::ceil(m_size * 1.2));
    const int side = std::max(glyph, m_side);
    return {side, side};
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    if (m_backing != Backing::none) {
        QLinearGradient gradient(area.topLeft(), area.bottomLeft());
        gradient.setColorAt(0, m_fill);
        gradient.setColorAt(1, m_fillBottom);
        QPainterPath path;
        if (m_backing == Backing::circle) {
            path.addEllipse(area);
        } else {
            path.addRoundedRect(area, m_radius, m_radius);
        }
        painter.fillPath(path, gradient);
    }
    const QRectF glyph(area.center() - QPointF(m_size / 2, m_size / 2), QSizeF(m_size, m_size));
    if (!KitIcons::symbolResource(m_symbol).isEmpty()) {
        KitIcons::paintNamed(painter, glyph, m_symbol, m_color, QFont::Medium);
        return;
    }
    painter.setPen(m_color);
    painter.setFont(accountFont(m_size, QFont::Medium));
    painter.drawText(area, Qt::AlignCenter, fallbackCharacter(m_symbol));
}

BusyIndicator::BusyIndicator(int side, QColor color, QWidget* parent)
    : QWidget(parent), m_side(side), m_color(std::move(color)), m_timer(new QTimer(this)) {
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
    setAccessibleName(QStringLiteral("In progress"));
}

void BusyIndicator::setColor(QColor color) {
    m_color = std::move(color);
    update();
}

QSize BusyIndicator::sizeHint() const {
    return {m_side, m_side};
}

void BusyIndicator::showEvent(QShowEvent*) {
    m_timer->start();
}

void BusyIndicator::hideEvent(QHideEvent*) {
    m_timer->stop();
}

void BusyIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal width = std::max(1.5, m_side / 9.0);
    const QRectF arc = QRectF(rect()).adjusted(width, width, -width, -width);
    QColor faint = m_color;
    faint.setAlphaF(0.2);
    painter.setPen(QPen(faint, width));
    painter.drawEllipse(arc);
    painter.setPen(QPen(m_color, width, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(arc, -m_angle * 16, 100 * 16);
}

namespace {
constexpr int kRowPaddingX = 12;
constexpr int kRowPaddingY = 10;
constexpr int kRowSymbol = 16;
constexpr int kRowSpacing = 8;
} // namespace

MessageRow::MessageRow(QString symbol, QColor color, QColor fill, qreal radius, QWidget* parent)
    : QWidget(parent), m_color(color), m_fill(std::move(fill)), m_radius(radius),
      m_symbol(new SymbolView(std::move(symbol), kRowSymbol, color, this)) {
    setFont(accountFont(12, QFont::Medium));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    hide();
}

void MessageRow::setMessage(const std::optional<QString>& message,
                            const QString& accessiblePrefix) {
    if (!message) {
        hide();
        return;
    }
    m_message = *message;
    setAccessibleName(accessiblePrefix + *message);
    updateGeometry();
    update();
    show();
}

QString MessageRow::text() const {
    return isHidden() ? QString() : m_message;
}

QRect MessageRow::textRect(int width) const {
    const int left = kRowPaddingX + m_symbol->width() + kRowSpacing;
    const int textWidth = std::max(1, width - left - kRowPaddingX);
    const QRect bounds =
        fontMetrics().boundingRect(QRect(0, 0, textWidth, 100000), Qt::TextWordWrap, m_message);
    return QRect(left, kRowPaddingY, textWidth, std::max(bounds.height(), m_symbol->height()));
}

int MessageRow::heightForWidth(int width) const {
    return textRect(width).height() + 2 * kRowPaddingY;
}

QSize MessageRow::sizeHint() const {
    const int width = this->width() > 0 ? this->width() : 320;
    return {width, heightForWidth(width)};
}

QSize MessageRow::minimumSizeHint() const {
    return {kRowPaddingX * 2 + m_symbol->width() + kRowSpacing + 40, heightForWidth(width())};
}

void MessageRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Layouts that place the row by its size hint alone still give it the height of its lines.
    const int needed = heightForWidth(width());
    if (minimumHeight() != needed) {
        setMinimumHeight(needed);
    }
    const QRect text = textRect(width());
    m_symbol->move(kRowPaddingX, text.top() + (fontMetrics().height() - m_symbol->height()) / 2);
}

void MessageRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.fillPath(path, m_fill);
    painter.setPen(m_color);
    painter.setFont(font());
    painter.drawText(textRect(width()), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, m_message);
}

QLabel* makeLabel(const QString& text, qreal pixelSize, QFont::Weight weight, const QColor& color,
                  QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(accountFont(pixelSize, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    // Inside a button a label would otherwise take the button's text colour.
    label->setForegroundRole(QPalette::WindowText);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QLabel* makeParagraph(const QString& text, qreal pixelSize, const QColor& color, int width,
                      QWidget* parent) {
    QLabel* label = makeLabel(text, pixelSize, QFont::Normal, color, parent);
    label->setWordWrap(true);
    if (width > 0) {
        label->setFixedWidth(width);
        // Its lines at that width, so no layout squeezes the paragraph.
        label->setMinimumHeight(label->heightForWidth(width));
    }
    return label;
}

void styleButton(QAbstractButton* button, const ButtonLook& look) {
    KeyboardFocus::setFocusRingRadius(*button, look.radius);
    button->setFont(accountFont(look.fontSize, look.weight));
    button->setFixedHeight(look.height);
    button->setCursor(Qt::PointingHandCursor);
    const QColor disabledText = look.disabledText.isValid() ? look.disabledText : look.text;
    const QColor disabledFill = look.disabledFill.isValid() ? look.disabledFill : look.fill;
    button->setStyleSheet(
        QStringLiteral("QAbstractButton{background:%1;color:%2;border:1px solid %3;"
                       "border-radius:%4px;padding:0 %7px;}"
                       "QAbstractButton:pressed{background:%1;color:%2;}"
                       "QAbstractButton:disabled{background:%5;color:%6;}"
                       "QAbstractButton:focus{outline:none;}")
            .arg(cssColor(look.fill), cssColor(look.text), cssColor(look.border))
            .arg(look.radius)
            .arg(cssColor(disabledFill), cssColor(disabledText))
            .arg(look.horizontalPadding));
}

void styleLinkButton(QAbstractButton* button, const QColor& color, qreal pixelSize,
                     QFont::Weight weight) {
    button->setFont(accountFont(pixelSize, weight));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QAbstractButton{background:transparent;border:none;"
                                         "color:%1;padding:2px;}"
                                         "QAbstractButton:disabled{color:%2;}")
                              .arg(css(color), cssColor(Tokens::withOpacity(color, 0.4))));
}

void styleField(QLineEdit* field, const QColor& fill, const QColor& border, qreal radius,
                int height, qreal pixelSize) {
    field->setFont(accountFont(pixelSize));
    field->setFixedHeight(height);
    field->setStyleSheet(QStringLiteral("QLineEdit{background:%1;border:1px solid %2;"
                                        "border-radius:%3px;padding:0 12px;color:#1D1D1F;}")
                             .arg(css(fill), css(border))
                             .arg(radius));
}

} // namespace penwick::account
