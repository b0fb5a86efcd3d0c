#pragma once

#include "ai/HashedNgramEmbedder.h"
#include "ai/NLContextualEmbeddingProvider.h"
#include "foundation/VirtualScheduler.h"
#include "model/FloatVectorCodec.h"
#include "model/Style.h"
#include "model/StyleChannelConnection.h"
#include "model/StyleEmbedding.h"
#include "model/StyleSample.h"
#include "model/Template.h"
#include "model/TemplateEmbedding.h"
#include "model/WorkspaceManager.h"
#include "platform/language/FakeLanguageRecognizer.h"
#include "platform/store/ModelContainer.h"
#include "platform/store/ModelContext.h"
#include "platform/text/AttributedText.h"
#include "support/LogCapture.h"
#include "translation/BackgroundTranslationBroker.h"

#include <QHash>
#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace penwick::test {

// An embedding provider under the test's control: vectors by exact text (the hashed embedder's
// for other texts), texts that fail, a revision that names its model, and time each embedding
// takes on the virtual clock.
class FakeEmbeddingProvider final : public NLContextualEmbeddingProvider {
public:
    explicit FakeEmbeddingProvider(Scheduler& scheduler) : m_scheduler(scheduler) {}

    Task<std::vector<float>> embed(QString text, TemplateEmbeddingScript script) override {
        embedded.append(text);
        scripts.append(script);
        maxInFlight = std::max(maxInFlight, ++inFlight);
        if (latency > Duration::zero()) {
            co_await m_scheduler.sleep(latency);
        }
        --inFlight;
        for (const QString& word : failingWords) {
            if (text.contains(word)) {
                throw NLContextualEmbeddingProviderError::makeEmbeddingFailed(
                    TemplateEmbeddingScripts::rawValue(script));
            }
        }
        if (const auto found = vectors.constFind(text); found != vectors.cend()) {
            co_return *found;
        }
        co_return HashedNgramEmbedder::embed(text, script);
    }

    QString modelIdentifier(TemplateEmbeddingScript script) const override {
        return QStringLiteral("Fake.%1.v%2")
            .arg(TemplateEmbeddingScripts::rawValue(script))
            .arg(revision);
    }

    std::optional<QString> detectDominantLanguage(const QString& text) const override {
        return recognizer.dominantLanguage(text.trimmed());
    }

    int dimension(TemplateEmbeddingScript) const override {
        return HashedNgramEmbedder::kDimension;
    }

    int callsFor(const QString& word) const {
        return int(std::count_if(embedded.begin(), embedded.end(),
                                 [&](const QString& text) { return text.contains(word); }));
    }

    QHash<QString, std::vector<float>> vectors;
    QStringList failingWords;
    Duration latency{0};
    int revision = 1;
    QStringList embedded;
    QList<TemplateEmbeddingScript> scripts;
    int inFlight = 0;
    int maxInFlight = 0;
    FakeLanguageRecognizer recognizer;

private:
    Scheduler& m_scheduler;
};

// Translates by table, taking `latency` of virtual time.
class FakeTemplateBodyTranslator final : public TemplateBodyTranslator {
public:
    explicit FakeTemplateBodyTranslator(Scheduler& scheduler) : m_scheduler(scheduler) {}

    Task<std::optional<QString>> translateToEnglish(QString text, QString) override {
        ++calls;
        if (latency > Duration::zero()) {
            co_await m_scheduler.sleep(latency);
        }
        for (auto it = translations.cbegin(); it != translations.cend(); ++it) {
            if (text.contains(it.key())) {
                co_return it.value();
            }
        }
        co_return std::nullopt;
    }

    QHash<QString, QString> translations;
    Duration latency{0};
    int calls = 0;

private:
    Scheduler& m_scheduler;
};

// The record schema on an in-memory store, with the model's "now" on the virtual clock.
class RetrievalStoreTest : public ::testing::Test {
public:
    RetrievalStoreTest()
        : m_clockOverride(m_clock),
          m_container(std::make_unique<ModelContainer>(WorkspaceManager::modelSchema(),
                                                       ModelConfiguration::inMemory())) {}

    ModelContext& context() { return m_container->mainContext(); }
    // What has been saved, seen through a context of its own.
    std::unique_ptr<ModelContext> savedView() {
        return std::make_unique<ModelContext>(*m_container);
    }

    std::shared_ptr<Template> addTemplate(const QString& title, const QString& body,
                                          std::optional<QString> orgId = std::nullopt,
                                          std::optional<QString> sourceLanguage = std::nullopt) {
        TemplateContent content;
        content.body = body;
        auto t = context().insert(
            Template::create(title, content, 0, qint64(body.size()), 0, nullptr, orgId));
        t->setSourceLanguage(sourceLanguage);
        context().save();
        return t;
    }

    // Edits a template as the template store does: new body, stamped now.
    void editTemplate(const std::shared_ptr<Template>& t, const QString& body) {
        t->setBody(body);
        t->setUpdatedAt(m_clock.currentDateTime());
        context().save();
    }

    std::shared_ptr<Style> addStyle(const QString& name, const QStringList& channels,
                                    const QStringList& samples,
                                    std::optional<QString> orgId = std::nullopt,
                                    bool isActive = true) {
        auto style = context().insert(Style::create(name, 0, false, isActive, std::nullopt,
                                                    std::nullopt, orgId, std::nullopt));
        qint64 order = 0;
        for (const QString& channel : channels) {
            context().insert(StyleChannelConnection::create(style, channel, channel, order++));
        }
        order = 0;
        for (const QString& text : samples) {
            auto sample = StyleSample::create(style, QByteArray(), order++);
            sample->setAttributedText(AttributedText(text));
            context().insert(sample);
        }
        context().save();
        return style;
    }

    std::shared_ptr<StyleEmbedding>
    addStyleRow(const std::shared_ptr<Style>& style, const std::vector<float>& vector,
                const QString& modelIdentifier,
                const QString& scriptCode = QStringLiteral("latin")) {
        auto row = std::make_shared<StyleEmbedding>();
        row->setStyleId(style->stableId());
        row->setOrgId(style->orgId());
        row->setModelIdentifier(modelIdentifier);
        row->setModelVersion(1);
        row->setDimension(qint64(vector.size()));
        row->setVector(encodeFloatVector(vector));
        row->setNativeScriptCode(scriptCode);
        row->setUpdatedAt(m_clock.currentDateTime());
        row = context().insert(row);
        context().save();
        return row;
    }

    template <typename T> std::vector<std::shared_ptr<T>> saved() {
        auto view = savedView();
        auto records = view->fetch<T>();
        m_views.push_back(std::move(view)); // records belong to their context
        return records;
    }

    VirtualScheduler m_clock;
    ModelClock::Override m_clockOverride;
    std::unique_ptr<ModelContainer> m_container;
    std::vector<std::unique_ptr<ModelContext>> m_views;
    LogCapture m_log;
};

} // namespace penwick::test
