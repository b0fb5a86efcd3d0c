#include "ai/RetrievalTestSupport.h"
#include "ai/StyleEmbeddingService.h"
#include "support/TaskTestUtil.h"

#include <functional>

namespace penwick {
namespace {

class StyleChoiceTest : public test::RetrievalStoreTest {
public:
    StyleChoiceTest() : service(provider, m_clock) {
        provider->vectors[QStringLiteral("query")] = {0, 1};
        formal = addStyle(QStringLiteral("Formal"), {QStringLiteral("com.slack")},
                          {QStringLiteral("Dear team")});
        casual = addStyle(QStringLiteral("Casual"), {QStringLiteral("com.slack")},
                          {QStringLiteral("hey folks")});
        addStyle(QStringLiteral("Inactive"), {QStringLiteral("com.slack")}, {QStringLiteral("x")},
                 std::nullopt, false);
        addStyle(QStringLiteral("No samples"), {QStringLiteral("com.slack")}, {});
        addStyle(QStringLiteral("Other workspace"), {QStringLiteral("com.slack")},
                 {QStringLiteral("x")}, QStringLiteral("org-1"));
        addStyle(QStringLiteral("Mail"), {QStringLiteral("com.mail"), QStringLiteral("web.x.com")},
                 {QStringLiteral("Kind regards")});
    }

    QString choose(const QString& channel, const QString& text = QStringLiteral("query")) {
        auto out = test::start(service.bestStyle(channel, text, context(), std::nullopt));
        m_clock.runPending();
        EXPECT_TRUE(out->finished && out->value);
        return out->value && *out->value ? (*out->value)->name() : QString();
    }

    QString current() const { return provider->modelIdentifier(TemplateEmbeddingScript::latin); }

