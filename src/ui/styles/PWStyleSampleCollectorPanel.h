#pragma once

#include "kit/PWFloatingPanelBase.h"
#include "styles/StyleCollectorPanel.h"

#include <QList>
#include <QRect>

#include <optional>

namespace penwick {

class Scheduler;
class StyleSampleCollectorPanelView;

// The floating window of a sample collection: it floats above other windows at the top right of
// the screen under the pointer and never takes the keyboard focus, so clicking Capture leaves
// the focus and the selection with the application the user collects from. Its corners are cut
// with a window mask, which needs no compositing manager. It follows its view's height, keeping
// its top right corner in place. Only its owner closes it: Escape and focus changes never reach
// it.
class PWStyleSampleCollectorPanel final : public PWFloatingPanelBase {
    Q_OBJECT
public:
    static constexpr double FadeInSeconds = 0.18;

    PWStyleSampleCollectorPanel(StyleSampleCollectorState& state, Scheduler& scheduler);
    ~PWStyleSampleCollectorPanel() override;

    StyleSampleCollectorPanelView* view() const { return m_view; }

    // Sizes the panel to its view, puts its top right corner `margin` pixels inside the
    // available area of the screen under the pointer (else the primary screen) and fades it in
    // without activating it. Without any screen the panel stays hidden.
    void showTopRight(int margin);

    // Where a panel of `size` goes: the top left corner, none without a screen.
    static std::optional<QPoint>
    topRightPlacement(const QPoint& cursor, const QList<FloatingPanelSurface::Screen>& screens,
                      int primaryScreen, const QSize& size, int margin);

    // A factory for the collector: each collection gets a new panel, which goes when the
    // collector drops it (on the next turn of the event loop, so a panel closed from its own
    // button outlives the click).
    static StyleCollectorPanelFactory factory(Scheduler& scheduler);

private:
    void fitToView();

    StyleSampleCollectorPanelView* m_view = nullptr;
};

} // namespace penwick
