#include "webeditor/engine/WebEnginePlugin.h"

#include "webeditor/engine/WebEditorScheme.h"
#include "webeditor/engine/WebEngineEditorPage.h"

namespace penwick {

std::unique_ptr<EditorPage> WebEnginePlugin::makePage(Opener openExternally) {
    // Late, but before the engine's first object: the scheme and the flags are read then.
    registerWebEditorScheme();
    return std::make_unique<WebEngineEditorPage>(std::move(openExternally));
}

} // namespace penwick
