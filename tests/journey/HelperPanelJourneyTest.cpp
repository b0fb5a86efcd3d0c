// The helper panel as a user meets it: text selected in another program, the helper hotkey
// pressed there, the panel shows over it with the selection, and a template chosen from the panel
// lands in that program in place of the selection, with the user's own clipboard back after.

#include "journey/Journey.h"
#include "support/CrossAppTestUtil.h"

namespace penwick::test {
namespace {

class HelperPanelJourney : public Journey {
protected:
    HelperPanelJourney() : Journey(QStringLiteral(JOURNEY_OUTPUT)) {}
};

TEST_F(HelperPanelJourney, AltSpaceOverAnotherProgramPastesAChosenTemplate) {
    desk().start();
    ASSERT_TRUE(desk().signIn(QStringLiteral("ann@example.com")));
    screenshot(QStringLiteral("1-library"));

    // The user writes in another program, copies something of their own, selects a sentence.
    OtherApplication mail(QStringLiteral(TEXT_FIELD_HELPER), {}, otherProgramEnvironment());
    ASSERT_TRUE(mail.isRunning());
    ASSERT_EQ(mail.ask(QStringLiteral("set Dear customer, REPLACE ME. Bye")), QStringLiteral("ok"));
    ASSERT_EQ(mail.ask(QStringLiteral("copy my own words")), QStringLiteral("ok"));
    xdotool({QStringLiteral("windowraise"), QString::number(mail.windowId())});
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
             QString::number(mail.windowId())});
    ASSERT_EQ(mail.ask(QStringLiteral("select 15 25")), QStringLiteral("ok"));

    // The hotkey opens the panel over it.
    QElapsedTimer opening;
    opening.start();
    key(QStringLiteral("alt+space"));
    const std::optional<AccessibleNode> panel =
        desk().named(QStringLiteral("Template Quick Paste"), 10000);
    ASSERT_TRUE(panel) << "the helper panel did not open";
    timing(QStringLiteral("hotkey to panel"), opening);
    EXPECT_TRUE(desk().named(QStringLiteral("REPLACE ME"), 5000))
        << "the panel does not show the selection";
    EXPECT_TRUE(screen().find(Button, QStringLiteral("Fix Grammar"), 3000))
        << "no tools for the selection";
    pause(300);
    screenshot(QStringLiteral("2-panel-with-selection"));

    // Escape closes it and leaves the other program as it was, the user's clipboard too.
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(
        screen().waitGone(QStringLiteral("filler"), QStringLiteral("Template Quick Paste")));
    EXPECT_EQ(mail.ask(QStringLiteral("text")),
              QStringLiteral("text Dear customer, REPLACE ME. Bye"));
    EXPECT_TRUE(waitUntil([&] {
        return mail.ask(QStringLiteral("clipboard")).endsWith(QStringLiteral("|my own words"));
    })) << "the selection's capture kept the clipboard";

    // With only the caret there, the panel offers the library; a few letters find the welcome
    // template and Return pastes it where the caret is.
    ASSERT_EQ(mail.ask(QStringLiteral("caret 15")), QStringLiteral("ok"));
    key(QStringLiteral("alt+space"));
    ASSERT_TRUE(screen().find(QStringLiteral("heading"), QStringLiteral("Collections")))
        << "the panel does not offer the library";
    screenshot(QStringLiteral("3-panel-library"));
    type(QStringLiteral("welcome"));
    ASSERT_TRUE(screen().find(QStringLiteral("heading"), QStringLiteral("Results")));
    screenshot(QStringLiteral("4-search"));
    QElapsedTimer paste;
    paste.start();
    key(QStringLiteral("Return"));
    const QString pasted = QStringLiteral("text Dear customer, Hello! Thank you for reaching out.");
    ASSERT_TRUE(waitUntil([&] { return mail.ask(QStringLiteral("text")).startsWith(pasted); }))
        << qPrintable(mail.ask(QStringLiteral("text")));
    timing(QStringLiteral("Return to pasted template"), paste);
    EXPECT_TRUE(mail.ask(QStringLiteral("text"))
                    .endsWith(QStringLiteral("How can I assist you?REPLACE ME. Bye")));
    EXPECT_TRUE(
        screen().waitGone(QStringLiteral("filler"), QStringLiteral("Template Quick Paste")));
    screenshot(QStringLiteral("5-pasted"));
    EXPECT_TRUE(desk().quit());
}

} // namespace
} // namespace penwick::test
