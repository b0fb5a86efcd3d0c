// The README's Getting started walked with the keyboard alone, as a user of a screen reader walks
// it, under openbox as it ships (whose Alt+Space makes the shortcut notice appear): sign in, make
// a collection, write a template with bold, a list and a link, save it, choose a shortcut from
// the notice, and paste the template from the helper panel into another program. No pointer event
// is sent. A listener on the accessibility bus hears every focus event meanwhile; each step checks
// the element the keyboard is on by what it told, by the tree's focused element and by the focus
// ring in a screenshot of the screen.

#include "journey/Journey.h"
#include "support/CrossAppTestUtil.h"
#include "support/StockOpenbox.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

namespace penwick::test {
namespace {

// The kit's accent, which the focus ring is drawn in.
bool isAccent(const QColor& seen) {
    return std::abs(seen.red() - 0x00) < 60 && std::abs(seen.green() - 0x7A) < 60 &&
           std::abs(seen.blue() - 0xFF) < 60;
}

class KeyboardJourney : public Journey {
protected:
    KeyboardJourney() : Journey(QStringLiteral(JOURNEY_OUTPUT)) {}

    // The last focus event from the `from`th on names `name` (from its start), within a while.
    bool heard(const QString& name, qsizetype from = -1, int timeoutMs = 10000) {
        const qsizetype start = from < 0 ? m_mark : from;
        return waitUntil(
            [&] {
                const QList<FocusEvent> events = m_heard->events();
                return events.size() > start && events.last().name.startsWith(name);
            },
            timeoutMs);
    }
    // Some focus event since the mark (or the `from`th) named `name`.
    bool told(const QString& name, int timeoutMs = 10000, qsizetype from = -1) {
        const qsizetype start = from < 0 ? m_mark : from;
        return waitUntil(
            [&] {
                const QList<FocusEvent> events = m_heard->events();
                for (qsizetype i = start; i < events.size(); ++i) {
                    if (events.at(i).name.startsWith(name))
                        return true;
                }
                return false;
            },
            timeoutMs);
    }
    // From here on, what is heard counts for the next step.
    void mark() { m_mark = m_heard->count(); }
    QString heardSince() const { return m_heard->describe(m_mark); }

    // The element the tree says has the focus, once its name starts with `name`.
    std::optional<AccessibleNode> focusedIs(const QString& name) const {
        std::optional<AccessibleNode> found;
        waitUntil([&] {
            found = screen().focused();
            return found && found->name.startsWith(name);
        });
        return found && found->name.startsWith(name) ? found : std::nullopt;
    }

    // Whether the focus ring shows along the top edge of `extents` on the screen now.
    static bool ringOn(const QRect& extents) {
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        int matching = 0;
        int looked = 0;
        for (int x = extents.left() + extents.width() / 5;
             x < extents.right() - extents.width() / 5; ++x) {
            ++looked;
            for (int y = extents.top(); y <= extents.top() + 3; ++y) {
                if (isAccent(screen.pixelColor(x, y))) {
                    ++matching;
                    break;
                }
            }
        }
        return looked > 0 && matching * 2 > looked;
    }

    // The keyboard is on `name`: told last, focused in the tree, and ringed on screen.
    void expectKeyboardOn(const QString& name) {
        EXPECT_TRUE(heard(name)) << qPrintable(name) << " not told; heard:\n"
                                 << qPrintable(heardSince());
        ASSERT_NO_FATAL_FAILURE(expectFocusedAndRinged(name));
        mark();
    }
    // The tree's focus is `name`, with the ring around it on screen.
    void expectFocusedAndRinged(const QString& name) {
        const std::optional<AccessibleNode> focused = focusedIs(name);
        ASSERT_TRUE(focused) << qPrintable(name) << " is not the tree's focus: "
                             << qPrintable(screen().focused() ? screen().focused()->name
                                                              : QStringLiteral("nothing"));
        EXPECT_TRUE(waitUntil([&] { return ringOn(focused->extents); }, 3000))
            << "no focus ring on " << qPrintable(name);
    }

    // Presses Tab (or Shift+Tab) until `name` is told, at most `limit` times.
    bool tabTo(const QString& name, bool back = false, int limit = 30) {
        for (int i = 0; i < limit; ++i) {
            const qsizetype before = m_heard->count();
            key(back ? QStringLiteral("shift+Tab") : QStringLiteral("Tab"));
            if (told(name, 1500, before))
                return true;
        }
        return false;
    }

