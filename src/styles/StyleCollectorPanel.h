#pragma once

#include <functional>
#include <memory>

namespace penwick {

class StyleSampleCollectorState;

// The floating panel that shows a sample collection. It never takes the keyboard focus, so the
// application whose selection is captured stays in front. The screens build it over the state;
// the coordinator only shows and dismisses it.
class StyleCollectorPanel {
public:
    virtual ~StyleCollectorPanel() = default;
    // Sized to its content, `margin` pixels from the right and top edges of the available area
    // of the screen under the pointer (else the primary screen), shown without activation.
    virtual void showNearTopRight(int margin) = 0;
    virtual void dismissPanel() = 0;
};

using StyleCollectorPanelFactory =
    std::function<std::unique_ptr<StyleCollectorPanel>(StyleSampleCollectorState& state)>;

} // namespace penwick
