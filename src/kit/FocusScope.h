#pragma once

#include <functional>

class QWidget;

namespace penwick {

// Tab and Shift+Tab for a layer drawn over other content (an overlay, a dialog card): the focus
// moves among the layer's own controls and wraps around, never to a control hidden under it.
// Call from the layer's focusNextPrevChild(): `inScope` says which widgets of `layer`'s focus
// chain count (by default those inside `layer`). Always handles the key.
bool cycleFocusWithin(QWidget& layer, bool next,
                      const std::function<bool(const QWidget&)>& inScope = {});

} // namespace penwick
