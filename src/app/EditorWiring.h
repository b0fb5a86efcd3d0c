#pragma once

#include "foundation/ResidentMemory.h"
#include "ui/editor/TemplateEditorLayer.h"

#include <memory>
#include <optional>

namespace penwick {

class AppServices;
class MainWindow;
class WebEditorLifecycle;

// The template editor in the running program: the web editor's engine, made on first use or
// ahead, living while the main window shows and a few minutes after (unless the power-user
// setting PENWICK_WEB_ENGINE_RELEASE_SECONDS says otherwise), the pages its code mapped let go
// of once it is released; and what each signed-in content's editor layer is built over.
class EditorShellWiring {
public:
    explicit EditorShellWiring(AppServices& services);
    ~EditorShellWiring();

    WebEditorLifecycle& webEditor() const { return *m_webEditor; }
    // Over the current workspace's template store and the web editor.
    TemplateEditorLayer::Services layerServices() const;
    // The engine follows whether `window` shows.
    void followWindow(MainWindow& window);

private:
    // Before the web engine's code first loads: what it maps from then on is let go of when it
    // is released.
    void noteEngineFiles();

    AppServices& m_services;
    // The files mapped before the web engine's code first loaded.
    std::optional<ResidentMemory::MappedSince> m_engineFiles;
    std::unique_ptr<WebEditorLifecycle> m_webEditor;
};

} // namespace penwick
