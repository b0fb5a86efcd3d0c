#include "kit/PWBackgroundBlurView.h"

#include "kit/DesignTokens.h"

#include <QPainter>

namespace penwick {

PWBackgroundBlurView::PWBackgroundBlurView(Material material, BlendingMode blendingMode,
                                           QWidget* parent)
    : QWidget(parent), m_material(material), m_blendingMode(blendingMode) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(QString());
}

void PWBackgroundBlurView::setMaterial(Material material) {
    if (m_material == material)
        return;
    m_material = material;
    update();
}

void PWBackgroundBlurView::setBlendingMode(BlendingMode mode) {
    if (m_blendingMode == mode)
        return;
    m_blendingMode = mode;
    update();
}

QColor PWBackgroundBlurView::fillFor(Material material) {
    switch (material) {
    case Material::hudWindow:
        return Tokens::withOpacity(Tokens::sidebarFill(), 0.92);
    case Material::popover:
    case Material::menu:
        return Tokens::withOpacity(Tokens::white(), 0.94);
    case Material::sidebar:
        return Tokens::withOpacity(Tokens::sidebarFill(), 0.85);
    case Material::windowBackground:
        return Tokens::withOpacity(Tokens::white(), 0.97);
    }
    return Tokens::white();
}

void PWBackgroundBlurView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Over the window's own content the fill blends as it is; over the desktop, where the
    // window itself is translucent, its pixels replace what the window held there.
    if (m_blendingMode == BlendingMode::behindWindow && isWindow())
        painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), fillFor(m_material));
}

} // namespace penwick
