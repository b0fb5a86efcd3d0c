#include "app/RetrievalWiring.h"

#include "ai/HashedNgramEmbeddingProvider.h"
#include "ai/RetrievalAssembly.h"
#include "ai/StyleEmbeddingIndexer.h"
#include "ai/StyleEmbeddingService.h"
#include "ai/TemplateEmbeddingIndexer.h"
#include "ai/TemplateEmbeddingService.h"
#include "model/Style.h"
#include "model/WorkspaceManager.h"
#include "platform/store/ModelContainer.h"
#include "templates/TemplateStore.h"
#include "templates/TemplatesAssembly.h"

#include <QPointer>

namespace penwick {

namespace {

// The workspace retrieval reads, looked up at each request: the library's main context and the
// current store's organization (none for the personal workspace). Null when no workspace is open.
struct OpenWorkspace {
    ModelContext* context = nullptr;
    std::optional<QString> orgId;
};

OpenWorkspace openWorkspace(const QPointer<WorkspaceManager>& workspaces) {
    if (!workspaces)
        return {};
    const std::shared_ptr<TemplateStore> store = TemplatesAssembly::currentStore(*workspaces);
    if (!store)
        return {};
    return {&workspaces->container().mainContext(), store->orgId()};
}

class TemplateIndexerPort final : public EmbeddingIndexerPort {
public:
    TemplateIndexerPort(RetrievalAssembly& retrieval, WorkspaceManager& workspaces)
        : m_retrieval(retrieval), m_workspaces(workspaces) {}
    void stop() override { m_retrieval.templateIndexer->stop(); }
    void configure(const std::optional<QString>& orgId) override {
        m_retrieval.pointTemplateIndexer(m_workspaces.container().mainContext(), orgId);
    }
    void start() override { m_retrieval.templateIndexer->start(); }

private:
    RetrievalAssembly& m_retrieval;
    WorkspaceManager& m_workspaces;
};

class StyleIndexerPort final : public EmbeddingIndexerPort {
public:
    StyleIndexerPort(RetrievalAssembly& retrieval, WorkspaceManager& workspaces)
        : m_retrieval(retrieval), m_workspaces(workspaces) {}
    void stop() override { m_retrieval.styleIndexer->stop(); }
    void configure(const std::optional<QString>& orgId) override {
        m_retrieval.pointStyleIndexer(m_workspaces.container().mainContext(), orgId);
    }
    void start() override { m_retrieval.styleIndexer->start(); }

private:
    RetrievalAssembly& m_retrieval;
    WorkspaceManager& m_workspaces;
};

} // namespace

DictationComposeSources dictationComposeSources(const RetrievalAssembly& retrieval,
                                                WorkspaceManager& workspaces) {
    const QPointer<WorkspaceManager> weakWorkspaces(&workspaces);
    const std::shared_ptr<TemplateEmbeddingService> templates = retrieval.templateEmbeddingService;
    const std::shared_ptr<StyleEmbeddingService> styles = retrieval.styleEmbeddingService;
    DictationComposeSources sources;
    sources.replyCandidates =
        [weakWorkspaces, templates](QString transcript) -> Task<std::optional<ReplyCandidates>> {
        const OpenWorkspace workspace = openWorkspace(weakWorkspaces);
        if (!workspace.context)
            co_return std::nullopt;
        ReplyCandidates found = co_await templates->replyCandidates(
            std::move(transcript), *workspace.context, workspace.orgId,
            RetrievalAssembly::kReplyCandidateLimit, RetrievalAssembly::kReplyCandidateFloor);
        co_return found;
    };
    sources.styleSamples = [weakWorkspaces,
                            styles](QString channel,
                                    QString transcript) -> Task<std::optional<AttributedText>> {
        const OpenWorkspace workspace = openWorkspace(weakWorkspaces);
        if (!workspace.context)
            co_return std::nullopt;
        const std::shared_ptr<Style> style = co_await styles->bestStyle(
            std::move(channel), std::move(transcript), *workspace.context, workspace.orgId);
        co_return style ? StyleEmbeddingService::samplesText(*style) : AttributedText();
    };
    sources.detectLanguage = [templates](const QString& text) {
        return templates->provider().detectDominantLanguage(text);
    };
    return sources;
}

RetrievalShellWiring::RetrievalShellWiring(RetrievalAssembly& retrieval,
                                           WorkspaceManager& workspaces)
    : m_template(std::make_unique<TemplateIndexerPort>(retrieval, workspaces)),
      m_style(std::make_unique<StyleIndexerPort>(retrieval, workspaces)) {}

RetrievalShellWiring::~RetrievalShellWiring() = default;

} // namespace penwick
