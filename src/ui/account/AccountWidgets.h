#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QMargins>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QHBoxLayout;
class QLineEdit;
class QTimer;
class QVBoxLayout;

// The pieces the account screens are built from: the light background with its window drag
// area, the white card, symbols, the busy indicator and the message rows. The screens draw in
// the light scheme whatever the desktop's appearance, so every colour here is fixed.
//
// Buttons and fields are plain Qt widgets painted in these colours until the kit's own buttons
// and fields take their place.

namespace penwick::account {

QColor hex(const char* rrggbb);
QFont accountFont(qreal pixelSize, QFont::Weight weight = QFont::Normal);

// The top-to-bottom gradient of the screens before the main window (F2EDE7 to EBE5DF), with a
// window drag area behind everything laid on it. Its layout centres what it holds.
class AuthBackdrop final : public QWidget {
    Q_OBJECT
public:
    explicit AuthBackdrop(QWidget* parent = nullptr);
    // Puts `card` in the middle.
    void setCard(QWidget* card);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_dragArea;
};

// A white card with rounded corners and a soft shadow; its vertical layout holds the content.
// The shadow is a picture drawn once for the card's size by a widget just beneath it (a drop-
// shadow effect on the card would draw the card, and the screen under it, again at each repaint).
class Card final : public QWidget {
    Q_OBJECT
public:
    // How far the shadow reaches beyond the card on each side.
    static const QMargins kShadowMargins;

    // Keeps the last shadow rendered in `file` from then on, and draws a later one for the same
    // card from there: its blur would hold up the first screen of each start. Main thread, before
    // the first card is drawn; empty keeps none (as before the call).
    static void keepShadowsIn(const QString& file);

    Card(int contentWidth, int padding, qreal radius, int spacing, QWidget* parent = nullptr);
    ~Card() override;
    QVBoxLayout* content() const { return m_layout; }
    // The widget drawing the shadow: a sibling just beneath the card once it has a parent.
    QWidget* shadow() const { return m_shadow; }
    void setPadding(int left, int top, int right, int bottom);
    // Tall enough for wrapped lines at the card's fixed width, also where a layout only asks
    // for the size hint (a card centred by alignment).
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void placeShadow();

    qreal m_radius;
    QVBoxLayout* m_layout;
    QPointer<QWidget> m_shadow;
};

// A symbol by its system name, drawn with the kit's icon where it has one and as a close
// character otherwise, optionally on a filled circle or rounded square.
class SymbolView final : public QWidget {
    Q_OBJECT
public:
    enum class Backing { none, circle, roundedSquare };
    SymbolView(QString symbol, qreal size, QColor color, QWidget* parent = nullptr);
    void setBacking(Backing backing, QColor fill, int side, qreal radius = 0);
    void setBackingGradient(QColor top, QColor bottom);
    void setColor(QColor color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    qreal m_size;
    QColor m_color;
    Backing m_backing = Backing::none;
    QColor m_fill;
    QColor m_fillBottom;
    int m_side = 0;
    qreal m_radius = 0;
};

// An indeterminate progress indicator.
class BusyIndicator final : public QWidget {
    Q_OBJECT
public:
    BusyIndicator(int side, QColor color, QWidget* parent = nullptr);
    void setColor(QColor color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_side;
    QColor m_color;
    int m_angle = 0;
    QTimer* m_timer;
};

// A row of a symbol and a message on a tinted rounded fill: error, success and notice rows. The
// message wraps within the row, which is as tall as its lines.
class MessageRow final : public QWidget {
    Q_OBJECT
public:
    MessageRow(QString symbol, QColor color, QColor fill, qreal radius, QWidget* parent = nullptr);
    // Shows the row with `message`, or hides it for nothing; the accessible name is the prefix
    // ("Error: ") and the message.
    void setMessage(const std::optional<QString>& message, const QString& accessiblePrefix = {});
    // The message while the row is shown, else empty.
    QString text() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect textRect(int width) const;

    QColor m_color;
    QColor m_fill;
    qreal m_radius;
    QString m_message;
    SymbolView* m_symbol;
};

QLabel* makeLabel(const QString& text, qreal pixelSize, QFont::Weight weight, const QColor& color,
                  QWidget* parent = nullptr);
// A label of centred lines that wraps within `width` (none: the column's width).
QLabel* makeParagraph(const QString& text, qreal pixelSize, const QColor& color, int width,
                      QWidget* parent = nullptr);

struct ButtonLook {
    QColor fill = Qt::transparent;
    QColor text = Qt::black;
    QColor border = Qt::transparent;
    qreal radius = 10;
    int height = 42;
    qreal fontSize = 14;
    QFont::Weight weight = QFont::DemiBold;
    QColor disabledText = QColor();
    QColor disabledFill = QColor();
    int horizontalPadding = 12;
};
void styleButton(QAbstractButton* button, const ButtonLook& look);
// A text-only button in `color` ("Sign up", "Back to Sign In").
void styleLinkButton(QAbstractButton* button, const QColor& color, qreal pixelSize,
                     QFont::Weight weight);
void styleField(QLineEdit* field, const QColor& fill, const QColor& border, qreal radius,
                int height, qreal pixelSize);

} // namespace penwick::account
