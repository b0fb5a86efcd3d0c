#include "logging/AnalyticsEvent.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

namespace penwick::test {
namespace {

using Kind = AnalyticsEvent::Kind;
using FieldType = AnalyticsEvent::FieldType;

// The naming rules the catalogue follows, applied independently of it.
QString nameFromCase(const QString& caseName) {
    QString spaced = caseName;
    spaced[0] = spaced[0].toUpper();
    spaced.replace(QStringLiteral("HelperWick"), QStringLiteral("Helperwick"));
    spaced.replace(QRegularExpression(QStringLiteral("(?<!^)([A-Z])")), QStringLiteral(" \\1"));
    return spaced.replace(QStringLiteral("Helperwick"), QStringLiteral("HelperWick"));
}

QString keyFromLabel(const QString& label) {
    QString key = label;
    return key.replace(QRegularExpression(QStringLiteral("([A-Z])")), QStringLiteral("_\\1"))
        .toLower();
}

TEST(AnalyticsCatalogue, EveryNameAndKeyFollowsTheNamingRules) {
    const auto& table = AnalyticsEvent::catalogue();
    ASSERT_EQ(table.size(), 72u);
    EXPECT_EQ(AnalyticsEvent::kEventCount, 72);
    QSet<QString> names;
    int withoutPayload = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& entry = table[i];
        SCOPED_TRACE(entry.caseName);
        EXPECT_EQ(static_cast<std::size_t>(entry.kind), i);
        EXPECT_EQ(QString::fromLatin1(entry.eventName),
                  nameFromCase(QString::fromLatin1(entry.caseName)));
        names.insert(QString::fromLatin1(entry.eventName));
        withoutPayload += entry.hasPayload ? 0 : 1;
        EXPECT_EQ(entry.hasPayload, !entry.fields.empty());
        for (const auto& field : entry.fields) {
            const QString label = QString::fromLatin1(field.label);
            const bool exception = entry.kind == Kind::activationMilestoneCompleted &&
                                   label == QStringLiteral("completedCount");
            EXPECT_EQ(QString::fromLatin1(field.key),
                      exception ? QStringLiteral("milestones_completed_count")
                                : keyFromLabel(label));
        }
    }
    EXPECT_EQ(names.size(), 72);
    EXPECT_EQ(withoutPayload, 3);
    EXPECT_EQ(QString::fromLatin1(table.front().caseName), QStringLiteral("appLaunched"));
    EXPECT_EQ(QString::fromLatin1(table[68].caseName), QStringLiteral("errorOccurred"));
    EXPECT_EQ(QString::fromLatin1(table.back().caseName), QStringLiteral("rewriteResultCopied"));
}

TEST(AnalyticsCatalogue, NameRulesKeepTheirExceptions) {
    EXPECT_EQ(nameFromCase("dictationRecordingStopped"), "Dictation Recording Stopped");
    EXPECT_EQ(nameFromCase("whatsNewViewed"), "Whats New Viewed");
    EXPECT_EQ(nameFromCase("templateSavedFromHelperWick"), "Template Saved From HelperWick");
    EXPECT_EQ(AnalyticsEvent(analytics::helperWickToolResult{}).eventName(),
              QStringLiteral("HelperWick Tool Result"));
    EXPECT_EQ(AnalyticsEvent(analytics::menubarHintShown{}).eventName(),
              QStringLiteral("Menubar Hint Shown"));
}

// Fills every optional member of a payload, whatever the event.
void fillIfOptional(std::optional<QString>& member) {
    member = QStringLiteral("v");
}
void fillIfOptional(std::optional<qint64>& member) {
    member = 7;
}
template <typename T> void fillIfOptional(T&) {}

#define FILL_OPEN(c, n) [[maybe_unused]] void fillOptionals(analytics::c& p) {
#define FILL_FIELD(c, type, label, key) fillIfOptional(p.label);
#define FILL_CLOSE(c) }
#define FILL_BARE(c, n)                                                                            \
    [[maybe_unused]] void fillOptionals(analytics::c&) {}
PENWICK_ANALYTICS_CATALOGUE(FILL_OPEN, FILL_FIELD, FILL_CLOSE, FILL_BARE)

template <std::size_t I> AnalyticsEvent makeEvent(bool withOptionals) {
    std::variant_alternative_t<I, AnalyticsEvent::Payload> payload{};
    if (withOptionals)
        fillOptionals(payload);
    return AnalyticsEvent(payload);
}

AnalyticsEvent makeEvent(Kind kind, bool withOptionals) {
    using Maker = AnalyticsEvent (*)(bool);
    static const auto makers = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<Maker, sizeof...(I)>{&makeEvent<I>...};
    }
    (std::make_index_sequence<AnalyticsEvent::kEventCount>());
    return makers[static_cast<std::size_t>(kind)](withOptionals);
}

