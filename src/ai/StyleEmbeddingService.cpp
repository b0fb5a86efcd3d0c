#include "ai/StyleEmbeddingService.h"

#include "ai/EmbeddingWorkspaceScope.h"
#include "ai/RetrievalIndex.h"
#include "logging/Log.h"
#include "model/FloatVectorCodec.h"
#include "model/Style.h"
#include "model/StyleChannelConnection.h"
#include "model/StyleEmbedding.h"
#include "model/StyleSample.h"
#include "platform/store/ModelContext.h"

#include <QSet>

#include <algorithm>

namespace penwick {

StyleEmbeddingServiceError::StyleEmbeddingServiceError(Kind kind)
    : Error(QStringLiteral("StyleEmbeddingServiceError"), kind,
            QStringLiteral("There is no text to compare.")) {}

StyleEmbeddingServiceError StyleEmbeddingServiceError::makeEmptyText() {
    return StyleEmbeddingServiceError(emptyText);
}

StyleEmbeddingService::StyleEmbeddingService(
    std::shared_ptr<NLContextualEmbeddingProvider> provider, Scheduler& home)
    : m_provider(std::move(provider)),
      m_scoring(QStringLiteral("com.vantu.penwick.style-choice"), home) {}

namespace {

const QString kSeparator = QStringLiteral("\n---\n");

Log::Metadata errorMetadata(const std::exception& error) {
    return {{QStringLiteral("error"), embeddingErrorDescription(error)}};
}

std::vector<std::shared_ptr<StyleSample>> samplesInOrder(const Style& style) {
    auto samples = style.samples();
    std::stable_sort(samples.begin(), samples.end(),
                     [](const auto& a, const auto& b) { return a->sortOrder() < b->sortOrder(); });
    return samples;
}

QDateTime lastChange(const Style& style) {
    return style.updatedAt().value_or(style.createdAt());
}

} // namespace

Task<std::vector<float>> StyleEmbeddingService::embed(QString text,
                                                      TemplateEmbeddingScript script) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        throw StyleEmbeddingServiceError::makeEmptyText();
    }
    co_return co_await m_provider->embed(trimmed, script);
}

std::vector<std::shared_ptr<Style>>
StyleEmbeddingService::candidateStyles(const QString& channelIdentifier, ModelContext& context,
                                       const std::optional<QString>& orgId) const {
    std::vector<std::shared_ptr<Style>> out;
    try {
        const auto styles =
            context.fetch<Style>(FetchDescriptor()
                                     .where(embeddingWorkspaceScope(orgId))
                                     .where(Predicate::equal(QStringLiteral("isActive"), true)));
        for (const auto& style : styles) {
            const auto connections = style->channelConnections();
            const bool bound =
                std::any_of(connections.begin(), connections.end(), [&](const auto& connection) {
                    return connection->channelIdentifier() == channelIdentifier;
                });
            if (bound && !style->samples().empty()) {
                out.push_back(style);
            }
        }
    } catch (const std::exception& error) {
        Log::error(Log::Category::ai,
                   QStringLiteral("StyleEmbeddingService.candidateStyles fetch failed"),
                   LogError(error), errorMetadata(error));
        return {};
    }
    return out;
}

std::vector<StyleEmbeddingService::VectorRow> StyleEmbeddingService::fetchVectorRows(
    const QList<QUuid>& styleIds, ModelContext& context, const std::optional<QString>& orgId,
    const QString& modelIdentifier, TemplateEmbeddingScript script) const {
    const QSet<QUuid> wanted(styleIds.begin(), styleIds.end());
    const QString scriptCode = TemplateEmbeddingScripts::rawValue(script);
    std::vector<VectorRow> out;
    try {
        const auto rows =
            context.fetch<StyleEmbedding>(FetchDescriptor().where(embeddingWorkspaceScope(orgId)));
        for (const auto& row : rows) {
            // A vector of another model or script would be compared as if it were alike.
            if (!wanted.contains(row->styleId()) || row->modelIdentifier() != modelIdentifier ||
                row->nativeScriptCode() != scriptCode) {
                continue;
            }
            const QByteArray blob = row->vector();
            if (blob.isEmpty()) {
                continue;
            }
            std::vector<float> vector = decodeFloatVector(blob);
            if (!vector.empty()) {
                out.push_back({row->styleId(), std::move(vector)});
            }
        }
    } catch (const std::exception& error) {
        Log::error(Log::Category::ai,
                   QStringLiteral("StyleEmbeddingService.fetchVectorRows failed"), LogError(error),
                   errorMetadata(error));
        return {};
    }
    return out;
}

