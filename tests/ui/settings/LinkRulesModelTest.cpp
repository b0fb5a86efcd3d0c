// The link-localisation rules of the Translate page: the editor's working copy, saving and
// deleting (also when the store fails), and importing a rules file from disk.
#include "ui/settings/LinkRulesModel.h"

#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"
#include "support/LogCapture.h"
#include "support/TaskTestUtil.h"
#include "ui/settings/SettingsViewModel.h"
#include "ui/settings/SettingsWriteThrough.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace penwick;
using namespace penwick::test;

namespace {

struct Fixture {
    explicit Fixture(LinkRulesModel::Store store = {})
        : preferences(defaults, nullptr),
          model({&defaults, &scheduler, &viewModel, &preferences, std::move(store)}) {}

    URLLocalizationRule stored(const QString& name, const QString& domain,
                               QList<LocaleMapping> mappings) {
        URLLocalizationRule rule{QUuid::createUuid(), true, name, domain, std::move(mappings)};
        QList<URLLocalizationRule> rules = URLLocalizationRule::loadAll(defaults);
        rules.append(rule);
        URLLocalizationRule::saveAll(rules, defaults);
        model.reload();
        return rule;
    }
    void import(const std::optional<QString>& path) {
        const auto outcome = start(model.importFile(path));
        scheduler.runPending();
        EXPECT_TRUE(outcome->finished);
    }

    VirtualScheduler scheduler;
    UserDefaults defaults;
    SettingsViewModel viewModel{nullptr};
    SettingsWriteThrough preferences;
    LinkRulesModel model;
};

TEST(LinkRulesEditorTest, MappingsSortByLanguageNameAndAPendingPairJoinsOnSave) {
    Fixture f;
    const auto rule = f.stored("Docs", "help.example.com",
                               {{"fr", "fr"}, {"xx", "xx"}, {"de", "de"}, {"en-GB", "en-gb"}});
    f.model.openEditor(rule);
    EXPECT_TRUE(f.viewModel.showRuleEditorModal());
    EXPECT_FALSE(f.model.isNew());
    QStringList order;
    for (const auto& [id, locale] : f.model.mappings())
        order << id;
    EXPECT_EQ(order, (QStringList{"en-GB", "fr", "de", "xx"}))
        << "English (UK), French, German, xx";

    f.model.setSelectedLanguage("it");
    f.model.setNewLocale(" \t ");
    EXPECT_FALSE(f.model.canAddMapping()) << "a locale of blanks";
    f.model.setNewLocale("  it\u00A0");
    EXPECT_TRUE(f.model.canAddMapping());
    f.model.setName("  Docs EU ");
    ASSERT_TRUE(f.model.saveRule());
    EXPECT_FALSE(f.viewModel.showRuleEditorModal());
    const auto rules = URLLocalizationRule::loadAll(f.defaults);
    ASSERT_EQ(rules.size(), 1) << "an edited rule keeps its place";
    EXPECT_EQ(rules[0].name, "Docs EU");
    EXPECT_TRUE(rules[0].localeMappings.contains(LocaleMapping{"it", "it"}));
}

TEST(LinkRulesEditorTest, SaveRefusesWhatCouldReachALinkAndKeepsTheEditorOpen) {
    const struct {
        const char* domain;
        const char* locale;
    } cases[] = {
        {"help.example.com/de", "de"},      {"help.example.com#x", "de"},
        {"https://help.example.com", "de"}, {"help.example.com", ".."},
        {"help.example.com", "de/x"},       {"help.example.com", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.domain) + " " + c.locale);
        Fixture f;
        f.model.openEditor(std::nullopt);
        f.model.setName("Docs");
        f.model.setDomain(QString::fromUtf8(c.domain));
        f.model.setSelectedLanguage("de");
        f.model.setNewLocale("de");
        f.model.addMapping();
        f.model.setMappingLocale(0, QString::fromUtf8(c.locale)); // edited in its row
        EXPECT_FALSE(f.model.saveRule());
        EXPECT_TRUE(f.model.editorError().has_value());
        EXPECT_TRUE(f.viewModel.showRuleEditorModal());
        EXPECT_TRUE(URLLocalizationRule::loadAll(f.defaults).isEmpty());
    }
}

