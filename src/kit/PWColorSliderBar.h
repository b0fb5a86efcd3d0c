#pragma once

#include "kit/KitStyles.h"
#include "kit/PWControl.h"

#include <QList>
#include <QProperty>
#include <QPropertyNotifier>

namespace penwick {

// Collection colours: a palette of seven stops from red to violet, the conversions between a
// position on it, a colour and a darker header colour, and the slider on which the user drags
// a round thumb along it.
//
// Colours travel as six upper-case hex digits, red first, without "#": the form collections
// store. Reading one is a scan of a single hex number: leading white space is skipped, an
// optional "0x" or "0X" accepted, and digits read up to the first other character; red is bits
// 16-23, green 8-15, blue 0-7. Text that does not start with a digit there reads as 0 (black), so
// "#FF3B30" is black here, unlike colorFromHex(), which trims the "#".
//
// The slider shows and writes the caller's fraction (0...1), which must outlive it: a press sets
// it at once from the pointer's place, a drag follows the pointer, pinned to the ends. The thumb
// takes no presses of its own.
class PWColorSliderBar final : public PWControl {
    Q_OBJECT
public:
    struct Stop {
        QColor color;
        QString hex;
        qreal position;
    };
    // The seven stops; positions as written (0.17, 0.33...), not sixths.
    static const QList<Stop>& palette();

    // The palette's colour at `fraction` (clamped to 0...1), each channel interpolated between
    // the two stops around it and truncated.
    static QString hex(qreal fraction);
    // The same colour without truncation, as an opaque sRGB colour.
    static QColor color(qreal fraction);
    // The first of the 201 positions 0, 0.005 ... 1 whose colour is nearest to `hex` (squared
    // RGB distance).
    static qreal fraction(QStringView hex);
    // `hex` with every channel multiplied by 1 − `amount`, limited to 0...255.
    static QString darkenedHex(QStringView hex, qreal amount);
    // The scan described above, as 0xRRGGBB.
    static quint32 readHex(QStringView hex);

    PWColorSliderBar(QProperty<qreal>& fraction, qreal barHeight, qreal thumbSize,
                     const ColorSliderStyle& style = defaultStyle(), QWidget* parent = nullptr);

    static const ColorSliderStyle& defaultStyle();

    // Where the thumb's left edge stands for the current fraction.
    qreal thumbX() const;
    // The fraction a press at `x` sets.
    qreal fractionAt(qreal x) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const ColorSliderStyle m_style;
    QProperty<qreal>& m_fraction;
    QPropertyNotifier m_notifier;
    qreal m_barHeight;
    qreal m_thumbSize;
    bool m_dragging = false;
};

} // namespace penwick
