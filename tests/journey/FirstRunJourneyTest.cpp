// A new user's first session with the real program, on a fresh machine: sign in, find the seeded
// library, write a first template with its keyword, find everything again after a restart, edit it
// in the web editor, and have the keyword expand in another program. Everything is done the way a
// person does it: clicks on what the screen shows (found through the accessibility tree, as a
// screen reader finds it) and keys typed into the X server. Each step saves a screenshot.

#include "journey/Journey.h"
#include "support/CrossAppTestUtil.h"

#include <QRegularExpression>

namespace penwick::test {
namespace {

class FirstRunJourney : public Journey {
protected:
    FirstRunJourney() : Journey(QStringLiteral(JOURNEY_OUTPUT)) {}

    void start() { desk().start(); }
    void setPreference(const QString& key, const std::optional<bool>& value) {
        desk().setPreference(key, value);
    }
    bool quit() { return desk().quit(); }
    // The collection tiles and template cards the library shows, by name, in order.
    QStringList listItems() const { return desk().names(ListItem); }
};

TEST_F(FirstRunJourney, FromSignInToFirstExpansion) {
    // Empty folders: the program starts on the sign-in screen. The template is first written in
    // the native editor, which the hidden switch chooses.
    setPreference(QStringLiteral("useWebTemplateEditor"), false);
    QElapsedTimer startUp;
    startUp.start();
    start();
    ASSERT_TRUE(screen().find(Button, QStringLiteral("Continue with Google"), 30000));
    timing(QStringLiteral("start-up to the sign-in screen"), startUp);
    screenshot(QStringLiteral("1-sign-in"));

    // Signing in through the local stand-in for Google's page: a new account goes straight to
    // the library (its address is verified by the identity provider; there is no onboarding).
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Continue with Google")));
    ASSERT_TRUE(screen().find(Text, QStringLiteral("Email")));
    type(QStringLiteral("ann@example.com"));
    key(QStringLiteral("Return"));

    // The seeded collections, and the tray item of this program.
    ASSERT_TRUE(screen().find(ListItem, QStringLiteral("Greetings"), 30000));
    const QStringList seeded = listItems();
    for (const char* name :
         {"Favorite Templates", "Greetings", "Follow-ups", "General", "Meetings"})
        EXPECT_TRUE(seeded.filter(QString::fromLatin1(name)).size() == 1) << name;
    ASSERT_TRUE(waitUntil([&] { return !m_tray.items().isEmpty(); }));
    EXPECT_EQ(m_tray.ownerOf(m_tray.items().constFirst()), desk().program().processId());
    screenshot(QStringLiteral("2-library"));

    // A collection of the user's own.
    ASSERT_TRUE(screen().click(ListItem, QStringLiteral("New collection")));
    type(QStringLiteral("Support"));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(screen().click(ListItem, QStringLiteral("Support")));
    ASSERT_TRUE(screen().find(QStringLiteral("label"), QStringLiteral("Support")));

    // A first template in it, with bold text, a list and a link.
    QElapsedTimer openEditor;
    openEditor.start();
    ASSERT_TRUE(screen().click(Button, QStringLiteral("New Template")));
    ASSERT_TRUE(screen().find(Text, QStringLiteral("Template name")));
    timing(QStringLiteral("open the editor"), openEditor);
    ASSERT_TRUE(desk().writeSignature(
        QStringLiteral("Signature"), QStringLiteral("sig"), [&](const QString& step) {
            screenshot(step == QLatin1String("link") ? QStringLiteral("3-link")
                                                     : QStringLiteral("4-native-editor"));
        }));
    screenshot(QStringLiteral("5-collection"));

    // After quitting, the next start finds the user signed in and the library as left.
    ASSERT_TRUE(quit());
    setPreference(QStringLiteral("useWebTemplateEditor"), std::nullopt);
    start();
    ASSERT_TRUE(screen().find(ListItem, QStringLiteral("Greetings"), 30000))
        << "not signed in after a restart";
    const QStringList order = listItems();
    // The new collection sits where the "New collection" tile was, the tile after it.
    EXPECT_EQ(order.indexOf(QRegularExpression(QStringLiteral("Support.*"))),
              seeded.indexOf(QRegularExpression(QStringLiteral("New collection.*"))))
        << qPrintable(order.join('|'));
    ASSERT_TRUE(screen().click(ListItem, QStringLiteral("Support")));
    ASSERT_TRUE(screen().find(ListItem, QStringLiteral("Signature")));
    screenshot(QStringLiteral("6-after-restart"));

    // Opened again, now in the web editor (the default once the switch is gone): one word
    // changed, and the change saves itself.
    const std::optional<AccessibleNode> card = screen().find(ListItem, QStringLiteral("Signature"));
    ASSERT_TRUE(card);
    const QPoint middle = card->extents.center();
    xdotool({QStringLiteral("mousemove"), QString::number(middle.x()), QString::number(middle.y()),
             QStringLiteral("click"), QStringLiteral("3")});
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Edit")));
    ASSERT_TRUE(screen().find(Button, QStringLiteral("Bullet list"))) << "not the web editor";
    const std::optional<AccessibleNode> bold = screen().find(Button, QStringLiteral("Bold"));
    ASSERT_TRUE(bold);
    // The page lies below its toolbar; a click anywhere in it puts the caret in the text.
    clickAt(QRect(bold->extents.x(), bold->extents.bottom() + 200, 40, 20));
    waitUntil([] { return false; }, 1000);
    key(QStringLiteral("ctrl+Home"));
    key(QStringLiteral("ctrl+shift+Right"));
    type(QStringLiteral("Warm"));
    ASSERT_TRUE(screen().find(QStringLiteral("label"), QStringLiteral("Unsaved changes")));
    screenshot(QStringLiteral("7-web-editor"));
    ASSERT_TRUE(screen().find(QStringLiteral("label"), QStringLiteral("Saved just now"), 25000))
        << "no autosave";
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Close editor")));
    ASSERT_TRUE(screen().waitGone(Text, QStringLiteral("Template name")));

    // In another program, the keyword becomes the template's text, formatting and all, and the
    // user's own clipboard is back afterwards.
    OtherApplication field(QStringLiteral(TEXT_FIELD_HELPER), {}, otherProgramEnvironment());
    ASSERT_TRUE(field.isRunning());
    ASSERT_EQ(field.ask(QStringLiteral("copy my own words")), QStringLiteral("ok"));
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
             QString::number(field.windowId())});
    QElapsedTimer expansion;
    type(QStringLiteral("Thanks! ;sig "));
    expansion.start();
    ASSERT_TRUE(waitUntil([&] {
        return field.ask(QStringLiteral("text")).contains(QStringLiteral("Warm regards, Ann"));
    })) << qPrintable(field.ask(QStringLiteral("text")));
    timing(QStringLiteral("keyword to expanded text"), expansion);
    const QString expanded = field.ask(QStringLiteral("text"));
    EXPECT_TRUE(expanded.startsWith(QStringLiteral("text Thanks! Warm regards, Ann")))
        << qPrintable(expanded);
    EXPECT_TRUE(expanded.contains(QStringLiteral("Replies within a day")));
    EXPECT_FALSE(expanded.contains(QStringLiteral(";sig")));
    // Bold, the link and exactly the two list items, once the paste has settled.
    const QString formats =
        QStringLiteral("formats Ann|https://help.example.com|Replies within a day,Weekends off");
    QString seen;
    EXPECT_TRUE(waitUntil([&] { return (seen = field.ask(QStringLiteral("formats"))) == formats; }))
        << seen.toStdString();
    EXPECT_TRUE(waitUntil([&] {
        return field.ask(QStringLiteral("clipboard")).endsWith(QStringLiteral("|my own words"));
    }));
    screenshot(QStringLiteral("8-expanded"));