// Every event's dictionary holds exactly the catalogue's keys with the catalogue's types when
// every optional value is present, and only the required keys when none is.
TEST(AnalyticsCatalogue, PropertiesFollowTheTableForEveryEvent) {
    for (const auto& entry : AnalyticsEvent::catalogue()) {
        SCOPED_TRACE(entry.caseName);
        const AnalyticsEvent bare = makeEvent(entry.kind, false);
        const AnalyticsEvent full = makeEvent(entry.kind, true);
        EXPECT_EQ(bare.kind(), entry.kind);
        EXPECT_EQ(bare.eventName(), QString::fromLatin1(entry.eventName));
        if (!entry.hasPayload) {
            EXPECT_FALSE(bare.properties().has_value());
            continue;
        }
        const QVariantMap required = *bare.properties();
        const QVariantMap all = *full.properties();
        int requiredCount = 0;
        for (const auto& field : entry.fields) {
            const QString key = QString::fromLatin1(field.key);
            const bool optional =
                field.type == FieldType::OptString || field.type == FieldType::OptInt;
            requiredCount += optional ? 0 : 1;
            EXPECT_EQ(required.contains(key), !optional) << field.key;
            ASSERT_TRUE(all.contains(key)) << field.key;
            const int expectedType =
                field.type == FieldType::Bool ? QMetaType::Bool
                : (field.type == FieldType::Int || field.type == FieldType::OptInt)
                    ? QMetaType::LongLong
                    : QMetaType::QString;
            EXPECT_EQ(all.value(key).typeId(), expectedType) << field.key;
        }
        EXPECT_EQ(required.size(), requiredCount);
        EXPECT_EQ(all.size(), static_cast<qsizetype>(entry.fields.size()));
    }
}

TEST(AnalyticsEvent, OptionalValuesAppearOnlyWhenPresent) {
    const AnalyticsEvent pasted(analytics::helperWickTemplatePasted{.templateId = "abc",
                                                                    .pasteMethod = "auto_paste",
                                                                    .hasRichBody = true,
                                                                    .sessionDurationMs = 1200});
    EXPECT_EQ(pasted.properties()->keys(),
              QStringList({"has_rich_body", "paste_method", "session_duration_ms", "template_id"}));
    EXPECT_EQ(pasted.properties()->value("has_rich_body").typeId(), QMetaType::Bool);

    const AnalyticsEvent changed(
        analytics::settingChanged{.settingName = "helperwick_enabled", .newValue = ""});
    EXPECT_FALSE(changed.properties()->contains("previous_value"));
    EXPECT_EQ(changed.properties()->value("new_value"), QVariant(QString()));

    const AnalyticsEvent milestone(analytics::activationMilestoneCompleted{
        .milestoneName = "voiceTranscriptionUsed", .milestoneIndex = 2, .completedCount = 3});
    EXPECT_EQ(milestone.properties()->value("milestones_completed_count"), QVariant(qint64(3)));
    EXPECT_FALSE(AnalyticsEvent(analytics::sessionEnded{}).properties().has_value());
}

TEST(AnalyticsErrorEvent, BuildsItsFieldsFromTheLogLine) {
    const AnalyticsEvent plain = AnalyticsEvent::errorOccurred("sync", "Push failed", {}, {});
    EXPECT_EQ(*plain.properties(), (QVariantMap{{"error_domain", "sync"},
                                                {"error_message", "Push failed"},
                                                {"is_user_facing", false}}));

    const AnalyticsEvent full = AnalyticsEvent::errorOccurred(
        "ai", "Draft failed", LogError("AIError", 3, "Timed out"),
        Log::Metadata{
            {"user_facing", "true"}, {"feature_name", "draft"}, {"stage", "composition"}});
    const QVariantMap p = *full.properties();
    EXPECT_EQ(p.value("is_user_facing"), QVariant(true));
    EXPECT_EQ(p.value("error_type"), QVariant("AIError#3"));
    EXPECT_EQ(p.value("error_description"), QVariant("Timed out"));
    EXPECT_EQ(p.value("feature_name"), QVariant("draft"));
    EXPECT_EQ(p.value("stage"), QVariant("composition"));

    const QVariantMap both =
        *AnalyticsEvent::errorOccurred(
             "ai", "x", {},
             Log::Metadata{{"feature", "a"}, {"feature_name", "b"}, {"user_facing", "TRUE"}})
             .properties();
    EXPECT_EQ(both.value("feature_name"), QVariant("a"));
    EXPECT_EQ(both.value("is_user_facing"), QVariant(false));
}

TEST(AnalyticsErrorEvent, CutsNeverSplitAUserPerceivedCharacter) {
    // A family emoji is one character of eleven UTF-16 units; "e" + combining acute is one of two.
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80"
                                             "\x8D\xF0\x9F\x91\xA7\xE2\x80\x8D\xF0\x9F\x91\xA6");
    const QString accented = QString::fromUtf8("e\xCC\x81");
    struct Case {
        QString text;
        int limit;
        QString expected;
    };
    const std::vector<Case> cases = {
        {QString(199, 'a') + family + "tail", 200, QString(199, 'a') + family},
        {QString(199, 'a') + accented + "b", 200, QString(199, 'a') + accented},
        {QString(250, 'x'), 200, QString(200, 'x')},
        {"short", 200, "short"},
        {family + family, 1, family},
    };
    for (const Case& c : cases)
        EXPECT_EQ(firstGraphemes(c.text, c.limit), c.expected);

    const QString message = QString(199, 'm') + family + "rest";
    const QString domain = QString(79, 'd') + accented + "zz";
    const QVariantMap p =
        *AnalyticsEvent::errorOccurred("ui", message, LogError(domain, 12, QString(600, 'q')), {})
             .properties();
    EXPECT_EQ(p.value("error_message").toString(), QString(199, 'm') + family);
    EXPECT_EQ(p.value("error_type").toString(), QString(79, 'd') + accented + "#12");
    EXPECT_EQ(p.value("error_description").toString().size(), 500);
}

} // namespace
} // namespace penwick::test
