#pragma once

#include <QtPlugin>

#include <functional>
#include <memory>

class QUrl;

namespace penwick {

class EditorPage;

// The web engine as the program opens it on first use: a module of its own, so that the engine's
// libraries stay out of start-up and out of a program that never shows an editor.
class WebEngineModule {
public:
    using Opener = std::function<void(const QUrl&)>;
    virtual ~WebEngineModule() = default;

    // A new editor page whose links the user opens go to `openExternally`. The first call
    // prepares the engine (the page's scheme, the engine's flags).
    virtual std::unique_ptr<EditorPage> makePage(Opener openExternally) = 0;
};

} // namespace penwick

#define PenwickWebEngineModule_iid "app.penwick.WebEngineModule/1"
Q_DECLARE_INTERFACE(penwick::WebEngineModule, PenwickWebEngineModule_iid)
