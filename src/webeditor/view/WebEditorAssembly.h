#pragma once

#include "foundation/Scheduler.h"
#include "webeditor/core/WebRichTextEditorCoordinator.h"

#include <memory>

namespace penwick {

class PasteService;
class RichTextCodec;
class WebEditorHost;

// The web editor's assembly for the app's composition root.
namespace WebEditorAssembly {

// The process's one host over a Qt WebEngine page; links the user opens go to the desktop.
// registerWebEditorScheme() must have run before the application object was made.
std::unique_ptr<WebEditorHost> makeHost(Scheduler& scheduler);

// The collaborators of every web editor: the general clipboard to paste from, `pasteService` to
// copy through (copies are dropped, and logged, without it), the shared image fetch service.
WebEditorCollaborators makeCollaborators(Scheduler& scheduler, const RichTextCodec& codec,
                                         PasteService* pasteService);

} // namespace WebEditorAssembly

} // namespace penwick
