// Snippet expansion through Penwick's Fcitx5 addon in a headless sway session whose input method
// is Fcitx5 (tests/support/WaylandSession.h): sway relays the text-input-v3 protocol to Fcitx5's
// input-method-v2 frontend, which IBus cannot take, so GTK 3's own Wayland module (mousepad) and
// foot reach the addon; a Qt field reaches it through Fcitx5's Qt module. Penwick's expansion
// services run as the program builds them, in this process, as its Penwick: the addon is loaded
// from a folder that also names this test binary as the Penwick beside it, so that each side
// accepts the other by its path as installed.
#include "support/WaylandSnippetFixture.h"

#include "platform/input/InputMethodBridge.h"

#include <QCoreApplication>
#include <QTemporaryDir>

using namespace penwick;
using namespace penwick::test;

namespace {

// Penwick's addon as a package lays it out: its library, the program beside it, and the addon
// description naming the library by its path.
class AddonFolder {
public:
    AddonFolder() {
        QFile::link(QStringLiteral(PENWICK_FCITX5_ADDON), library());
        QFile::link(QCoreApplication::applicationFilePath(), m_dir.filePath("penwick-app"));
        QFile conf(description());
        if (conf.open(QIODevice::WriteOnly))
            conf.write("[Addon]\nName=Penwick\nCategory=InputMethod\nVersion=1\nLibrary=" +
                       QFile::encodeName(m_dir.filePath("penwick-fcitx5")) +
                       "\nType=SharedLibrary\nOnDemand=False\n");
    }
    QString library() const { return m_dir.filePath("penwick-fcitx5.so"); }
    QString description() const { return m_dir.filePath("penwick.conf"); }
    // The engine program Penwick is told of: the addon beside it is what it accepts.
    QString engineProgram() const { return m_dir.filePath("penwick-ibus-engine"); }

private:
    QTemporaryDir m_dir;
};

class SessionEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        addon = std::make_unique<AddonFolder>();
        WaylandSessionOptions options;
        options.inputMethod = InputMethod::Fcitx5;
        options.fcitx5Addons = {addon->description()};
        options.fcitx5InputMethod = QStringLiteral("penwick-us");
        session = joinedSession(options);
    }
    void TearDown() override {
        session.reset();
        addon.reset();
    }
    static inline std::unique_ptr<AddonFolder> addon;
    static inline std::unique_ptr<WaylandSession> session;
};

const auto* const joined = ::testing::AddGlobalTestEnvironment(new SessionEnvironment);

class SnippetWaylandFcitx5Test : public WaylandSnippetFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(join(SessionEnvironment::session.get()));
        ASSERT_NO_FATAL_FAILURE(publish(SessionEnvironment::addon->engineProgram()));
        ASSERT_NO_FATAL_FAILURE(startSnippets(
            {{QStringLiteral("Kind regards, Ann"), QStringLiteral("Replies within a day")},
             QStringLiteral("<p>Kind regards, <strong>Ann</strong></p><ul><li><p>Replies "
                            "within a day</p></li></ul>")}));
    }
};

// Mousepad through GTK's own Wayland module: a rich template twice in a row, pasted with the
// paste key the addon forwards, the keyword erased through the field's surrounding text; then a
// plain one committed by the addon; the suggestion panel by Down and Return. The user's clipboard
// comes back.
TEST_F(SnippetWaylandFcitx5Test, AGtkEditorThroughTextInput) {
    SessionMousepad editor(session(), session().folder() + QStringLiteral("/editor.txt"),
                           Surface::Wayland);
    ASSERT_TRUE(editor.takesKeys());
    ASSERT_TRUE(engineHears(editor));
    // Through text-input the field tells its caret only to an input method with a window of its
    // own: the suggestion panel is placed all the same.
    ASSERT_NO_FATAL_FAILURE(typeKeywordsIntoAnEditor(editor));
}

// A Qt field on Wayland reaches Fcitx5 through Fcitx5's own Qt module over the session bus, which
// tells its caret: the rich template arrives with its bold.
TEST_F(SnippetWaylandFcitx5Test, AQtFieldThroughFcitx5sModule) {
    SessionQtField field(session(), QStringLiteral(PENWICK_TEXT_FIELD_HELPER), Surface::Wayland,
                         {});
    ASSERT_TRUE(field.takesKeys());
    ASSERT_TRUE(engineHears(field));
    ASSERT_TRUE(session().type(QStringLiteral("Marker ;sg ")));
    ASSERT_TRUE(expanded(1)) << field.text().toStdString();
    const std::optional<QRect> caret = platform.inputMethod->caret();
    EXPECT_TRUE(caret && caret->height() > 0);
    EXPECT_TRUE(waitUntil([&] { return field.text().startsWith("Marker Kind regards, Ann"); }))
        << field.text().toStdString();
    EXPECT_FALSE(field.text().contains(u';'));
    EXPECT_TRUE(field.ask(QStringLiteral("formats")).startsWith("formats Ann|"))
        << field.ask(QStringLiteral("formats")).toStdString();
}

// foot takes an input method only through text-input-v3 and tells no surrounding text: the
// keyword goes with BackSpaces the addon forwards, and the template is committed after them.
TEST_F(SnippetWaylandFcitx5Test, FootThroughTextInput) {
    ASSERT_NO_FATAL_FAILURE(typeKeywordsIntoFoot());
}

} // namespace
