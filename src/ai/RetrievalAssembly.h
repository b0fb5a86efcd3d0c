#pragma once

#include "ai/AIFeature.h"
#include "ai/AIRequest.h"
#include "ai/AIResponse.h"
#include "foundation/Task.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace penwick {

class AnalyticsService;
class Clock;
class DraftReplyProcessor;
class LanguageRecognizer;
class ModelContext;
class NLContextualEmbeddingProvider;
class Scheduler;
class StyleEmbeddingIndexer;
class StyleEmbeddingService;
class TemplateBodyTranslator;
class TemplateEmbeddingIndexer;
class TemplateEmbeddingService;
class UserDefaults;

// The embedding and retrieval services of the AI subsystem, built from their collaborators: the
// template and style embedding services, each over an embedding provider of its own, and the two
// indexers that keep the stored vectors current. The app passes no provider factory and gets the
// on-device hashed embedder; a remote embedding backend, when the user chooses one in the
// settings, is passed in as the factory. Tests pass fakes.
struct RetrievalAssembly {
    struct Collaborators {
        Scheduler& mainThread;
        const Clock& clock;
        // Where the style migrations keep their flags.
        UserDefaults& defaults;
        // Tells the dominant language of texts for the on-device provider.
        std::shared_ptr<const LanguageRecognizer> recognizer = nullptr;
        // Translates template bodies into English for the template indexer; may be null.
        TemplateBodyTranslator* templateBodyTranslator = nullptr;
        // Makes one provider; called once per embedding service.
        std::function<std::shared_ptr<NLContextualEmbeddingProvider>()> makeProvider = nullptr;
    };

    explicit RetrievalAssembly(const Collaborators& collaborators);
    ~RetrievalAssembly();
    RetrievalAssembly(const RetrievalAssembly&) = delete;
    RetrievalAssembly& operator=(const RetrievalAssembly&) = delete;

    // The sign-in step of the shell, and nowhere else (a workspace switch does not call it):
    // restarts the template indexer on `context` for the workspace `orgId`, runs the two style
    // migrations, then restarts the style indexer the same way.
    void configureEmbeddingIndexers(ModelContext& context, const std::optional<QString>& orgId);
    // The steps of the above for one indexer, for a caller that stops and starts each itself:
    // points the template indexer at the workspace; runs the style migrations, then points the
    // style indexer. Neither starts nor stops anything.
    void pointTemplateIndexer(ModelContext& context, const std::optional<QString>& orgId);
    void pointStyleIndexer(ModelContext& context, const std::optional<QString>& orgId);
    // Sign-out and termination: stops the template indexer, then the style indexer.
    void stopEmbeddingIndexers();
    // Reply candidates as Reply to This and dictation's reply mode ask for them: at most five,
    // with a similarity of at least 0.55.
    static constexpr int kReplyCandidateLimit = 5;
    static constexpr double kReplyCandidateFloor = 0.55;

    // A processor for one Reply to This request: candidates from the templates of the workspace
    // `orgId` in `context` (which must outlive it), drafts through `generator` (the AI service's),
    // the customer's language told by the template embedding provider.
    std::unique_ptr<DraftReplyProcessor>
    makeDraftReplyProcessor(ModelContext& context, const std::optional<QString>& orgId,
                            std::function<Task<AIResponse>(AIFeature, AIInputs)> generator,
                            AnalyticsService* analytics) const;

    // The user-scoped preferences of these services, which sign-out removes.
    static QStringList userScopedKeys();

    Scheduler& mainThread;
    UserDefaults& defaults;
    TemplateBodyTranslator* const templateBodyTranslator;
    const std::shared_ptr<TemplateEmbeddingService> templateEmbeddingService;
    const std::shared_ptr<StyleEmbeddingService> styleEmbeddingService;
    // Destroyed before the services they use.
    const std::unique_ptr<TemplateEmbeddingIndexer> templateIndexer;
    const std::unique_ptr<StyleEmbeddingIndexer> styleIndexer;
};

} // namespace penwick
