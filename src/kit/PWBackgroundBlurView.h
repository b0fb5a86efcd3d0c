#pragma once

#include <QColor>
#include <QWidget>

namespace penwick {

// The backdrop of floating cards. X11 offers no portable way to blur what lies behind a window,
// so this draws each material as a translucent fill over whatever is behind: the desktop's
// compositor, where one runs, shows the content below through it; otherwise the window's own
// content does. It fills the space it is given and is invisible to assistive technologies.
class PWBackgroundBlurView final : public QWidget {
    Q_OBJECT
public:
    enum class Material { hudWindow, popover, menu, sidebar, windowBackground };
    enum class BlendingMode { behindWindow, withinWindow };

    PWBackgroundBlurView(Material material, BlendingMode blendingMode, QWidget* parent = nullptr);

    Material material() const { return m_material; }
    BlendingMode blendingMode() const { return m_blendingMode; }
    // Changes this view's look in place.
    void setMaterial(Material material);
    void setBlendingMode(BlendingMode mode);

    // The fill a material is drawn with.
    static QColor fillFor(Material material);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Material m_material;
    BlendingMode m_blendingMode;
};

} // namespace penwick
