#include "kit/PWSearchField.h"

#include "kit/KitIcons.h"
#include "kit/KitPainter.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <utility>

namespace penwick {

namespace {

// The clear accessory: the cross icon in a small round button.
class SearchClearButton final : public PWControl {
public:
    SearchClearButton(const KitIcon& icon, QWidget* parent) : PWControl(parent), m_icon(icon) {
        const int side = int(std::ceil(icon.size)) + 4;
        setFixedSize(side, side);
        setCursor(Qt::ArrowCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setOpacity(contentOpacity());
        const qreal size = m_icon.size;
        KitIcons::paintNamed(painter,
                             QRectF((width() - size) / 2, (height() - size) / 2, size, size),
                             m_icon.name, m_icon.color, m_icon.weight);
        painter.setOpacity(1);
        paintFocusRing(painter);
    }
    qreal focusRingRadius() const override { return width() / 2.0; }

private:
    KitIcon m_icon;
};

} // namespace

PWSearchField::PWSearchField(const QString& placeholder, const QString& accessibilityPrefix,
                             qreal height, bool showsKeyboardHint, const SearchFieldStyle& style,
                             QWidget* parent)
    : PWControl(parent), m_style(style), m_placeholder(placeholder), m_prefix(accessibilityPrefix),
      m_height(height), m_showsKeyboardHint(showsKeyboardHint) {
    setClickable(false);
    setAccessibleRole(QAccessible::Grouping);
    setAccessibleName(placeholder);
    setCursor(Qt::IBeamCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(std::lround(height)));

    m_lineEdit = new QLineEdit(this);
    m_lineEdit->setFrame(false);
    m_lineEdit->setFont(m_style.text.font());
    m_lineEdit->setObjectName(
        identifierFor(m_prefix, QStringLiteral("field"), QStringLiteral("_field")));
    m_lineEdit->setAccessibleName(placeholder);
    m_lineEdit->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette palette = m_lineEdit->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Window, Qt::transparent);
    palette.setColor(QPalette::Text, m_style.textColor);
    palette.setColor(QPalette::Disabled, QPalette::Text,
                     Tokens::withOpacity(m_style.textColor, Tokens::disabledOpacity));
    palette.setColor(QPalette::PlaceholderText, m_style.placeholderColor);
    m_lineEdit->setPalette(palette);
    m_lineEdit->setAutoFillBackground(false);
    m_lineEdit->installEventFilter(this);
    connect(m_lineEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        refresh();
        emit textChanged(text);
    });

    auto* clearButton = new SearchClearButton(m_style.clear, this);
    clearButton->setIdentifier(
        identifierFor(m_prefix, QStringLiteral("clear"), QStringLiteral("_button_clear")));
    clearButton->setAccessibleName(tr("Clear search"));
    connect(clearButton, &PWControl::activated, this, &PWSearchField::clear);
    m_clearButton = clearButton;

    refresh();
}

PWSearchField::~PWSearchField() {
    if (m_lineEdit)
        m_lineEdit->removeEventFilter(this);
}

const SearchFieldStyle& PWSearchField::defaultStyle() {
    static const SearchFieldStyle style;
    return style;
}

QString PWSearchField::identifierFor(const QString& prefix, const QString& dotted,
                                     const QString& plain) {
    if (prefix.contains(QLatin1Char('.')))
        return prefix + QLatin1Char('.') + dotted;
    return prefix + plain;
}

QString PWSearchField::text() const {
    return m_lineEdit->text();
}

void PWSearchField::setText(const QString& text) {
    if (m_lineEdit->text() != text)
        m_lineEdit->setText(text);
}

void PWSearchField::setExternalFocus(QProperty<bool>* focus) {
    m_externalNotifier = {};
    m_externalFocus = focus;
    if (m_externalFocus) {
        m_externalNotifier = m_externalFocus->addNotifier([this] { applyFocusFlag(); });
        applyFocusFlag();
    }
    refresh();
}

bool PWSearchField::isFocusFlagSet() const {
    return m_externalFocus ? m_externalFocus->value() : m_internalFocus;
}

void PWSearchField::setFocusFlag(bool focused) {
    if (m_externalFocus) {
        // The notifier brings the field in line.
        m_externalFocus->setValue(focused);
    } else {
        m_internalFocus = focused;
        applyFocusFlag();
    }
    refresh();
}

void PWSearchField::applyFocusFlag() {
    const bool wanted = isFocusFlagSet();
    if (wanted && !m_lineEdit->hasFocus())
        m_lineEdit->setFocus(Qt::OtherFocusReason);
    else if (!wanted && m_lineEdit->hasFocus())
        m_lineEdit->clearFocus();
    refresh();
}

bool PWSearchField::looksFocused() const {
    return isFocusFlagSet() || previewStates().testFlag(State::Focused);
}

bool PWSearchField::isPlaceholderShown() const {
    return m_lineEdit->text().isEmpty() && (m_placeholderWhileFocused || !looksFocused());
}

