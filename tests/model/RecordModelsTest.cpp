// Styles, account and organization records, teams and invitations.

#include "ModelTestSupport.h"

#include "foundation/UserDefaults.h"
#include "model/Invitation.h"
#include "model/Organization.h"
#include "model/OrganizationMember.h"
#include "model/Style.h"
#include "model/StyleChannelConnection.h"
#include "model/StyleEmbedding.h"
#include "model/StyleSample.h"
#include "model/Team.h"
#include "model/TeamMember.h"
#include "model/UserProfile.h"
#include "model/VoiceModePreference.h"
#include "platform/store/SqliteDatabase.h"

using namespace penwick;
using namespace penwick::test;

namespace {

class RecordModels : public ModelTest {};

std::shared_ptr<Style> makeStyle(const QString& name) {
    return Style::create(name, 0, false, true, 42, QStringLiteral("7B68EE"), std::nullopt,
                         std::nullopt);
}

TEST_F(RecordModels, NewStyleAndItsStoredCopy) {
    auto style = makeStyle(QStringLiteral("Support"));
    EXPECT_FALSE(style->stableId().isNull());
    EXPECT_TRUE(style->isActive());
    EXPECT_EQ(style->usageCount(), 0);
    EXPECT_TRUE(style->samples().empty());
    EXPECT_TRUE(style->channelConnections().empty());
    EXPECT_EQ(style->syncState(), SyncState::local);
    EXPECT_EQ(style->syncVersion(), 0);
    EXPECT_FALSE(style->updatedAt());
    EXPECT_FALSE(style->firestoreId());
    EXPECT_FALSE(style->lastSyncedAt());
    EXPECT_EQ(style->cardSeed(), 42);
    context().insert(style);
    context().save();

    m_clock.advanceSeconds(100);
    auto stored = freshContext()->fetch<Style>().front();
    EXPECT_EQ(stored->stableId(), style->stableId());
    EXPECT_EQ(stored->createdAt(), style->createdAt());
    EXPECT_EQ(stored->cardColorHex(), QStringLiteral("7B68EE"));
}

TEST_F(RecordModels, StyleUniqueKeyFromNameAndCreationSecond) {
    struct Case {
        QString name;
        QString expected;
    };
    m_clock.setWallClock(QDateTime::fromMSecsSinceEpoch(1700000000900LL, Qt::UTC));
    const std::vector<Case> cases{
        {QStringLiteral("Support Reply!"), QStringLiteral("support_reply__1700000000")},
        {QStringLiteral("?!."), QStringLiteral("____1700000000")},
        {QString(), QStringLiteral("_1700000000")},
        {QString::fromUtf8("Caf\xC3\xA9 Notes"), QString::fromUtf8("caf\xC3\xA9_notes_1700000000")},
        {QString::fromUtf8("a\xF0\x9F\x98\x80"), QStringLiteral("a__1700000000")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(makeStyle(c.name)->uniqueKey(), c.expected) << c.name.toStdString();
    }
    EXPECT_EQ(makeStyle(QStringLiteral("Same"))->uniqueKey(),
              makeStyle(QStringLiteral("Same"))->uniqueKey());
    m_clock.setWallClock(QDateTime::fromMSecsSinceEpoch(-1500, Qt::UTC));
    EXPECT_EQ(makeStyle(QStringLiteral("x"))->uniqueKey(), QStringLiteral("x_-1"));
}

TEST_F(RecordModels, DeletingAStyleDeletesItsSamplesAndBindings) {
    auto style = makeStyle(QStringLiteral("S"));
    auto first = StyleSample::create(style, QByteArray("{\\rtf1 a}"), 0);
    StyleSample::create(style, QByteArray(), 1);
    StyleChannelConnection::create(style, QStringLiteral("web.example.com"),
                                   QStringLiteral("Example"), 0);
    context().insert(style);
    context().save();
    context().remove(first);
    EXPECT_EQ(style->samples().size(), 1u);
    context().save();
    EXPECT_EQ(freshContext()->fetch<Style>().front()->samples().size(), 1u);

    context().remove(style);
    context().save();
    auto check = freshContext();
    EXPECT_EQ(check->fetchCount(StyleSample::entityDescription()), 0);
    EXPECT_EQ(check->fetchCount(StyleChannelConnection::entityDescription()), 0);
}

TEST_F(RecordModels, SampleTextTravelsAsRtf) {
    auto sample = StyleSample::create(nullptr, QByteArray(), 0);
    EXPECT_TRUE(sample->attributedText().isEmpty());
    int bodyChanges = 0;
    auto handle = sample->observe(StyleSample::BodyData, [&] { ++bodyChanges; });
    sample->setAttributedText(AttributedText(QString::fromUtf8("Thanks \xE2\x80\x94 talk soon")));
    EXPECT_EQ(bodyChanges, 1);
    EXPECT_TRUE(sample->bodyData().startsWith("{\\rtf"));
    EXPECT_EQ(sample->attributedText().string(),
              QString::fromUtf8("Thanks \xE2\x80\x94 talk soon"));
    sample->setBodyData(QByteArray("plain words, not rtf"));
    EXPECT_TRUE(sample->attributedText().isEmpty());
}

TEST_F(RecordModels, AccountRecordsCarryTheirCreationValues) {
    auto profile = UserProfile::create(QStringLiteral("uid"), QStringLiteral("a@b.c"),
                                       QStringLiteral("Ann"), std::nullopt, std::nullopt);
    EXPECT_EQ(profile->createdAt(), m_clock.currentDateTime());
    EXPECT_EQ(profile->updatedAt(), m_clock.currentDateTime());
    EXPECT_FALSE(profile->activeOrgId());
    auto member =
        OrganizationMember::create(QStringLiteral("o"), QStringLiteral("u"), MemberRole::owner,
                                   QStringLiteral("Ann"), QStringLiteral("a@b.c"), std::nullopt);
    EXPECT_EQ(member->role(), MemberRole::owner);
    EXPECT_EQ(member->joinedAt(), m_clock.currentDateTime());
    EXPECT_EQ(Organization::create(QStringLiteral("o"), QStringLiteral("Acme"),
                                   QStringLiteral("acme"), QStringLiteral("u"), 3)
                  ->encryptionKeyVersion(),
              3);
    EXPECT_EQ(Invitation().status(), InvitationStatus::pending);
    EXPECT_EQ(TeamMember().role(), TeamRole::member);
}

TEST_F(RecordModels, UniqueKeysCollapseIntoOneRecordWithTheNewValues) {
    context().insert(UserProfile::create(QStringLiteral("uid"), QStringLiteral("old@x"),
                                         QStringLiteral("Old"), std::nullopt, std::nullopt));
    context().insert(Organization::create(QStringLiteral("o1"), QStringLiteral("Old"),
                                          QStringLiteral("old"), QStringLiteral("u"), 1));
    auto team = std::make_shared<Team>();
    team->setFirestoreId(QStringLiteral("t1"));
    context().insert(team);
    auto invitation = std::make_shared<Invitation>();
    invitation->setFirestoreId(QStringLiteral("i1"));
    context().insert(invitation);
    for (const char* org : {"o1", "o2"}) {
        context().insert(OrganizationMember::create(QString::fromLatin1(org), QStringLiteral("u"),
                                                    MemberRole::viewer, QString(), QString(),
                                                    std::nullopt));
    }
    for (const char* teamId : {"t1", "t2"}) {
        auto tm = std::make_shared<TeamMember>();
        tm->setTeamId(QString::fromLatin1(teamId));
        tm->setUserId(QStringLiteral("u"));
        context().insert(tm);
    }
    context().save();

    auto other = freshContext();
    other->insert(UserProfile::create(QStringLiteral("uid"), QStringLiteral("new@x"),
                                      QStringLiteral("New"), QStringLiteral("pic"), std::nullopt));
    other->insert(Organization::create(QStringLiteral("o1"), QStringLiteral("New"),
                                       QStringLiteral("new"), QStringLiteral("u"), 2));
    auto team2 = std::make_shared<Team>();
    team2->setFirestoreId(QStringLiteral("t1"));
    team2->setName(QStringLiteral("Renamed"));
    other->insert(team2);
    auto invitation2 = std::make_shared<Invitation>();
    invitation2->setFirestoreId(QStringLiteral("i1"));
    invitation2->setStatus(InvitationStatus::accepted);
    other->insert(invitation2);
    other->insert(OrganizationMember::create(QStringLiteral("o1"), QStringLiteral("u"),
                                             MemberRole::admin, QString(), QString(),
                                             QStringLiteral("boss")));
    auto tm = std::make_shared<TeamMember>();
    tm->setTeamId(QStringLiteral("t1"));
    tm->setUserId(QStringLiteral("u"));
    tm->setRole(TeamRole::lead);
    other->insert(tm);
    other->save();

    auto check = freshContext();
    auto profiles = check->fetch<UserProfile>();
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_EQ(profiles[0]->email(), QStringLiteral("new@x"));
    EXPECT_EQ(profiles[0]->avatarURL(), QStringLiteral("pic"));
    auto orgs = check->fetch<Organization>();
    ASSERT_EQ(orgs.size(), 1u);
    EXPECT_EQ(orgs[0]->encryptionKeyVersion(), 2);
    EXPECT_EQ(check->fetch<Team>().front()->name(), QStringLiteral("Renamed"));
    EXPECT_EQ(check->fetch<Invitation>().front()->status(), InvitationStatus::accepted);
    auto members =
        check->fetch<OrganizationMember>(FetchDescriptor().sortedBy(QStringLiteral("orgId")));
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0]->role(), MemberRole::admin);
    EXPECT_EQ(members[0]->invitedBy(), QStringLiteral("boss"));
    auto teamMembers =
        check->fetch<TeamMember>(FetchDescriptor().sortedBy(QStringLiteral("teamId")));
    ASSERT_EQ(teamMembers.size(), 2u);
    EXPECT_EQ(teamMembers[0]->role(), TeamRole::lead);
    // Two distinct records with identical fields are still two.
    EXPECT_NE(members[0]->persistentModelID(), members[1]->persistentModelID());
}

