#include "editor/core/ReviewRecords.h"
#include "editor/core/EditorTransaction.h"
#include "foundation/VirtualScheduler.h"
#include "platform/text/MemoryTextStorage.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace penwick;
using Type = ChangeSet::ChangeType;

namespace {

QJsonObject parse(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

TEST(ChangeSetJson, WritesTextOnlyWhenPresent) {
    const QDateTime when(QDate(2026, 1, 2), QTime(3, 4, 5, 6), Qt::UTC);
    const ChangeSet insert{QUuid::createUuid(), Type::Insert, 5, 3, QStringLiteral("abc"), when};
    const QJsonObject written = insert.toJson();
    EXPECT_EQ(written.value("type").toString(), "insert");
    EXPECT_EQ(written.value("location").toInt(), 5);
    EXPECT_EQ(written.value("text").toString(), "abc");
    const ChangeSet read = ChangeSet::fromJson(written);
    EXPECT_EQ(read.id, insert.id);
    EXPECT_EQ(read.timestamp, when);

    const ChangeSet removal{QUuid::createUuid(), Type::Delete, 1, 2, std::nullopt, when};
    EXPECT_FALSE(removal.toJson().contains("text"));
    EXPECT_EQ(removal.toJson().value("type").toString(), "delete");
}

struct ReadCase {
    const char* label;
    const char* json;
    bool reads;
};

class ChangeSetRead : public testing::TestWithParam<ReadCase> {};

TEST_P(ChangeSetRead, RequiresEveryMemberButText) {
    const ReadCase& c = GetParam();
    bool read = true;
    try {
        const ChangeSet change = ChangeSet::fromJson(parse(c.json));
        EXPECT_FALSE(change.text.has_value()) << c.label;
    } catch (const ReviewRecordError&) {
        read = false;
    }
    EXPECT_EQ(read, c.reads) << c.label;
}

#define RECORD_ID R"("id":"6a2f41a0-3b1c-4c5e-9d7f-0a1b2c3d4e5f")"
INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeSetRead,
    testing::Values(
        ReadCase{
            "no text",
            "{" RECORD_ID
            R"(,"type":"format","location":0,"length":3,"timestamp":"2026-01-01T00:00:00.000Z"})",
            true},
        ReadCase{
            "null text",
            "{" RECORD_ID
            R"(,"type":"delete","location":0,"length":3,"text":null,"timestamp":"2026-01-01T00:00:00.000Z"})",
            true},
        ReadCase{
            "unknown type",
            "{" RECORD_ID
            R"(,"type":"move","location":0,"length":3,"timestamp":"2026-01-01T00:00:00.000Z"})",
            false},
        ReadCase{"no timestamp", "{" RECORD_ID R"(,"type":"insert","location":0,"length":3})",
                 false},
        ReadCase{
            "string location",
            "{" RECORD_ID
            R"(,"type":"insert","location":"0","length":3,"timestamp":"2026-01-01T00:00:00.000Z"})",
            false},
        // A number no 64-bit integer holds must fail, not wrap to some other location.
        ReadCase{
            "location beyond any integer",
            "{" RECORD_ID
            R"(,"type":"insert","location":1e300,"length":3,"timestamp":"2026-01-01T00:00:00.000Z"})",
            false},
        ReadCase{
            "bad id",
            R"({"id":"nope","type":"insert","location":0,"length":3,"timestamp":"2026-01-01T00:00:00.000Z"})",
            false}));

TEST(CommentThreadJson, RoundTripKeepsOrderFlagAndAnchor) {
    const QDateTime when(QDate(2026, 5, 6), QTime(7, 8, 9), Qt::UTC);
    CommentThread thread{QUuid::createUuid(), {}, true, {4, 9}};
    thread.comments = {{QUuid::createUuid(), "Ann", "first", when, false},
                       {QUuid::createUuid(), "Bo", "second", when.addSecs(60), true}};
    const QJsonArray array = reviewRecordsToJson(QList<CommentThread>{thread});
    const auto read = reviewRecordsFromJson<CommentThread>(array);
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].id, thread.id);
    ASSERT_EQ(read[0].comments.size(), 2);
    EXPECT_EQ(read[0].comments[1].text, "second");
    EXPECT_TRUE(read[0].comments[1].isEdited);
    EXPECT_TRUE(read[0].isResolved);
    EXPECT_EQ(read[0].anchorRange, (DocumentAnnotations::CodableRange{4, 9}));
}

TEST(CommentJson, IsEditedIsRequired) {
    QJsonObject object =
        Comment{QUuid::createUuid(), "a", "b", QDateTime::currentDateTimeUtc(), false}.toJson();
    object.remove("isEdited");
    EXPECT_THROW(Comment::fromJson(object), ReviewRecordError);
}

struct RecorderFixture : testing::Test {
    VirtualScheduler clock;
    MemoryTextStorage storage{AttributedText("0123456789")};
    EditorTransaction recorder{clock};
    void SetUp() override {
        recorder.attach(&storage);
        recorder.setRecording(true);
    }
};

TEST_F(RecorderFixture, RecordsInsertDeleteAndSameLengthReplace) {
    storage.replace({5, 0}, QStringLiteral("a"));
    storage.replace({2, 3}, QString());
    storage.replace({0, 3}, QStringLiteral("xyz"));
    storage.replace({0, 1}, QStringLiteral("pqr"));
    const auto& changes = recorder.changeSets();
    ASSERT_EQ(changes.size(), 4);
    EXPECT_EQ(changes[0].type, Type::Insert);
    EXPECT_EQ(changes[0].location, 5);
    EXPECT_EQ(changes[0].text, "a");
    EXPECT_EQ(changes[1].type, Type::Delete);
    EXPECT_EQ(changes[1].location, 2);
    EXPECT_EQ(changes[1].length, 3);
    EXPECT_FALSE(changes[1].text.has_value());
    EXPECT_EQ(changes[2].type, Type::Format);
    EXPECT_EQ(changes[2].length, 3);
    EXPECT_EQ(changes[3].type, Type::Insert);
    EXPECT_EQ(changes[3].length, 3);
    EXPECT_EQ(changes[3].text, "pqr");
    EXPECT_NE(changes[0].id, changes[1].id);
    EXPECT_EQ(changes[0].timestamp, clock.currentDateTime());
}

TEST_F(RecorderFixture, IgnoresAttributeEditsAndEditsWhileOff) {
    storage.addAttribute(TextKey::Heading, 1, {0, 3});
    recorder.setRecording(false);
    storage.replace({0, 0}, QStringLiteral("x"));
    EXPECT_TRUE(recorder.changeSets().isEmpty());
}

} // namespace
