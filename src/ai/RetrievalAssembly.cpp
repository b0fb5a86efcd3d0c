#include "ai/RetrievalAssembly.h"

#include "ai/DraftReplyProcessor.h"
#include "ai/HashedNgramEmbeddingProvider.h"
#include "ai/ReplyModeComposer.h"
#include "ai/StyleEmbeddingIndexer.h"
#include "ai/StyleEmbeddingService.h"
#include "ai/StyleStableIdBackfill.h"
#include "ai/TemplateEmbeddingIndexer.h"
#include "ai/TemplateEmbeddingService.h"
#include "logging/AnalyticsService.h"
#include "logging/Log.h"

#include <QStringList>

namespace penwick {

namespace {

std::shared_ptr<NLContextualEmbeddingProvider>
makeProvider(const RetrievalAssembly::Collaborators& c) {
    if (c.makeProvider) {
        if (auto provider = c.makeProvider()) {
            return provider;
        }
    }
    return std::make_shared<HashedNgramEmbeddingProvider>(c.mainThread, c.recognizer);
}

} // namespace

RetrievalAssembly::RetrievalAssembly(const Collaborators& c)
    : mainThread(c.mainThread), defaults(c.defaults),
      templateBodyTranslator(c.templateBodyTranslator),
      templateEmbeddingService(
          std::make_shared<TemplateEmbeddingService>(makeProvider(c), c.mainThread)),
      styleEmbeddingService(std::make_shared<StyleEmbeddingService>(makeProvider(c), c.mainThread)),
      templateIndexer(std::make_unique<TemplateEmbeddingIndexer>(c.mainThread, c.clock)),
      styleIndexer(std::make_unique<StyleEmbeddingIndexer>(c.mainThread, c.clock)) {}

RetrievalAssembly::~RetrievalAssembly() {
    stopEmbeddingIndexers();
}

void RetrievalAssembly::configureEmbeddingIndexers(ModelContext& context,
                                                   const std::optional<QString>& orgId) {
    const QString orgText = orgId.value_or(QStringLiteral("personal"));
    templateIndexer->stop();
    pointTemplateIndexer(context, orgId);
    templateIndexer->start();
    Log::info(Log::Category::ai, QStringLiteral("TemplateEmbeddingIndexer configured"),
              {{QStringLiteral("orgId"), orgText}});

    styleIndexer->stop();
    pointStyleIndexer(context, orgId);
    styleIndexer->start();
    Log::info(Log::Category::ai, QStringLiteral("StyleEmbeddingIndexer configured"),
              {{QStringLiteral("orgId"), orgText}});
}

void RetrievalAssembly::pointTemplateIndexer(ModelContext& context,
                                             const std::optional<QString>& orgId) {
    templateIndexer->setModelContext(&context);
    templateIndexer->setOrgId(orgId);
    templateIndexer->setEmbeddingService(templateEmbeddingService);
    templateIndexer->setTranslator(templateBodyTranslator);
}

void RetrievalAssembly::pointStyleIndexer(ModelContext& context,
                                          const std::optional<QString>& orgId) {
    // The migrations run while the style indexer is stopped, so it never reads rows they are
    // rewriting.
    StyleStableIdBackfill::run(context, defaults);
    StyleStableIdBackfill::resetEmbeddings(context, defaults);
    styleIndexer->setModelContext(&context);
    styleIndexer->setOrgId(orgId);
    styleIndexer->setEmbeddingService(styleEmbeddingService);
}

void RetrievalAssembly::stopEmbeddingIndexers() {
    templateIndexer->stop();
    styleIndexer->stop();
}

std::unique_ptr<DraftReplyProcessor> RetrievalAssembly::makeDraftReplyProcessor(
    ModelContext& context, const std::optional<QString>& orgId,
    std::function<Task<AIResponse>(AIFeature, AIInputs)> generator,
    AnalyticsService* analytics) const {
    const std::shared_ptr<TemplateEmbeddingService> service = templateEmbeddingService;
    return std::make_unique<DraftReplyProcessor>(DraftReplyProcessor::Collaborators{
        [service, &context, orgId](QString message) {
            return service->replyCandidates(std::move(message), context, orgId,
                                            kReplyCandidateLimit, kReplyCandidateFloor);
        },
        std::make_shared<ReplyModeComposer>(std::move(generator), mainThread),
        [service](const QString& text) { return service->provider().detectDominantLanguage(text); },
        mainThread,
        analytics,
    });
}

QStringList RetrievalAssembly::userScopedKeys() {
    return {StyleStableIdBackfill::backfillRanKey(), StyleStableIdBackfill::embeddingResetRanKey()};
}

} // namespace penwick
