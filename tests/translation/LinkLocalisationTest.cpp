#include "foundation/UserDefaults.h"
#include "support/LogCapture.h"
#include "translation/TranslationPreferences.h"
#include "translation/TranslationTestSupport.h"
#include "translation/URLLocalizer.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace penwick {
namespace {

URLLocalizationRule rule(const QString& domain, QList<LocaleMapping> mappings,
                         bool enabled = true) {
    return {QUuid::createUuid(), enabled, domain, domain, std::move(mappings)};
}

const QList<URLLocalizationRule> kRules = {
    rule("help.example.com", {{"de", "de-de"}, {"en", "en-us"}, {"fr", "fr-fr"}}),
};

std::optional<QString> rewrite(const QString& link, const QString& target,
                               const QList<URLLocalizationRule>& rules = kRules) {
    const bool scheme = link.contains(QStringLiteral("://"));
    return URLLocalizer::localizedURLString(link, QUrl(scheme ? link : "https://" + link), target,
                                            rules);
}

TEST(URLLocalizer, RewritesTheFirstOtherLocaleSegment) {
    struct Case {
        const char* link;
        const char* target;
        std::optional<QString> out;
    };
    const Case cases[] = {
        {"https://help.example.com/en-us/articles/1", "de",
         "https://help.example.com/de-de/articles/1"},
        {"https://HELP.Example.com/en-us", "fr", "https://HELP.Example.com/fr-fr"},
        {"https://help.example.com/en-us?x=1", "de-AT", "https://help.example.com/de-de?x=1"},
        {"https://help.example.com/en-us#top", "fr", "https://help.example.com/fr-fr#top"},
        {"https://help.example.com/de-de/a", "de", std::nullopt},
        {"https://help.example.com/en-usa/a", "de", std::nullopt},
        {"https://docs.help.example.com/en-us", "de", std::nullopt},
        {"https://help.example.com/en-us", "ja", std::nullopt},
        {"https://help.example.com/fr-fr/x/en-us", "de", "https://help.example.com/de-de/x/en-us"},
        {"help.example.com/en-us/a", "de", "help.example.com/de-de/a"},
        {"https://help.example.com/en-us", "DE", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rewrite(c.link, c.target), c.out) << c.link << " → " << c.target;
    }
}

TEST(URLLocalizer, LaterRuleForTheSameDomainServesWhatTheFirstCannot) {
    const QList<URLLocalizationRule> rules = {
        rule("x.test", {{"de", "de"}, {"en", "en"}}),
        rule("X.TEST", {{"ja", "jp"}, {"en", "en"}}),
    };
    EXPECT_EQ(rewrite("https://x.test/en/a", "ja", rules), QStringLiteral("https://x.test/jp/a"));
    EXPECT_EQ(rewrite("https://x.test/en/a", "de", {}), std::nullopt);
}

TEST(URLLocalizer, LinksInTextAndRunsAreRewrittenEachOnItsOwn) {
    const QString text =
        QStringLiteral("See <pw1>https://help.example.com/en-us/a</pw1>, or "
                       "(www.help.example.com/fr-fr/b). Also https://other.test/en-us.");
    const QList<URLLocalizationRule> rules = {
        kRules.first(), rule("www.help.example.com", {{"de", "de-de"}, {"fr", "fr-fr"}})};
    EXPECT_EQ(URLLocalizer::localizeLinks(text, "de", rules),
              QStringLiteral("See <pw1>https://help.example.com/de-de/a</pw1>, or "
                             "(www.help.example.com/de-de/b). Also https://other.test/en-us."));
    EXPECT_EQ(URLLocalizer::localizeLinks(text, "de", {}), text);

    InlineFormatRun linked;
    linked.link = QUrl("https://help.example.com/en-us/c");
    InlineFormatRun plainRun;
    const auto runs = URLLocalizer::localizeLinks({{1, linked}, {2, plainRun}}, "fr", kRules);
    EXPECT_EQ(runs.value(1).link, QUrl("https://help.example.com/fr-fr/c"));
    EXPECT_FALSE(runs.value(2).link);
    // A rewrite that is no valid address keeps the old link.
    const auto broken = URLLocalizer::localizeLinks(
        {{1, linked}}, "de", {rule("help.example.com", {{"de", "a b%"}, {"x", "en-us"}})});
    EXPECT_EQ(broken.value(1).link, linked.link);
}

class TranslationPreferencesTest : public ::testing::Test {
protected:
    UserDefaults defaults;
    test::LogCapture log;