    // Signing out from the settings: the sign-in screen shows, and the keyword no longer expands.
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Settings")));
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Profile")));
    std::optional<AccessibleNode> signOut;
    ASSERT_TRUE(waitUntil([&] {
        for (const AccessibleNode& node : screen().showing()) {
            if (node.name == QLatin1String("Sign Out") && !node.extents.isEmpty())
                signOut = node;
        }
        return signOut.has_value();
    })) << "no Sign Out in the settings";
    screenshot(QStringLiteral("9-settings"));
    clickAt(signOut->extents);
    ASSERT_TRUE(screen().find(Button, QStringLiteral("Continue with Google"), 15000));
    screenshot(QStringLiteral("10-signed-out"));
    ASSERT_EQ(field.ask(QStringLiteral("set ")), QStringLiteral("ok"));
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
             QString::number(field.windowId())});
    type(QStringLiteral("Again ;sig "));
    waitUntil([] { return false; }, 1500);
    EXPECT_EQ(field.ask(QStringLiteral("text")), QStringLiteral("text Again ;sig "))
        << "the keyword expanded after signing out";

    EXPECT_TRUE(quit());
}

// Quit with a new template the user never named, in either editor: the text is not dropped. The
// next start shows it under a placeholder title (the screenshots show each card's text).
TEST_F(FirstRunJourney, QuitKeepsTheTextOfANewTemplateWithoutATitle) {
    // In the collection shown, a new template with text and no title, then Quit.
    const auto writeUnnamed = [&](bool web, const QString& words) {
        ASSERT_TRUE(screen().click(Button, QStringLiteral("New Template")));
        ASSERT_TRUE(screen().find(Text, QStringLiteral("Template name")));
        if (web) {
            ASSERT_TRUE(screen().find(Button, QStringLiteral("Bullet list")))
                << "not the web editor";
            const std::optional<AccessibleNode> bold =
                screen().find(Button, QStringLiteral("Bold"));
            ASSERT_TRUE(bold);
            clickAt(QRect(bold->extents.x(), bold->extents.bottom() + 200, 40, 20));
            waitUntil([] { return false; }, 1000);
        } else {
            ASSERT_TRUE(screen().click(Text, QStringLiteral("Template editor")));
        }
        type(words);
        ASSERT_TRUE(screen().find(QStringLiteral("label"), QStringLiteral("Unsaved changes")));
        ASSERT_TRUE(quit()) << "Quit asked nothing and ended the program";
    };
    const auto untitled = [&] {
        return listItems().filter(QRegularExpression(QStringLiteral("^Untitled Template"))).size();
    };

    setPreference(QStringLiteral("useWebTemplateEditor"), false);
    start();
    ASSERT_TRUE(desk().signIn(QStringLiteral("cy@example.com")));
    ASSERT_TRUE(screen().click(ListItem, QStringLiteral("Greetings")));
    writeUnnamed(false, QStringLiteral("Words typed natively"));

    setPreference(QStringLiteral("useWebTemplateEditor"), std::nullopt);
    start();
    ASSERT_TRUE(screen().click(ListItem, QStringLiteral("Greetings"), 30000));
    ASSERT_TRUE(waitUntil([&] { return untitled() == 1; })) << qPrintable(listItems().join('|'));
    screenshot(QStringLiteral("quit-1-kept-native"));
    writeUnnamed(true, QStringLiteral("Words typed on the page"));

    start();
    ASSERT_TRUE(screen().click(ListItem, QStringLiteral("Greetings"), 30000));
    ASSERT_TRUE(waitUntil([&] { return untitled() == 2; })) << qPrintable(listItems().join('|'));
    screenshot(QStringLiteral("quit-2-kept-web"));
    EXPECT_TRUE(quit());
}

} // namespace
} // namespace penwick::test
