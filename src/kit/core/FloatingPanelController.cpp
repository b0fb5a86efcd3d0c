#include "kit/core/FloatingPanelController.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace penwick {

FloatingPanelController::FloatingPanelController(FloatingPanelSurface& surface,
                                                 Scheduler& scheduler, Log::Category logCategory,
                                                 QObject* parent)
    : QObject(parent), m_surface(surface), m_scheduler(scheduler), m_logCategory(logCategory) {}

FloatingPanelController::~FloatingPanelController() {
    if (m_fadeTimer)
        m_scheduler.cancel(*m_fadeTimer);
}

std::optional<QPoint>
FloatingPanelController::placement(const QPoint& cursor,
                                   const QList<FloatingPanelSurface::Screen>& screens,
                                   int primaryScreen, const QSize& size, double topFraction) {
    const FloatingPanelSurface::Screen* chosen = nullptr;
    for (const auto& screen : screens) {
        if (screen.frame.contains(cursor)) {
            chosen = &screen;
            break;
        }
    }
    if (!chosen && primaryScreen >= 0 && primaryScreen < screens.size())
        chosen = &screens[primaryScreen];
    if (!chosen)
        return std::nullopt;
    const QRect area = chosen->available;
    const int x = area.x() + (area.width() - size.width()) / 2;
    // Top-down coordinates: the top edge sits topFraction of the height below the area's top.
    int y = area.y() + int(std::floor(topFraction * area.height()));
    y = std::min(y, area.y() + area.height() - size.height());
    return QPoint(x, y);
}

void FloatingPanelController::showCentered(double topFraction, std::optional<quint32> inputTime) {
    // Placed by its final size, and mapped with nothing left to lay out.
    m_surface.settle();
    const QList<FloatingPanelSurface::Screen> screens = m_surface.screens();
    // The pointer only chooses among screens; asking where it is waits on the display server.
    const QPoint cursor =
        screens.size() == 1 ? screens.front().frame.center() : m_surface.cursorPosition();
    const auto origin =
        placement(cursor, screens, m_surface.primaryScreen(), m_surface.panelSize(), topFraction);
    if (!origin) {
        Log::warning(m_logCategory, QStringLiteral("No screen available for overlay positioning"));
        return;
    }
    m_surface.moveTo(*origin);
    m_isDismissing = false;
    m_focusWentElsewhere = false;
    if (m_fadeTimer) {
        m_scheduler.cancel(*m_fadeTimer);
        m_fadeTimer.reset();
    }
    m_surface.setOpacity(0);
    m_inputTime = inputTime;
    m_surface.present();
    m_inputTime.reset();
    m_surface.animateOpacity(1.0, FadeDuration);
    const QSize size = m_surface.panelSize();
    Log::debug(m_logCategory, QStringLiteral("Panel shown"),
               {{QStringLiteral("x"), QString::number(origin->x())},
                {QStringLiteral("y"), QString::number(origin->y())},
                {QStringLiteral("width"), QString::number(size.width())},
                {QStringLiteral("height"), QString::number(size.height())}});
}

void FloatingPanelController::dismissPanel() {
    if (m_isDismissing)
        return;
    m_isDismissing = true;
    m_surface.animateOpacity(0.0, FadeDuration);
    const QPointer<FloatingPanelController> self(this);
    m_fadeTimer = m_scheduler.postAfter(FadeDuration, [self] {
        if (!self)
            return;
        self->m_fadeTimer.reset();
        // Asked before the window goes, while losing it says nothing yet of where the focus is.
        self->m_focusWentElsewhere = self->m_surface.isShown() && !self->m_surface.isKey();
        self->m_surface.orderOut();
        self->m_surface.setOpacity(1.0);
        if (self->onDismiss)
            self->onDismiss();
    });
}

void FloatingPanelController::orderOut() {
    const bool wasKey = m_surface.isShown() && m_surface.isKey();
    m_surface.orderOut();
    if (wasKey)
        handleResignedKey();
}

void FloatingPanelController::handleResignedKey() {
    if (!m_isDismissing && !m_preventDismiss)
        dismissPanel();
}

bool FloatingPanelController::handleEscape() {
    dismissPanel();
    return true;
}

} // namespace penwick
