#pragma once

#include "foundation/Scheduler.h"
#include "webeditor/core/WebRichTextEditorCoordinator.h"

#include <memory>

namespace penwick {

class PasteService;
class RichTextCodec;
class WebEditorHost;
class WebEngineModule;

// The web editor's assembly for the app's composition root.
namespace WebEditorAssembly {

// The process's one host over pages of the web engine `module` (the program opens it with
// WebEngineLoader); links the user opens go to the desktop. Null without a module.
std::unique_ptr<WebEditorHost> makeHost(Scheduler& scheduler, WebEngineModule* module);

// The collaborators of every web editor: the general clipboard to paste from, `pasteService` to
// copy through (copies are dropped, and logged, without it), the shared image fetch service.
WebEditorCollaborators makeCollaborators(Scheduler& scheduler, const RichTextCodec& codec,
                                         PasteService* pasteService);

} // namespace WebEditorAssembly

} // namespace penwick
