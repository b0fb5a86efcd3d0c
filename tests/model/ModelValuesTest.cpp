// The enumerations, the workspace value, the content value, card ages and the vector codec.

#include "model/FloatVectorCodec.h"
#include "model/ModelEnums.h"
#include "model/RelativeTime.h"
#include "model/TemplateContent.h"
#include "model/Workspace.h"

#include <QJsonValue>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace penwick;

namespace {

TEST(ModelEnums, RawTextsAreExactAndCaseSensitive) {
    EXPECT_EQ(fromRawValue<MemberRole>(u"owner"), MemberRole::owner);
    EXPECT_EQ(fromRawValue<SyncState>(u"pendingUpload"), SyncState::pendingUpload);
    EXPECT_EQ(fromRawValue<InvitationStatus>(u"revoked"), InvitationStatus::revoked);
    EXPECT_EQ(fromRawValue<TeamRole>(u"lead"), TeamRole::lead);
    for (const char16_t* text : {u"Owner", u" owner", u"", u"admin "}) {
        EXPECT_FALSE(fromRawValue<MemberRole>(text).has_value());
    }
    for (const char16_t* text : {u"pendingupload", u"pending_upload", u"PendingUpload"}) {
        EXPECT_FALSE(fromRawValue<SyncState>(text).has_value());
    }
    for (const char16_t* text : {u"Lead", u"owner", u""}) {
        EXPECT_FALSE(fromRawValue<TeamRole>(text).has_value());
    }
    EXPECT_EQ(allCases<MemberRole>(),
              (std::vector<MemberRole>{MemberRole::viewer, MemberRole::editor, MemberRole::admin,
                                       MemberRole::owner}));
    EXPECT_EQ(allCases<TeamRole>(), (std::vector<TeamRole>{TeamRole::member, TeamRole::lead}));
    for (SyncState state : allCases<SyncState>()) {
        EXPECT_EQ(fromRawValue<SyncState>(rawValue(state)), state);
    }
}

TEST(ModelEnums, MemberRolesRankByDeclarationOrder) {
    EXPECT_GT(MemberRole::owner, MemberRole::admin);
    EXPECT_GT(MemberRole::admin, MemberRole::editor);
    EXPECT_GT(MemberRole::editor, MemberRole::viewer);
    const auto roles = allCases<MemberRole>();
    EXPECT_EQ(*std::min_element(roles.begin(), roles.end()), MemberRole::viewer);
}

TEST(ModelEnums, EncodeAsRawTextAndRejectOtherText) {
    EXPECT_EQ(encodeRawValue(TeamRole::member), QJsonValue(QStringLiteral("member")));
    EXPECT_EQ(decodeRawValue<TeamRole>(QJsonValue(QStringLiteral("lead"))), TeamRole::lead);
    EXPECT_THROW(decodeRawValue<TeamRole>(QJsonValue(QStringLiteral("Lead"))), DecodingError);
    EXPECT_THROW(decodeRawValue<MemberRole>(QJsonValue(2)), DecodingError);
    EXPECT_EQ(qHash(MemberRole::admin), qHash(QStringLiteral("admin")));
}

TEST(WorkspaceValue, EqualityAndHashCoverAllFiveFields) {
    Workspace copy{QStringLiteral("personal"), Workspace::WorkspaceType::personal(),
                   QStringLiteral("Personal"), QStringLiteral("person"), QColor(0x47, 0x55, 0x69)};
    EXPECT_EQ(copy, Workspace::personal());
    EXPECT_EQ(qHash(copy), qHash(Workspace::personal()));
    copy.accentColor = QColor(0x47, 0x55, 0x6A);
    EXPECT_NE(copy, Workspace::personal());

    Workspace a{QStringLiteral("w"), Workspace::WorkspaceType::organization(QStringLiteral("o1")),
                QStringLiteral("Acme"), QStringLiteral("building"), QColor(Qt::red)};
    Workspace b = a;
    b.type = Workspace::WorkspaceType::organization(QStringLiteral("o2"));
    EXPECT_NE(a, b);
    EXPECT_NE(qHash(a.type), qHash(b.type));
}

TEST(WorkspaceValue, PlaceholderIsPersonalButDrawsOrganizationColours) {
    const Workspace& placeholder = Workspace::teamPlaceholder();
    EXPECT_TRUE(placeholder.type.isPersonal());
    EXPECT_EQ(placeholder.accentColor, QColor(0x00, 0x7A, 0xFF));
    EXPECT_EQ(placeholder.gradientColors()[0], QColor(0xF2, 0xF7, 0xFF));
    EXPECT_EQ(Workspace::personal().gradientColors()[2], QColor(0xF0, 0xF3, 0xF8));
    Workspace org = Workspace::personal();
    org.type = Workspace::WorkspaceType::organization(QStringLiteral("o"));
    EXPECT_EQ(org.gradientColors()[1], QColor(0xE8, 0xED, 0xF4));
}

TEST(RelativeTime, AgesUseTheLargestWholeUnit) {
    const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    const std::vector<std::pair<qint64, QString>> cases{
        {59, QStringLiteral("Just now")},
        {60, QStringLiteral("1m ago")},
        {59 * 60 + 59, QStringLiteral("59m ago")},
        {3600, QStringLiteral("1h ago")},
        {23 * 3600 + 59 * 60, QStringLiteral("23h ago")},
        {86400, QStringLiteral("1d ago")},
        {6 * 86400 + 23 * 3600, QStringLiteral("6d ago")},
        {7 * 86400, QStringLiteral("1w ago")},
        {30 * 86400, QStringLiteral("4w ago")},
        {365 * 86400, QStringLiteral("52w ago")},
        {-3600, QStringLiteral("Just now")},
    };
    for (const auto& [secondsBack, expected] : cases) {
        EXPECT_EQ(relativeTimeText(now.addSecs(-secondsBack), now), expected) << secondsBack;
    }
}

TEST(TemplateContentValue, AbsentDiffersFromEmptyAndTextComparesCanonically) {
    TemplateContent a{QStringLiteral("body"), std::nullopt, std::nullopt,
                      std::nullopt,           std::nullopt, std::nullopt};
    TemplateContent b = a;
    EXPECT_EQ(a, b);
    b.richBodyHTML = QString();
    EXPECT_NE(a, b);
    b = a;
    b.richBody = QByteArray();
    EXPECT_NE(a, b);
    // "é" precomposed and as e + combining acute are the same text.
    a.body = QString::fromUtf8("caf\xC3\xA9");
    b = a;
    b.body = QString::fromUtf8("cafe\xCC\x81");
    EXPECT_EQ(a, b);
}

TEST(FloatVectorCodec, LittleEndianBlocksWithoutHeader) {
    EXPECT_TRUE(encodeFloatVector({}).isEmpty());
    EXPECT_TRUE(decodeFloatVector({}).empty());
    EXPECT_EQ(encodeFloatVector({1.0f}), QByteArray::fromHex("0000803f"));
    EXPECT_TRUE(decodeFloatVector(QByteArray(6, '\0')).empty());
    const auto two = decodeFloatVector(QByteArray::fromHex("0000803f000000c0"));
    EXPECT_EQ(two, (std::vector<float>{1.0f, -2.0f}));

    const quint32 payloadNaN = 0x7fc01234;
    float nan;
    std::memcpy(&nan, &payloadNaN, 4);
    const auto back = decodeFloatVector(encodeFloatVector({nan, INFINITY, -0.0f}));
    ASSERT_EQ(back.size(), 3u);
    quint32 bits;
    std::memcpy(&bits, &back[0], 4);
    EXPECT_EQ(bits, payloadNaN);
    EXPECT_TRUE(std::isinf(back[1]));
    EXPECT_TRUE(std::signbit(back[2]));
}

} // namespace
