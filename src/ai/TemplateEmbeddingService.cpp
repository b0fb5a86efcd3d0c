#include "ai/TemplateEmbeddingService.h"

#include "ai/EmbeddingWorkspaceScope.h"
#include "ai/RetrievalIndex.h"
#include "logging/Log.h"
#include "model/Template.h"
#include "model/TemplateEmbedding.h"
#include "platform/store/ModelContext.h"

#include <QHash>
#include <QLocale>

namespace penwick {

TemplateEmbeddingServiceError::TemplateEmbeddingServiceError(Kind kind)
    : Error(QStringLiteral("TemplateEmbeddingServiceError"), kind,
            QStringLiteral("There is no text to compare.")) {}

TemplateEmbeddingServiceError TemplateEmbeddingServiceError::makeEmptyText() {
    return TemplateEmbeddingServiceError(emptyText);
}

TemplateEmbeddingService::TemplateEmbeddingService(
    std::shared_ptr<NLContextualEmbeddingProvider> provider, Scheduler& home)
    : m_provider(std::move(provider)),
      m_scoring(QStringLiteral("com.vantu.penwick.template-retrieval"), home) {}

Task<std::vector<float>> TemplateEmbeddingService::embed(QString text,
                                                         TemplateEmbeddingScript script) {
    Log::debug(Log::Category::ai, QStringLiteral("TemplateEmbeddingService.embed"),
               {{QStringLiteral("script"), TemplateEmbeddingScripts::rawValue(script)}});
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        throw TemplateEmbeddingServiceError::makeEmptyText();
    }
    co_return co_await m_provider->embed(trimmed, script);
}

Task<NLContextualEmbeddingProvider::ScriptedVector>
TemplateEmbeddingService::embedInDominantScript(QString text, QString fallbackLanguage) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        throw TemplateEmbeddingServiceError::makeEmptyText();
    }
    co_return co_await m_provider->embedInDominantScript(trimmed, std::move(fallbackLanguage));
}

namespace {

void logFailure(const std::exception& error) {
    Log::error(Log::Category::ai, QStringLiteral("replyCandidates failed"), LogError(error),
               {{QStringLiteral("error"), embeddingErrorDescription(error)}});
}

// Rows read in one context while looking up reply candidates: few enough that each page's records
// are freed into memory the next page reuses (at 500 a page, some lookups took half as long again).
constexpr qint64 kRowsPerPage = 128;

} // namespace

std::optional<QString>
TemplateEmbeddingService::languageCode(const QList<ReplyCandidate>& candidates) {
    QHash<QString, int> counts;
    for (const ReplyCandidate& candidate : candidates) {
        if (candidate.sourceLanguage) {
            ++counts[*candidate.sourceLanguage];
        }
    }
    if (counts.isEmpty()) {
        return std::nullopt;
    }
    int highest = 0;
    int holders = 0;
    QString leader;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > highest) {
            highest = it.value();
            holders = 1;
            leader = it.key();
        } else if (it.value() == highest) {
            ++holders;
        }
    }
    if (holders == 1) {
        return leader;
    }
    return candidates.first().sourceLanguage;
}