std::optional<QUuid> StyleEmbeddingService::scoreRows(const std::vector<float>& query,
                                                      const std::vector<VectorRow>& rows) {
    double best = -1.0;
    std::optional<QUuid> winner;
    for (const VectorRow& row : rows) {
        const double score = RetrievalIndex::cosine(query, row.vector);
        if (best < score) {
            best = score;
            winner = row.styleId;
        }
    }
    return winner;
}

Task<std::shared_ptr<Style>> StyleEmbeddingService::bestStyle(QString channelIdentifier,
                                                              QString text, ModelContext& context,
                                                              std::optional<QString> orgId) {
    const QString trimmed = text.trimmed();
    if (channelIdentifier.isEmpty() || trimmed.isEmpty()) {
        co_return std::shared_ptr<Style>();
    }
    const Log::Metadata channel{{QStringLiteral("channel"), channelIdentifier}};
    const auto candidates = candidateStyles(channelIdentifier, context, orgId);
    if (candidates.empty()) {
        Log::debug(Log::Category::ai,
                   QStringLiteral("StyleEmbeddingService.bestStyle — no styles in channel"),
                   channel);
        co_return std::shared_ptr<Style>();
    }
    if (candidates.size() == 1) {
        Log::info(Log::Category::ai,
                  QStringLiteral("StyleEmbeddingService.bestStyle — single style in channel"),
                  {{QStringLiteral("channel"), channelIdentifier},
                   {QStringLiteral("style"), candidates.front()->name()}});
        co_return candidates.front();
    }

    const QString language =
        m_provider->detectDominantLanguage(trimmed).value_or(QStringLiteral("en"));
    const TemplateEmbeddingScript script = TemplateEmbeddingScripts::forLanguageOrLatin(language);
    std::vector<float> query;
    try {
        query = co_await m_provider->embed(trimmed, script);
    } catch (const std::exception& error) {
        Log::error(Log::Category::ai, QStringLiteral("StyleEmbeddingService.bestStyle failed"),
                   LogError(error), errorMetadata(error));
        co_return std::shared_ptr<Style>();
    }

    QList<QUuid> ids;
    for (const auto& style : candidates) {
        ids.append(style->stableId());
    }
    auto rows = std::make_shared<std::vector<VectorRow>>(
        fetchVectorRows(ids, context, orgId, m_provider->modelIdentifier(script), script));
    if (rows->empty()) {
        Log::warning(Log::Category::ai,
                     QStringLiteral("StyleEmbeddingService.bestStyle — no embeddings for channel "
                                    "candidates yet, falling back to most-recent"),
                     channel);
        std::shared_ptr<Style> latest = candidates.front();
        for (const auto& style : candidates) {
            if (lastChange(*style) > lastChange(*latest)) {
                latest = style;
            }
        }
        co_return latest;
    }

    // Named, not a temporary: g++ 12 destroys temporaries of an awaited expression twice.
    auto score = [rows, query = std::move(query)] { return scoreRows(query, *rows); };
    const std::optional<QUuid> winner = co_await m_scoring.run(std::move(score));
    const auto chosen =
        winner ? std::find_if(candidates.begin(), candidates.end(),
                              [&](const auto& style) { return style->stableId() == *winner; })
               : candidates.end();
    if (chosen == candidates.end()) {
        Log::warning(
            Log::Category::ai,
            QStringLiteral("StyleEmbeddingService.bestStyle — scoring returned nil winner"),
            channel);
        co_return std::shared_ptr<Style>();
    }
    Log::info(Log::Category::ai,
              QStringLiteral("StyleEmbeddingService.bestStyle — picked best by similarity"),
              {{QStringLiteral("channel"), channelIdentifier},
               {QStringLiteral("style"), (*chosen)->name()},
               {QStringLiteral("candidates"), QString::number(candidates.size())}});
    co_return *chosen;
}

AttributedText StyleEmbeddingService::samplesText(const Style& style) {
    AttributedText out;
    bool first = true;
    for (const auto& sample : samplesInOrder(style)) {
        const AttributedText text = sample->attributedText();
        if (text.length() < 1) {
            continue;
        }
        if (!first) {
            out.append(kSeparator);
        }
        out.append(text);
        first = false;
    }
    return out;
}

QString StyleEmbeddingService::embeddableText(const Style& style) {
    QStringList parts;
    for (const auto& sample : samplesInOrder(style)) {
        const QString text = sample->attributedText().string().trimmed();
        if (!text.isEmpty()) {
            parts.append(text);
        }
    }
    return parts.join(kSeparator);
}

} // namespace penwick
