#pragma once

#include <functional>

class QWidget;

namespace penwick {

class AppServices;

// Builds the writing styles' screen of the signed-in content: `overlayHost` is what the style
// editor covers, `screens` the screens' parent.
using StylesScreenFactory = std::function<QWidget*(QWidget* overlayHost, QWidget* screens)>;

// The styles screen in the running program: over the current workspace's style store, its
// sample collections over the desktop's seams (text capture, the application in front, browser
// tabs) with the floating collector panel, its sample panes with the rich-text editor, and the
// favicons of the sites styles are bound to. The collections' services are made now, once.
StylesScreenFactory makeStylesScreen(AppServices& services);

} // namespace penwick