Task<ReplyCandidates> TemplateEmbeddingService::replyCandidates(QString text, ModelContext& context,
                                                                std::optional<QString> orgId,
                                                                int topK, double floor) {
    Log::debug(
        Log::Category::ai, QStringLiteral("TemplateEmbeddingService.replyCandidates"),
        {{QStringLiteral("topK"), QString::number(topK)},
         {QStringLiteral("floor"), QString::number(floor, 'g', QLocale::FloatingPointShortest)}});
    if (topK < 1) {
        co_return ReplyCandidates::empty();
    }
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        co_return ReplyCandidates::empty();
    }
    const QString language =
        m_provider->detectDominantLanguage(trimmed).value_or(QStringLiteral("en"));
    const TemplateEmbeddingScript script = TemplateEmbeddingScripts::forLanguageOrLatin(language);
    const QString queryModel = m_provider->modelIdentifier(script);
    const QString latinModel = m_provider->modelIdentifier(TemplateEmbeddingScript::latin);

    std::vector<float> query;
    try {
        query = co_await m_provider->embed(trimmed, script);
    } catch (const std::exception& error) {
        logFailure(error);
        throw;
    }

    // Only the vectors of the query's model go into the index, packed side by side.
    auto index = std::make_shared<RetrievalIndex>(query.size());
    std::vector<QUuid> rowTemplates;
    try {
        // Read a page at a time, each page in a context of its own let go once packed: kept in the
        // library's context, the workspace's vectors would stay in memory all day, and go stale as
        // the indexer writes; read all at once, every lookup made, freed and handed back to the
        // system some 30 MB of records at 10,000 rows, which took as long as all the rest.
        FetchDescriptor page;
        page.where(embeddingWorkspaceScope(orgId));
        {
            // Counted by the store without reading the rows, so the index is packed in one block.
            ModelContext countContext(context.container());
            const auto count =
                std::size_t(countContext.fetchCount(TemplateEmbedding::entityDescription(), page));
            index->reserve(count);
            rowTemplates.reserve(count);
        }
        page.fetchLimit = kRowsPerPage;
        while (true) {
            ModelContext rowContext(context.container());
            const auto rows = rowContext.fetch<TemplateEmbedding>(page);
            for (const auto& row : rows) {
                const QByteArray native = row->vectorNative();
                if (native.isEmpty()) {
                    continue;
                }
                const TemplateEmbeddingScript rowScript =
                    TemplateEmbeddingScripts::fromRawValue(row->nativeScriptCode())
                        .value_or(TemplateEmbeddingScript::latin);
                bool added = false;
                if (rowScript == script) {
                    added = row->modelIdentifier() == queryModel && index->addPacked(native);
                } else if (script == TemplateEmbeddingScript::latin &&
                           row->englishModelIdentifier() == latinModel) {
                    added = index->addPacked(row->vectorEnglish());
                }
                if (added) {
                    rowTemplates.push_back(row->templateId());
                }
            }
            if (qint64(rows.size()) < kRowsPerPage) {
                break;
            }
            page.afterRow = rows.back()->persistentModelID().rowId;
        }
    } catch (const std::exception& error) {
        logFailure(error);
        throw;
    }

    const auto limit = std::size_t(topK);
    // Named, not a temporary: g++ 12 destroys temporaries of an awaited expression twice.
    auto scan = [index, query = std::move(query), limit, floor] {
        return index->topK(query, limit, floor);
    };
    const std::vector<RetrievalIndex::Hit> hits = co_await m_scoring.run(std::move(scan));
    if (hits.empty()) {
        co_return ReplyCandidates::empty();
    }

    ReplyCandidates result;
    try {
        // The hits' templates in one read rather than one each: unless the id is indexed, every
        // read by it is a pass over the whole library.
        QVariantList ids;
        for (const RetrievalIndex::Hit& hit : hits) {
            ids.append(QVariant(rowTemplates[hit.row]));
        }
        FetchDescriptor descriptor;
        descriptor.where(embeddingWorkspaceScope(orgId))
            .where(Predicate::in(QStringLiteral("stableId"), std::move(ids)));
        // In store order, so the first template of an id is the one a read of that id alone
        // would give.
        QHash<QUuid, std::shared_ptr<Template>> byId;
        for (auto& t : context.fetch<Template>(descriptor)) {
            const QUuid id = t->stableId();
            if (!byId.contains(id)) {
                byId.insert(id, std::move(t));
            }
        }
        for (const RetrievalIndex::Hit& hit : hits) {
            const auto found = byId.constFind(rowTemplates[hit.row]);
            if (found == byId.cend()) {
                continue; // deleted since it was indexed
            }
            const auto& t = found.value();
            result.candidates.append(ReplyCandidate{t->stableId(), t->title(), t->body(),
                                                    t->richBody(), t->sourceLanguage()});
        }
    } catch (const std::exception& error) {
        logFailure(error);
        throw;
    }
    if (result.candidates.isEmpty()) {
        co_return ReplyCandidates::empty();
    }
    result.languageCode = languageCode(result.candidates);
    result.confidence = hits.front().score;
    co_return result;
}

} // namespace penwick
