#pragma once

#include <QPointer>
#include <QRectF>
#include <QWidget>

class QHBoxLayout;
class QToolButton;

namespace penwick {

class BubbleMenuModel;

// The formatting menu over a selection: one button per item of its model, checked while the
// selection has what the item toggles; a click runs the item's command. A frameless tool window
// that never activates, so the editor keeps the focus and the selection while it is used.
class BubbleMenuView final : public QWidget {
    Q_OBJECT
public:
    static constexpr Qt::WindowFlags WindowFlags = Qt::Tool | Qt::FramelessWindowHint |
                                                   Qt::WindowStaysOnTopHint |
                                                   Qt::WindowDoesNotAcceptFocus;

    explicit BubbleMenuView(BubbleMenuModel& model, QWidget* parentWindow = nullptr);

    // Shows the menu centred above `selectionRect`, or below it where there is no room above,
    // inside `area` (the visible text) and the screen; all in screen coordinates.
    void showAt(const QRectF& selectionRect, const QRectF& area);
    // The button running `command`, if the menu has one.
    QToolButton* button(const QString& command) const;

    // A short glyph for a command's button.
    static QString glyphFor(const QString& command);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void syncChecks();

    QPointer<BubbleMenuModel> m_model;
    QHBoxLayout* m_layout = nullptr;
    QList<QToolButton*> m_buttons;
};

} // namespace penwick
