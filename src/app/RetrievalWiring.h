#pragma once

#include "app/ShellPorts.h"
#include "voice/dictation/QuickDictationCoordinator.h"

#include <memory>

namespace penwick {

struct RetrievalAssembly;
class WorkspaceManager;

// Where quick dictation's Reply and Styled modes find their material in the running program:
// the templates and styles of the current workspace, through the retrieval services. With no
// workspace open each source answers nothing, and the mode says it is unavailable.
DictationComposeSources dictationComposeSources(const RetrievalAssembly& retrieval,
                                                WorkspaceManager& workspaces);

// The two embedding indexers as the shell's reactions drive them: pointed at the current
// workspace's library and restarted at sign-in (template first, then style, whose one-shot
// migrations run before it is pointed), stopped at sign-out and quit.
class RetrievalShellWiring {
public:
    RetrievalShellWiring(RetrievalAssembly& retrieval, WorkspaceManager& workspaces);
    ~RetrievalShellWiring();

    EmbeddingIndexerPort& templateIndexer() { return *m_template; }
    EmbeddingIndexerPort& styleIndexer() { return *m_style; }

private:
    std::unique_ptr<EmbeddingIndexerPort> m_template;
    std::unique_ptr<EmbeddingIndexerPort> m_style;
};

} // namespace penwick