    std::shared_ptr<test::FakeEmbeddingProvider> provider =
        std::make_shared<test::FakeEmbeddingProvider>(m_clock);
    StyleEmbeddingService service;
    std::shared_ptr<Style> formal;
    std::shared_ptr<Style> casual;
};

TEST_F(StyleChoiceTest, ChoiceByChannel) {
    const struct Case {
        const char* name;
        QString channel;
        QString text;
        std::function<void(StyleChoiceTest&)> setUp;
        QString chosen;
        QString logLine;
        bool embeds;
    } cases[] = {
        {"blank channel", "", "query", {}, "", "", false},
        {"blank text", "com.slack", " \n ", {}, "", "", false},
        {"channels match exactly",
         "COM.SLACK",
         "query",
         {},
         "",
         "StyleEmbeddingService.bestStyle — no styles in channel {channel=COM.SLACK}",
         false},
        {"one candidate, no vector needed",
         "web.x.com",
         "query",
         {},
         "Mail",
         "StyleEmbeddingService.bestStyle — single style in channel {channel=web.x.com, "
         "style=Mail}",
         false},
        {"no vectors yet: the first of equal stamps",
         "com.slack",
         "query",
         {},
         "Formal",
         "no embeddings for channel candidates yet, falling back to most-recent",
         true},
        {"no vectors yet: the latest change", "com.slack", "query",
         [](StyleChoiceTest& t) { t.casual->setUpdatedAt(t.m_clock.currentDateTime().addSecs(5)); },
         "Casual", "falling back to most-recent", true},
        {"the most similar vector", "com.slack", "query",
         [](StyleChoiceTest& t) {
             t.addStyleRow(t.formal, {1, 0}, t.current());
             t.addStyleRow(t.casual, {0.1f, 1}, t.current());
         },
         "Casual",
         "StyleEmbeddingService.bestStyle — picked best by similarity {candidates=2, "
         "channel=com.slack, style=Casual}",
         true},
        {"only styles with a vector can win", "com.slack", "query",
         [](StyleChoiceTest& t) {
             t.addStyleRow(t.casual, {1, 0}, t.current());
         },
         "Casual", "picked best by similarity", true},
        {"equal scores: the earlier row", "com.slack", "query",
         [](StyleChoiceTest& t) {
             t.addStyleRow(t.casual, {0, 2}, t.current());
             t.addStyleRow(t.formal, {0, 1}, t.current());
         },
         "Casual", "picked best by similarity", true},
        {"a row of another length scores 0 and beats a negative one", "com.slack", "query",
         [](StyleChoiceTest& t) {
             t.addStyleRow(t.formal, {0, -1}, t.current());
             t.addStyleRow(t.casual, {1, 1, 1}, t.current());
         },
         "Casual", "picked best by similarity", true},
        {"a score of -1 never wins", "com.slack", "query",
         [](StyleChoiceTest& t) {
             t.addStyleRow(t.formal, {0, -1}, t.current());
         },
         "", "StyleEmbeddingService.bestStyle — scoring returned nil winner {channel=com.slack}",
         true},
        {"vectors of another model are not compared", "com.slack", "query",
         [](StyleChoiceTest& t) {
             t.addStyleRow(t.formal, {0, 1}, QStringLiteral("Fake.latin.v0"));
             t.addStyleRow(t.formal, {0, 1}, QStringLiteral("Fake.cyrillic.v1"),
                           QStringLiteral("cyrillic"));
             t.addStyleRow(t.casual, {1, 0.1f}, t.current());
         },
         "Casual", "picked best by similarity", true},
        {"vectors of another script are not compared", "com.slack", "query",
         [](StyleChoiceTest& t) {
             t.addStyleRow(t.formal, {0, 1}, t.current(), QStringLiteral("greek"));
         },
         "Formal", "falling back to most-recent", true},
        {"the text cannot be embedded", "com.slack", "poison",
         [](StyleChoiceTest& t) { t.provider->failingWords << QStringLiteral("poison"); }, "",
         "StyleEmbeddingService.bestStyle failed {error=embeddingFailed(scriptCode: latin)}", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& row : context().fetch<StyleEmbedding>()) {
            context().remove(row);
        }
        casual->setUpdatedAt(std::nullopt);
        provider->failingWords.clear();
        context().save();
        provider->embedded.clear();
        m_log.clear();
        if (c.setUp) {
            c.setUp(*this);
        }
        EXPECT_EQ(choose(c.channel, c.text), c.chosen);
        if (c.logLine.isEmpty()) {
            EXPECT_TRUE(m_log.lines(QStringLiteral("ai")).isEmpty());
        } else {
            EXPECT_TRUE(m_log.contains(c.logLine)) << m_log.lines().join('\n').toStdString();
        }
        EXPECT_EQ(!provider->embedded.isEmpty(), c.embeds);
    }
}

TEST_F(StyleChoiceTest, CandidatesAreTheWorkspacesActiveStylesWithSamples) {
    QStringList names;
    for (const auto& style :
         service.candidateStyles(QStringLiteral("com.slack"), context(), std::nullopt)) {
        names << style->name();
    }
    EXPECT_EQ(names, (QStringList{"Formal", "Casual"}));
    const auto team =
        service.candidateStyles(QStringLiteral("com.slack"), context(), QStringLiteral("org-1"));
    ASSERT_EQ(team.size(), 1u);
    EXPECT_EQ(team.front()->name(), QStringLiteral("Other workspace"));
}

TEST_F(StyleChoiceTest, SamplesJoinInSortOrderWithoutEmptyOnes) {
    auto style = addStyle(QStringLiteral("Joined"), {}, {});
    const struct {
        const char* text;
        qint64 order;
    } samples[] = {{"second", 2}, {"", 0}, {"first", 1}, {"  \n ", 3}, {"third", 3}};
    for (const auto& s : samples) {
        auto sample = StyleSample::create(style, QByteArray(), s.order);
        sample->setAttributedText(AttributedText(QString::fromUtf8(s.text)));
        context().insert(sample);
    }
    context().save();
    EXPECT_EQ(StyleEmbeddingService::embeddableText(*style),
              QStringLiteral("first\n---\nsecond\n---\nthird"));
    EXPECT_EQ(StyleEmbeddingService::samplesText(*style).string(),
              QStringLiteral("first\n---\nsecond\n---\n  \n \n---\nthird"));
    auto blank = addStyle(QStringLiteral("Blank"), {}, {QStringLiteral(" ")});
    EXPECT_EQ(StyleEmbeddingService::embeddableText(*blank), QString());
}

TEST_F(StyleChoiceTest, EmbeddingABlankTextIsRefused) {
    auto out = test::start(service.embed(QStringLiteral(" \n"), TemplateEmbeddingScript::latin));
    m_clock.runPending();
    ASSERT_TRUE(out->finished);
    EXPECT_TRUE(out->failedWith<StyleEmbeddingServiceError>());
    EXPECT_TRUE(provider->embedded.isEmpty());
}

} // namespace
} // namespace penwick