void PWSearchField::setPlaceholderWhileFocused(bool shown) {
    if (std::exchange(m_placeholderWhileFocused, shown) != shown)
        refresh();
}

PWSearchField::Accessory PWSearchField::accessory() const {
    if (!m_lineEdit->text().isEmpty())
        return Accessory::clearButton;
    if (m_showsKeyboardHint && !looksFocused())
        return Accessory::keyboardHint;
    return Accessory::none;
}

void PWSearchField::setPlaceholder(const QString& placeholder) {
    if (placeholder == m_placeholder)
        return;
    m_placeholder = placeholder;
    setAccessibleName(placeholder);
    m_lineEdit->setAccessibleName(placeholder);
    refresh();
}

void PWSearchField::refresh() {
    const QString shown = isPlaceholderShown() ? m_placeholder : QString();
    if (m_lineEdit->placeholderText() != shown)
        m_lineEdit->setPlaceholderText(shown);
    m_clearButton->setVisible(accessory() == Accessory::clearButton);
    layoutParts();
    update();
}

QRectF PWSearchField::badgeRect() const {
    const QFontMetricsF metrics(m_style.badgeText.font());
    // Command is Ctrl on this platform.
    const qreal width =
        2 * m_style.badgePaddingHorizontal + metrics.horizontalAdvance(tr("Ctrl+K"));
    return QRectF(this->width() - m_style.paddingHorizontal - width,
                  (height() - m_style.badgeHeight) / 2, width, m_style.badgeHeight);
}

void PWSearchField::layoutParts() {
    const qreal left = m_style.paddingHorizontal + m_style.magnifier.size + m_style.spacing;
    qreal right = width() - m_style.paddingHorizontal;
    switch (accessory()) {
    case Accessory::clearButton: {
        const QSize button = m_clearButton->size();
        const qreal x = right - button.width();
        m_clearButton->move(int(std::lround(x)), (height() - button.height()) / 2);
        right = x - m_style.spacing;
        break;
    }
    case Accessory::keyboardHint:
        right = badgeRect().left() - m_style.spacing;
        break;
    case Accessory::none:
        break;
    }
    const int lineHeight = std::min(height(), m_lineEdit->sizeHint().height());
    m_lineEdit->setGeometry(int(std::lround(left)), (height() - lineHeight) / 2,
                            std::max(0, int(std::lround(right - left))), lineHeight);
}

void PWSearchField::clear() {
    setText(QString());
    setFocusFlag(true);
}

QSize PWSearchField::sizeHint() const {
    return QSize(int(std::lround(m_style.paddingHorizontal * 2 + m_style.magnifier.size +
                                 m_style.spacing + 160)),
                 int(std::lround(m_height)));
}

QSize PWSearchField::minimumSizeHint() const {
    return QSize(int(std::lround(m_style.paddingHorizontal * 2 + m_style.magnifier.size)),
                 int(std::lround(m_height)));
}

void PWSearchField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF bounds(rect());
    KitPainter::fillRoundedRect(painter, bounds, m_style.cornerRadius, m_style.fill);
    KitPainter::strokeRoundedRectInside(painter, bounds, m_style.cornerRadius, m_style.border,
                                        Tokens::hairlineWidth);
    painter.setOpacity(isEnabled() ? 1.0 : Tokens::disabledOpacity);
    const qreal magnifier = m_style.magnifier.size;
    KitIcons::paintNamed(
        painter,
        QRectF(m_style.paddingHorizontal, (bounds.height() - magnifier) / 2, magnifier, magnifier),
        m_style.magnifier.name, m_style.magnifier.color, m_style.magnifier.weight);
    if (accessory() == Accessory::keyboardHint) {
        const QRectF badge = badgeRect();
        KitPainter::fillRoundedRect(painter, badge, m_style.badgeCornerRadius, m_style.badgeFill);
        KitPainter::strokeRoundedRectInside(painter, badge, m_style.badgeCornerRadius,
                                            m_style.badgeBorder, Tokens::hairlineWidth);
        painter.setFont(m_style.badgeText.font());
        painter.setPen(m_style.badgeTextColor);
        painter.drawText(badge, Qt::AlignCenter | Qt::TextSingleLine, tr("Ctrl+K"));
    }
}

void PWSearchField::resizeEvent(QResizeEvent* event) {
    PWControl::resizeEvent(event);
    layoutParts();
}

void PWSearchField::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && isEnabled()) {
        setFocusFlag(true);
        event->accept();
        return;
    }
    PWControl::mousePressEvent(event);
}

bool PWSearchField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_lineEdit) {
        if (event->type() == QEvent::FocusIn && !isFocusFlagSet())
            setFocusFlag(true);
        else if (event->type() == QEvent::FocusOut && isFocusFlagSet())
            setFocusFlag(false);
    }
    return PWControl::eventFilter(watched, event);
}

} // namespace penwick