    std::unique_ptr<FocusListener> m_heard;
    qsizetype m_mark = 0;
};

TEST_F(KeyboardJourney, GettingStartedWithTheKeyboardAloneAndAScreenReader) {
    StockOpenbox openbox;
    ASSERT_TRUE(openbox.isRunning())
        << "openbox did not take its bindings: " << qPrintable(openbox.output());
    desk().start();
    m_heard = std::make_unique<FocusListener>(desk().program().processId());
    ASSERT_TRUE(m_heard->isListening()) << "the accessibility registry took no listener";

    // Sign-in: the button has the keyboard and its ring, and Return presses it.
    ASSERT_TRUE(screen().find(Button, QStringLiteral("Continue with Google"), 30000));
    // On a loaded machine openbox may hand the new window the focus late, or keep it where it
    // was; the user brings the window to the front with the keyboard (xdotool asks the window
    // manager, as Alt+Tab does). The button, focused as the screen shows, has the ring.
    ASSERT_TRUE(desk().raise());
    ASSERT_NO_FATAL_FAILURE(expectFocusedAndRinged(QStringLiteral("Continue with Google")));
    screenshot(QStringLiteral("1-sign-in"));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(desk().hasFocus(QStringLiteral("Email"), 10000)) << "Return pressed nothing";
    type(QStringLiteral("ann@example.com"));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(screen().find(ListItem, QStringLiteral("Greetings"), 30000));
    mark();

    // The library: Tab starts at the top, at the notice openbox's Alt+Space brings.
    key(QStringLiteral("Tab"));
    ASSERT_NO_FATAL_FAILURE(expectKeyboardOn(QStringLiteral("Choose Shortcut")));
    screenshot(QStringLiteral("2-notice-first"));
    // The tiles, and the arrows over them.
    ASSERT_TRUE(tabTo(QStringLiteral("Favorite Templates"), true)) << qPrintable(heardSince());
    ASSERT_NO_FATAL_FAILURE(expectKeyboardOn(QStringLiteral("Favorite Templates")));
    key(QStringLiteral("Right"));
    ASSERT_NO_FATAL_FAILURE(expectKeyboardOn(QStringLiteral("Greetings, 1 template")));
    screenshot(QStringLiteral("3-tiles-by-arrows"));

    // A collection of the user's own, and the keyboard on it once made.
    key(QStringLiteral("End"));
    ASSERT_NO_FATAL_FAILURE(expectKeyboardOn(QStringLiteral("New collection")));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(desk().hasFocus(QStringLiteral("Collection name")));
    type(QStringLiteral("Support"));
    key(QStringLiteral("Return"));
    ASSERT_NO_FATAL_FAILURE(expectKeyboardOn(QStringLiteral("Support, 0 templates")));
    // Its menu from the keyboard, told row by row; Escape gives the tile back.
    key(QStringLiteral("shift+F10"));
    EXPECT_TRUE(heard(QStringLiteral("Edit"))) << qPrintable(heardSince());
    key(QStringLiteral("Down"));
    EXPECT_TRUE(heard(QStringLiteral("Delete"))) << qPrintable(heardSince());
    screenshot(QStringLiteral("4-collection-menu"));
    key(QStringLiteral("Escape"));
    ASSERT_NO_FATAL_FAILURE(expectKeyboardOn(QStringLiteral("Support, 0 templates")));
    screenshot(QStringLiteral("5-new-collection"));

    // Opened with Return: the keyboard is on the empty collection's button, which makes a first
    // template.
    key(QStringLiteral("Return"));
    ASSERT_NO_FATAL_FAILURE(expectKeyboardOn(QStringLiteral("Create template")));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(screen().find(Text, QStringLiteral("Template name")));
    // A new template's editor puts the keyboard in its text; Shift+Tab goes back to the fields
    // above it and Tab from the keyword straight back to the text.
    ASSERT_TRUE(heard(QStringLiteral(""), m_mark)) << "nothing told as the editor opened";
    mark();
    ASSERT_TRUE(tabTo(QStringLiteral("Template name"), true, 4)) << qPrintable(heardSince());
    type(QStringLiteral("Signature"));
    ASSERT_TRUE(tabTo(QStringLiteral("Collection: Support"), false, 1)) << qPrintable(heardSince());
    ASSERT_TRUE(tabTo(QStringLiteral("Keyword"), false, 1)) << qPrintable(heardSince());
    type(QStringLiteral("sig"));
    mark();
    key(QStringLiteral("Tab"));
    EXPECT_TRUE(waitUntil([&] {
        const QList<FocusEvent> events = m_heard->events();
        return events.size() > m_mark && events.last().role == QStringLiteral("document web");
    })) << "Tab from the keyword did not reach the text; heard:\n"
        << qPrintable(heardSince());
    // Bold, a list and a link, by their keys.
    type(QStringLiteral("Kind regards, "));
    key(QStringLiteral("ctrl+b"));
    type(QStringLiteral("Ann"));
    key(QStringLiteral("ctrl+b"));
    key(QStringLiteral("Return"));
    type(QStringLiteral("- Replies within a day"));
    key(QStringLiteral("Return"));
    type(QStringLiteral("Weekends off"));
    key(QStringLiteral("Return"));
    key(QStringLiteral("Return"));
    type(QStringLiteral("Help centre"));
    key(QStringLiteral("shift+Home"));
    mark();
    key(QStringLiteral("ctrl+k"));
    ASSERT_TRUE(heard(QStringLiteral("URL"))) << qPrintable(heardSince());
    type(QStringLiteral("https://help.example.com"));
    key(QStringLiteral("Return"));
    screenshot(QStringLiteral("6-editor"));
    key(QStringLiteral("ctrl+s"));
    ASSERT_TRUE(screen().find(Label, QStringLiteral("Saved just now"), 15000)) << "not saved";
    mark();
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(screen().waitGone(Text, QStringLiteral("Template name")));
    // The keyboard back where the editor came from: the collection, on the new card.
    ASSERT_NO_FATAL_FAILURE(expectKeyboardOn(QStringLiteral("Signature")));
    screenshot(QStringLiteral("7-saved-card"));

    // The notice's "Choose Shortcut…" opens Settings with the keyboard on the shortcut; Space
    // records, the new chord is kept, and Escape leaves Settings.
    ASSERT_TRUE(tabTo(QStringLiteral("Choose Shortcut"))) << qPrintable(heardSince());
    key(QStringLiteral("Return"));
    ASSERT_NO_FATAL_FAILURE(expectKeyboardOn(QStringLiteral("Alt+Space")));
    screenshot(QStringLiteral("8-settings-shortcut"));
    key(QStringLiteral("space"));
    ASSERT_TRUE(desk().named(QStringLiteral("Press shortcut")));
    key(QStringLiteral("ctrl+alt+h"));
    ASSERT_TRUE(screen().find(Button, QStringLiteral("Ctrl+Alt+H")));
    // Through the rest of Settings: each stop told by a name, the tree's focus the same.
    for (int i = 0; i < 6; ++i) {
        mark();
        key(QStringLiteral("Tab"));
        ASSERT_TRUE(waitUntil([&] { return m_heard->count() > m_mark; })) << i;
        const FocusEvent event = m_heard->events().last();
        EXPECT_FALSE(event.name.isEmpty()) << i << " an unnamed stop";
        EXPECT_TRUE(event.showing) << qPrintable(event.name) << " told from off screen";
        EXPECT_TRUE(focusedIs(event.name)) << qPrintable(event.name);
    }
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(screen().waitGone(Button, QStringLiteral("Ctrl+Alt+H")));

    // In another program, the panel on the new shortcut: the field, then the card under the ring.
    OtherApplication mail(QStringLiteral(TEXT_FIELD_HELPER), {}, otherProgramEnvironment());
    ASSERT_TRUE(mail.isRunning());
    ASSERT_EQ(mail.ask(QStringLiteral("set Thanks! ")), QStringLiteral("ok"));
    xdotool({QStringLiteral("windowraise"), QString::number(mail.windowId())});
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
             QString::number(mail.windowId())});
    ASSERT_EQ(mail.ask(QStringLiteral("caret 8")), QStringLiteral("ok"));
    mark();
    key(QStringLiteral("ctrl+alt+h"));
    ASSERT_TRUE(desk().named(QStringLiteral("Template Quick Paste"), 10000)) << "no panel";
    EXPECT_TRUE(told(QStringLiteral("Search with HelperWick"))) << qPrintable(heardSince());
    // The search scope switch by keys: Tab to it, Space on "All".
    ASSERT_TRUE(tabTo(QStringLiteral("Name"), false, 1)) << qPrintable(heardSince());
    ASSERT_TRUE(tabTo(QStringLiteral("Contents"), false, 1));
    ASSERT_TRUE(tabTo(QStringLiteral("All"), false, 1));
    key(QStringLiteral("space"));
    screenshot(QStringLiteral("9-panel-scope"));
    ASSERT_TRUE(tabTo(QStringLiteral("Search with HelperWick"), true, 3))
        << qPrintable(heardSince());
    mark();
    type(QStringLiteral("Signature"));
    ASSERT_TRUE(heard(QStringLiteral("Signature"))) << qPrintable(heardSince());
    const std::optional<AccessibleNode> card = screen().find(Button, QStringLiteral("Signature"));
    ASSERT_TRUE(card);
    EXPECT_TRUE(waitUntil([&] { return ringOn(card->extents); }, 3000))
        << "no ring on the card the arrows point at";
    screenshot(QStringLiteral("10-panel-card"));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitUntil([&] {
        return mail.ask(QStringLiteral("text"))
            .startsWith(QStringLiteral("text Thanks! Kind "
                                       "regards, Ann"));
    })) << qPrintable(mail.ask(QStringLiteral("text")));
    const QString formats =
        QStringLiteral("formats Ann|https://help.example.com|Replies within a day,Weekends off");
    QString seen;
    EXPECT_TRUE(waitUntil([&] { return (seen = mail.ask(QStringLiteral("formats"))) == formats; }))
        << qPrintable(seen);
    screenshot(QStringLiteral("11-pasted"));

    // Quit by its key.
    ASSERT_TRUE(desk().raise());
    key(QStringLiteral("ctrl+q"));
    EXPECT_TRUE(desk().program().hasQuit(15000));
}

} // namespace
} // namespace penwick::test
