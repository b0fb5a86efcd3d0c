#pragma once

#include "helper/HelperWickTypes.h"
#include "kit/PWControl.h"

#include <QColor>
#include <QString>
#include <QTextEdit>

#include <functional>
#include <optional>

class QLabel;

namespace penwick {

// Small pieces the helper panel's tool screens share: icons by asset name, the header's back and
// close buttons, the blue pill buttons, the selected-text strip and the tool card.

// Draws the named asset or system symbol tinted `color`; a few symbols the kit has no drawing
// for ("exclamationmark.triangle.fill", "xmark.circle.fill", "text.cursor") are drawn here.
void paintHelperIcon(QPainter& painter, const QRectF& frame, const QString& name,
                     const QColor& color);

// A label of the system font at a pixel size, weight and colour, plain text.
QLabel* helperLabel(const QString& text, qreal size, QFont::Weight weight, const QString& hex,
                    QWidget* parent);

// Text that wraps between words and, where one word is too long for a line (a long link, a name
// without spaces), inside it, so it never widens what holds it. Read only and selectable with
// the mouse; its height follows its width. Takes no keyboard focus: the screen keeps the keys.
class HelperWrappingText final : public QTextEdit {
    Q_OBJECT
public:
    HelperWrappingText(qreal size, const QString& hex, Qt::Alignment alignment,
                       QWidget* parent = nullptr);

    // Plain text, or rich text for styled runs; what assistive technologies read is `plain`.
    void setText(const QString& plain);
    void setRichText(const QString& html, const QString& plain);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyOptions();

    Qt::Alignment m_alignment;
};

// A status assistive technologies announce as it appears ("Copied to clipboard"), as an alert.
// It draws nothing: what it says is on screen already in another form.
class HelperAnnouncement final : public PWControl {
    Q_OBJECT
public:
    explicit HelperAnnouncement(const QString& text, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
};

// An icon alone, hidden from assistive technologies.
class HelperIconView final : public PWControl {
    Q_OBJECT
public:
    HelperIconView(const QString& name, const QColor& color, QSize size, QWidget* parent = nullptr);
    void setColor(const QColor& color);
    QSize sizeHint() const override { return m_size; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    QColor m_color;
    QSize m_size;
};

// "‹ Back" in grey, announced as "Back to tools".
class HelperBackButton final : public PWControl {
    Q_OBJECT
public:
    explicit HelperBackButton(const QString& identifier, QWidget* parent = nullptr);
    QString accessibleText() const override { return QStringLiteral("Back to tools"); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The round close button "Close HelperWick" ("com.vantu.penwick.helper-wick.close").
class HelperCloseButton final : public PWControl {
    Q_OBJECT
public:
    explicit HelperCloseButton(const QString& fillHex, QWidget* parent = nullptr);
    QString accessibleText() const override { return QStringLiteral("Close HelperWick"); }
    QSize sizeHint() const override { return {22, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
};

// White text on a rounded blue fill ("Save Template", "Done", "Try Again").
class HelperPillButton final : public PWControl {
    Q_OBJECT
public:
    HelperPillButton(const QString& title, qreal fontSize, int verticalPadding,
                     int horizontalPadding, qreal radius, QWidget* parent = nullptr);
    const QString& title() const { return m_title; }
    QString accessibleText() const override { return m_title; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont font() const;
    QString m_title;
    qreal m_fontSize;
    int m_vertical;
    int m_horizontal;
    qreal m_radius;
};

// The strip under a tool's header that shows the captured selection on one line.
class ToolSelectedTextRow final : public PWControl {
    Q_OBJECT
public:
    explicit ToolSelectedTextRow(QWidget* parent = nullptr);
    void setText(const QString& text, const QString& prefix = {});
    const QString& text() const { return m_text; }
    QString accessibleText() const override;
    QSize sizeHint() const override { return {200, 28}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QString m_prefix;
};

// One tile of the tools grid: icon tile, title and keyword badge, 100 high. A click activates
// only while enabled; the pointer shows the pointing hand either way.
class HelperToolCard final : public PWControl {
    Q_OBJECT
public:
    HelperToolCard(HelperWickToolType tool, QWidget* parent = nullptr);

    HelperWickToolType tool() const { return m_tool; }
    void setLook(bool selected, bool enabled);
    bool isCardEnabled() const { return m_enabled; }
    // Called with true when the pointer enters the card and false when it leaves.
    std::function<void(bool)> onHover;
    // Called on a click (or the press action) while enabled.
    std::function<void()> onActivate;

    QString accessibleText() const override;
    QSize sizeHint() const override { return {190, 100}; }
    QSize minimumSizeHint() const override { return {100, 100}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void onActivated() override;
    bool event(QEvent* event) override;

private:
    HelperWickToolType m_tool;
    bool m_selected = false;
    bool m_enabled = true;
};

} // namespace penwick