    void storeRules(const QByteArray& json) {
        defaults.setValue(QStringLiteral("urlLocalizationRules"), json);
    }
};

TEST_F(TranslationPreferencesTest, PreferencesReadWithTheirDefaults) {
    EXPECT_EQ(TranslationPreferences::pasteBehavior(defaults),
              TranslationPasteBehavior::autoReplace);
    defaults.setValue("translationPasteBehavior", "copy_only");
    EXPECT_EQ(TranslationPreferences::pasteBehavior(defaults), TranslationPasteBehavior::copyOnly);
    defaults.setValue("translationPasteBehavior", "sideways");
    EXPECT_EQ(TranslationPreferences::pasteBehavior(defaults),
              TranslationPasteBehavior::autoReplace);

    EXPECT_EQ(TranslationPreferences::headerTemplate(defaults),
              QStringLiteral("(Translated from: {source_language})"));
    defaults.setValue("translateHeaderTemplate", " \n ");
    EXPECT_EQ(TranslationPreferences::headerTemplate(defaults),
              QStringLiteral("(Translated from: {source_language})"));
    defaults.setValue("translateHeaderTemplate", "  From {source_language}\n");
    EXPECT_EQ(TranslationPreferences::headerTemplate(defaults),
              QStringLiteral("From {source_language}"));
    EXPECT_FALSE(TranslationPreferences::headerEnabled(defaults));
}

TEST_F(TranslationPreferencesTest, RulesRoundTripAndOnlyEnabledOnesAreActiveWhileSwitchedOn) {
    const QList<URLLocalizationRule> rules = {kRules.first(),
                                              rule("off.test", {{"de", "de"}}, false)};
    ASSERT_TRUE(URLLocalizationRule::saveAll(rules, defaults));
    EXPECT_EQ(URLLocalizationRule::loadAll(defaults), rules);
    EXPECT_TRUE(URLLocalizationRule::activeRules(defaults).isEmpty());
    defaults.setValue("urlLocalizationEnabled", true);
    EXPECT_EQ(URLLocalizationRule::activeRules(defaults),
              QList<URLLocalizationRule>{rules.first()});
}

TEST_F(TranslationPreferencesTest, MappingsAreReadTolerantly) {
    storeRules(R"([
        {"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","isEnabled":true,"name":"a","domainPattern":"a",
         "localeMappings":{"fr":"fr-fr","de":"de-de"}},
        {"id":"6F9619FF-8B86-D011-B42D-00C04FC964FE","isEnabled":true,"name":"b","domainPattern":"b"},
        {"id":"6F9619FF-8B86-D011-B42D-00C04FC964FD","isEnabled":true,"name":"c","domainPattern":"c",
         "localeMappings":[{"languageId":"de"}]}
    ])");
    const auto rules = URLLocalizationRule::loadAll(defaults);
    ASSERT_EQ(rules.size(), 3);
    EXPECT_EQ(rules[0].localeMappings, (QList<LocaleMapping>{{"de", "de-de"}, {"fr", "fr-fr"}}));
    EXPECT_TRUE(rules[1].localeMappings.isEmpty());
    EXPECT_TRUE(rules[2].localeMappings.isEmpty());
}

// One broken rule used to empty the whole list, and the next save then erased every rule.
TEST_F(TranslationPreferencesTest, BrokenRuleIsReportedAndNeitherHidesNorErasesTheOthers) {
    storeRules(R"([
        {"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","isEnabled":true,"name":"good",
         "domainPattern":"a.test","localeMappings":[]},
        {"id":"6F9619FF-8B86-D011-B42D-00C04FC964FE","isEnabled":true,"domainPattern":"b.test"}
    ])");
    const auto loaded = URLLocalizationRule::load(defaults);
    ASSERT_EQ(loaded.rules.size(), 1);
    EXPECT_EQ(loaded.rules[0].name, QStringLiteral("good"));
    ASSERT_EQ(loaded.problems.size(), 1);
    EXPECT_EQ(loaded.problems[0].index, 1);
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to decode URL localization rule"), "settings"));

    URLLocalizationRule edited = loaded.rules[0];
    edited.name = QStringLiteral("renamed");
    ASSERT_TRUE(URLLocalizationRule::saveAll({edited}, defaults));
    EXPECT_EQ(URLLocalizationRule::loadAll(defaults).at(0).name, QStringLiteral("renamed"));
    const QJsonArray stored =
        QJsonDocument::fromJson(*defaults.dataValue("urlLocalizationRules")).array();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored.at(1).toObject().value("domainPattern").toString(), QStringLiteral("b.test"));
}

TEST_F(TranslationPreferencesTest, UnreadableDataGivesNoRulesAndALogLine) {
    storeRules("{not json");
    EXPECT_TRUE(URLLocalizationRule::loadAll(defaults).isEmpty());
    EXPECT_TRUE(
        log.contains(QStringLiteral("Failed to decode URL localization rules"), "settings"));
}