TEST_F(RecordModels, ValuesMissingFromAStoredRowReadTheirDeclaredDefaults) {
    SqliteDatabase& db = m_container->database();
    db.exec(
        QStringLiteral("INSERT INTO \"Organization\" (\"_pk\", \"firestoreId\") VALUES (7, 'o')"));
    db.exec(QStringLiteral("INSERT INTO \"OrganizationMember\" (\"_pk\", \"orgId\", \"userId\", "
                           "\"role\") VALUES (7, 'o', 'u', 'superuser')"));
    db.exec(
        QStringLiteral("INSERT INTO \"Invitation\" (\"_pk\", \"firestoreId\") VALUES (7, 'i')"));
    db.exec(QStringLiteral("INSERT INTO \"TeamMember\" (\"_pk\", \"teamId\") VALUES (7, 't')"));
    auto other = freshContext();
    EXPECT_EQ(other->fetch<Organization>().front()->encryptionKeyVersion(), 1);
    auto member = other->fetch<OrganizationMember>().front();
    EXPECT_EQ(member->role(), MemberRole::viewer); // an unknown raw text reads as the default
    EXPECT_FALSE(member->invitedBy());
    auto invitation = other->fetch<Invitation>().front();
    EXPECT_EQ(invitation->status(), InvitationStatus::pending);
    EXPECT_EQ(invitation->role(), MemberRole::viewer);
    EXPECT_FALSE(invitation->teamId());
    EXPECT_FALSE(invitation->token());
    EXPECT_EQ(other->fetch<TeamMember>().front()->role(), TeamRole::member);
}

TEST_F(RecordModels, StyleEmbeddingKeepsItsStoredIdentity) {
    auto row = context().insert(std::make_shared<StyleEmbedding>());
    row->setNeedsReindex(true);
    context().save();
    m_clock.advanceSeconds(60);
    auto stored = freshContext()->fetch<StyleEmbedding>().front();
    EXPECT_EQ(stored->id(), row->id());
    EXPECT_EQ(stored->styleId(), row->styleId());
    EXPECT_EQ(stored->updatedAt(), row->updatedAt());
    EXPECT_TRUE(stored->needsReindex());
}

TEST(VoiceModePreference, TrueUntilSetOtherwise) {
    UserDefaults defaults;
    EXPECT_TRUE(voiceModeEnabledPreference(defaults));
    defaults.setValue(QStringLiteral("voiceModeEnabled"), false);
    EXPECT_FALSE(voiceModeEnabledPreference(defaults));
    defaults.setValue(QStringLiteral("voiceModeEnabled"), true);
    EXPECT_TRUE(voiceModeEnabledPreference(defaults));
}

} // namespace
