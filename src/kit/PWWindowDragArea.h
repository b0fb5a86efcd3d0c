#pragma once

#include <QPoint>
#include <QWidget>

#include <optional>

namespace penwick {

// An empty area that moves its window when pressed and dragged, the way a title bar does. The
// window manager moves the window where it offers that; without one (a bare X server) the area
// moves the window itself as the pointer drags.
class PWWindowDragArea final : public QWidget {
    Q_OBJECT
public:
    explicit PWWindowDragArea(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The pointer's offset from the window's top-left corner while this area drags it.
    std::optional<QPoint> m_grabOffset;
};

} // namespace penwick