TEST(LinkRulesEditorTest, AFailedStoreKeepsTheListAndTheEditor) {
    bool fail = false;
    Fixture f([&](const QList<URLLocalizationRule>&) { return !fail; });
    f.model.openEditor(std::nullopt);
    f.model.setName("Docs");
    f.model.setDomain("Help.Example.com");
    f.model.setSelectedLanguage("de");
    f.model.setNewLocale("de");
    ASSERT_TRUE(f.model.saveRule());
    ASSERT_EQ(f.model.rules().size(), 1);
    EXPECT_EQ(f.model.rules()[0].domainPattern, "help.example.com");

    LogCapture log;
    fail = true;
    f.model.openEditor(f.model.rules()[0]);
    f.model.setName("Renamed");
    EXPECT_FALSE(f.model.saveRule());
    EXPECT_EQ(f.model.rules()[0].name, "Docs");
    EXPECT_TRUE(f.viewModel.showRuleEditorModal());
    EXPECT_TRUE(f.model.editorError().has_value());
    EXPECT_FALSE(f.model.deleteRule());
    EXPECT_EQ(f.model.rules().size(), 1);
    EXPECT_FALSE(log.contains("URL localization rule saved"));
    EXPECT_FALSE(log.contains("URL localization rule deleted"));

    fail = false;
    EXPECT_TRUE(f.model.deleteRule());
    EXPECT_TRUE(f.model.rules().isEmpty());
    EXPECT_FALSE(f.viewModel.showRuleEditorModal());
}

class LinkRulesImportTest : public ::testing::Test {
protected:
    QString write(const QString& name, const QByteArray& data) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path;
    }
    QTemporaryDir m_dir;
};

TEST_F(LinkRulesImportTest, Outcomes) {
    const QByteArray good = R"({"rules": [
        {"name": "Docs", "domain": "help.example.com", "mappings": {"de": "de-de", "en": "en-us"}},
        {"name": "Bad", "domain": "../etc", "mappings": {"de": "de"}},
        {"name": "Climb", "domain": "x.example", "mappings": {"de": ".."}}]})";
    QByteArray oversize = R"({"rules": [], "pad": ")";
    oversize += QByteArray(LinkRulesModel::kMaxImportBytes, 'x') + "\"}";
    const struct {
        const char* what;
        std::optional<QString> path;
        std::optional<QString> error;
        std::optional<QString> success;
    } cases[] = {
        {"cancelled", std::nullopt, std::nullopt, std::nullopt},
        {"missing", m_dir.filePath("absent.json"),
         QStringLiteral("Couldn't read the file. Please try again."), std::nullopt},
        {"bad json", write("bad.json", "{not json"),
         QStringLiteral("Invalid config format. Check the JSON structure."), std::nullopt},
        {"no valid rule",
         write("none.json",
               R"({"rules": [{"name": "A", "domain": "a/b", "mappings": {"de": "de"}}]})"),
         QStringLiteral("Config file contains no valid rules (1 skipped)."), std::nullopt},
        {"oversize", write("big.json", oversize),
         QStringLiteral("The file is larger than 1 MB, too large for a rules file."), std::nullopt},
        {"good", write("rules.json", good), std::nullopt,
         QStringLiteral("Imported 1 rule from rules.json. 2 entries left out: not a valid host or "
                        "locale. URL Localization was enabled.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.import(c.path);
        EXPECT_EQ(f.model.importError(), c.error);
        EXPECT_EQ(f.model.importSuccess(), c.success);
        const bool imported = c.success.has_value();
        EXPECT_EQ(URLLocalizationRule::loadAll(f.defaults).size(), imported ? 1 : 0);
        EXPECT_EQ(f.defaults.boolValue("urlLocalizationEnabled").value_or(false), imported);
    }
}

TEST_F(LinkRulesImportTest, MergesByNameAndDomainAndLocalisesALink) {
    Fixture f;
    const auto old = f.stored("Docs", "help.example.com", {{"fr", "fr-fr"}});
    f.stored("Other", "other.example", {{"de", "de"}});
    f.preferences.commit(SettingsPreference::urlLocalizationEnabled, true);
    f.import(write("rules.json", R"({"rules": [
        {"name": "Docs", "domain": "help.example.com", "enabled": true,
         "mappings": {"de": "de-de", "en": "en-us"}},
        {"name": "New", "domain": "new.example", "mappings": {"de": "de"}}]})"));
    EXPECT_EQ(f.model.importSuccess(), QStringLiteral("Imported 2 rules from rules.json."));
    const auto rules = URLLocalizationRule::loadAll(f.defaults);
    ASSERT_EQ(rules.size(), 3);
    EXPECT_EQ(rules[0].name, "Docs") << "replaced in place";
    EXPECT_NE(rules[0].id, old.id);
    EXPECT_EQ(rules[2].name, "New");
    EXPECT_EQ(URLLocalizationRule::activeRules(f.defaults).size(), 3);
}

} // namespace