TEST(LocalizationConfigFile, ImportKeepsUsableEntriesInFileOrder) {
    const auto file = LocalizationConfigFile::decode(R"({"rules":[
        {"name":" Help ","domain":" Help.Example.com ","mappings":{"fr":"fr-fr","de":"de-de"}},
        {"name":"off","domain":"x.test","enabled":false,"mappings":{"de":"de"}},
        {"name":"null","domain":"y.test","enabled":null,"mappings":{"de":"de"}},
        {"name":"   ","domain":"z.test","mappings":{"de":"de"}},
        {"name":"empty","domain":"w.test","mappings":{}}
    ], "extra": 1})");
    ASSERT_TRUE(file);
    const auto rules = LocalizationConfigFile::decodeRules(file->rules);
    ASSERT_EQ(rules.size(), 3);
    EXPECT_EQ(rules[0].name, QStringLiteral("Help"));
    EXPECT_EQ(rules[0].domainPattern, QStringLiteral("Help.Example.com"));
    EXPECT_EQ(rules[0].localeMappings.first().languageId, QStringLiteral("de"));
    EXPECT_FALSE(rules[1].isEnabled);
    EXPECT_TRUE(rules[2].isEnabled);
    EXPECT_NE(LocalizationConfigFile::decodeRules(file->rules)[0].id, rules[0].id);

    QString error;
    EXPECT_FALSE(
        LocalizationConfigFile::decode(R"({"rules":[{"name":"a","mappings":{}}]})", &error));
    EXPECT_TRUE(error.contains(QStringLiteral("domain")));
    EXPECT_FALSE(LocalizationConfigFile::decode(R"({"rules":[{"name":"a","domain":"b",
        "enabled":"yes","mappings":{}}]})"));
    EXPECT_EQ(LocalizationConfigFile::decode(file->encode())->rules, file->rules);
}

} // namespace
} // namespace penwick

namespace penwick {
namespace {

TEST(URLLocalizationRuleCheck, OnlyABareHostAndOnePathSegmentPass) {
    const struct {
        const char* domain;
        std::optional<QString> host;
    } domains[] = {
        {"help.example.com", "help.example.com"},
        {" Help.Example.COM\t", "help.example.com"},
        {"bücher.example", "xn--bcher-kva.example"},
        {"example.com/de", std::nullopt},
        {"https://example.com", std::nullopt},
        {"example.com#x", std::nullopt},
        {"example.com:8080", std::nullopt},
        {"user@example.com", std::nullopt},
        {"..", std::nullopt},
        {"a..b", std::nullopt},
        {".example.com", std::nullopt},
        {"exa mple.com", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& d : domains) {
        EXPECT_EQ(URLLocalizationRule::normalizedDomain(QString::fromUtf8(d.domain)), d.host)
            << d.domain;
    }
    for (const char* good : {"de", "pt-BR", "en_us", "v2.1"}) {
        EXPECT_TRUE(URLLocalizationRule::isValidLocale(QString::fromUtf8(good))) << good;
    }
    for (const char* bad : {"", "/", "..", ".", "de/..", "#top", "de?x=1", "de de", "%2e%2e"}) {
        EXPECT_FALSE(URLLocalizationRule::isValidLocale(QString::fromUtf8(bad))) << bad;
    }
}

TEST(URLLocalizationRuleCheck, TheLocaliserSkipsWhatIsNotValid) {
    // A stored rule whose locales would climb out of the path, or whose domain is not a host.
    const QList<URLLocalizationRule> rules = {
        {QUuid::createUuid(), true, "bad", "help.example.com", {{"de", ".."}, {"en", "en-us"}}},
        {QUuid::createUuid(), true, "worse", "evil.example/x", {{"de", "de"}, {"en", "en"}}},
    };
    EXPECT_EQ(URLLocalizer::localizedURLString("https://help.example.com/en-us/a",
                                               QUrl("https://help.example.com/en-us/a"), "de",
                                               rules),
              std::nullopt);
    EXPECT_EQ(URLLocalizer::localizedURLString("https://evil.example/en/a",
                                               QUrl("https://evil.example/en/a"), "de", rules),
              std::nullopt);
    // An international domain matches its link however the link spells the host.
    const QList<URLLocalizationRule> idn = {
        {QUuid::createUuid(), true, "books", "Bücher.example", {{"de", "de"}, {"en", "en"}}}};
    EXPECT_EQ(URLLocalizer::localizedURLString("https://xn--bcher-kva.example/en/a",
                                               QUrl("https://xn--bcher-kva.example/en/a"), "de",
                                               idn),
              QStringLiteral("https://xn--bcher-kva.example/de/a"));
}

} // namespace
} // namespace penwick
