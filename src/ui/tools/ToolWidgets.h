#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QLayout>
#include <QList>
#include <QRectF>
#include <QUrl>
#include <QWidget>

#include <optional>

class QLabel;

class QFrame;
class QLabel;

namespace penwick {

class AISetupCard;
class PWSpinnerView;

// Small building blocks of the tool layers: a 1-px divider (horizontal, or vertical for a column
// rule), a label in the kit's font and a colour, and a plain widget filled with one colour.
QFrame* makeToolRule(QWidget* parent, bool horizontal = true);
QLabel* makeToolLabel(const QString& text, qreal size, QFont::Weight weight, const QColor& color,
                      QWidget* parent);
QWidget* makeToolFill(const QColor& color, QWidget* parent);

// The corner of an input editor that its floating "Clear" and "Paste" buttons cover: 152 by 28
// at the top trailing edge of a text area `width` wide, in its coordinates; none when the area
// is no wider than the buttons (they then simply overlap the text).
std::optional<QRectF> buttonCornerReservation(qreal width);

// Lays its widgets out left to right and starts a new row where the next one would pass the right
// edge, so a row of pills never runs out of sight. Hidden widgets take no place.
class ToolFlowLayout final : public QLayout {
public:
    ToolFlowLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing);
    ~ToolFlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in `rect` (only measures when `apply` is false); the height used.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    int m_horizontal;
    int m_vertical;
};

// A flat, custom-painted button of the tool screens: an optional icon and a title on a rounded
// fill, with an optional border. Disabled buttons are drawn at `disabledOpacity`.
class ToolButton final : public QAbstractButton {
    Q_OBJECT
public:
    struct Style {
        QColor fill = Qt::transparent;
        QColor border = Qt::transparent;
        QColor text;
        qreal radius = 6;
        qreal fontSize = 10;
        int weight = 600;
        QString icon;
        qreal iconSize = 11;
        int horizontalPadding = 8;
        int height = 26;
        qreal disabledOpacity = 1.0;
        bool underline = false;
    };

    ToolButton(const QString& title, Style style, QWidget* parent = nullptr);
    const Style& buttonStyle() const { return m_style; }
    void setButtonStyle(Style style);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Style m_style;
};

// The dimmed backdrop of a tool overlay: black at a quarter opacity over the whole window. A
// click on it calls clicked().
class ToolBackdrop final : public QWidget {
    Q_OBJECT
public:
    explicit ToolBackdrop(QWidget* parent = nullptr);

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// A white panel with a rounded edge of `radius`, a hairline border and a soft shadow.
class ToolPanel final : public QWidget {
    Q_OBJECT
public:
    explicit ToolPanel(QColor fill = Qt::white, qreal radius = 14, QWidget* parent = nullptr);
    void setBorderColor(QColor color) { m_border = color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
    QColor m_border;
    qreal m_radius;
};

// The progress or failure card laid over a tool's column.
class ToolStatusCard final : public QWidget {
    Q_OBJECT
public:
    explicit ToolStatusCard(QWidget* parent = nullptr);
    // A spinner and `line`.
    void showProgress(const QString& line);
    // A warning sign, `message` and "Dismiss".
    void showFailure(const QString& message);
    QString text() const;

Q_SIGNALS:
    void dismissRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int kMinimumLineWidth = 140;
    static constexpr int kMaximumLineWidth = 320;
    void setLine(const QString& text);

    PWSpinnerView* m_spinner = nullptr;
    QLabel* m_icon = nullptr;
    QLabel* m_line = nullptr;
    ToolButton* m_dismiss = nullptr;
};

// The consent card the AI tools show before their first request: it names where the text goes
// and offers to enable the AI features, to decline for now (also Escape) and, when the address
// parses, to read the privacy policy. It decides nothing itself.
class AIConsentModalView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 380;

    // `disclosure` is the sentence on where the text goes, as the configured provider states it.
    AIConsentModalView(const QString& disclosure, const QUrl& privacyPolicyURL,
                       QWidget* parent = nullptr);

    // The build's privacy-policy page; invalid when the setting does not parse.
    static QUrl privacyPolicyURL();

    ToolButton* acceptButton() const { return m_accept; }
    ToolButton* dismissButton() const { return m_dismiss; }
    ToolButton* privacyButton() const { return m_privacy; }
    QString disclosure() const;

Q_SIGNALS:
    void accepted();
    void dismissed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* m_disclosure = nullptr;
    ToolButton* m_accept = nullptr;
    ToolButton* m_dismiss = nullptr;
    ToolButton* m_privacy = nullptr;
};

// The layer that holds a consent card over a tool's panel: a faint veil, the card centred. With
// no AI provider set up it holds the set-up card instead, as consent would enable nothing.
class ConsentSheet final : public QWidget {
    Q_OBJECT
public:
    ConsentSheet(const QString& disclosure, bool needsProvider, QWidget* parent);
    // The consent card, or null while the set-up card is shown.
    AIConsentModalView* card() const { return m_card; }
    AISetupCard* setupCard() const { return m_setup; }
    QWidget* shownCard() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    AIConsentModalView* m_card = nullptr;
    AISetupCard* m_setup = nullptr;
};

} // namespace penwick
