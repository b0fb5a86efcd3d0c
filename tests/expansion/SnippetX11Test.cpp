// Snippet expansion into other programs on a real X server (Xvfb), typed with xdotool: a Qt
// rich text field started as a program of its own, and xterm. The keyword is replaced by the
// template's rich text, the user's clipboard (text and an image) comes back, the suggestion
// panel shows at the caret (read over AT-SPI) and the keyboard picks a row, a hundred
// expansions in a row paste nothing wrong or stale, keys typed a millisecond apart through an
// expansion follow the template in order, exactly the keyword is erased after an em dash, a
// dead key or a Compose sequence, a GTK 3 editor started and quit ten times beside it takes
// nothing down, and a stock xterm gets Shift+Insert, also a hundred keyword lines typed fast.
#include "expansion/SnippetTestSupport.h"

#include "foundation/QtScheduler.h"
#include "platform/accessibility/AtspiReader.h"
#include "platform/windows/FrontmostApplicationSource.h"
#include "support/CrossAppTestUtil.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <vector>

#include <signal.h>

// After the rest: Xlib's macros (None, Bool, KeyPress) clash with names in other headers.
#include <X11/Xlib.h>
#include <X11/keysym.h>

using namespace penwick;
using test::OtherApplication;
using test::waitUntil;
using test::xdotool;

namespace {

template <typename T> std::optional<T> await(Task<T> task) {
    std::optional<T> out;
    bool done = false;
    auto runner = [&]() -> QCoro::Task<void> {
        out = co_await task;
        done = true;
    };
    auto started = runner();
    waitUntil([&] { return done; }, 20000);
    return out;
}

class SnippetX11Test : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "needs a session bus (run under dbus-run-session)";
    }

    void SetUp() override {
        const DisplaySession session = DisplaySession::current();
        ASSERT_TRUE(session.allowsCrossApplicationInput());
        platform = CrossApplicationPlatform::create(session, scheduler);
        auto* atspi = dynamic_cast<AtspiReader*>(platform.accessibility.get());
        ASSERT_NE(atspi, nullptr);
        ASSERT_EQ(await(atspi->prepare()), true);
        ASSERT_EQ(await(atspi->enableForOtherApplications()), true);
        services = std::make_unique<ExpansionServices>(
            makeExpansionServices({platform, defaults, scheduler, codec, defaultHtmlConverters(),
                                   nullptr, nullptr, &notifications}));
        container = test::makeContainer();
        ModelContext& context = test::mainContext(*container);
        auto category = test::makeCategory(context);
        test::makeTemplate(context, category, "Signature", "Kind regards, Ann", "sig",
                           std::nullopt);
        test::makeTemplate(context, category, "Second", "Best, Bo", "sig2", std::nullopt);
        test::makeTemplate(context, category, "Address", "1 Main St", "adr", std::nullopt);
        snippets().store().configure(&context, std::nullopt, {});
        // The signature is rich: bold survives the paste.
        auto& cache = snippets().store().matcher.cache;
        cache["sig"].richBodyHTML = "<p><b>Kind regards</b>, Ann</p>";
        snippets().start();
        ASSERT_TRUE(snippets().isRunning());
    }

    void TearDown() override {
        // An expansion and its paste still under way end before the services go: their waits
        // are on the fixture's scheduler, whose timers go with it.
        if (services) {
            EXPECT_TRUE(waitUntil([&] {
                return !snippets().expander().isExpanding() &&
                       !services->pasteService->pasteTarget();
            })) << "an expansion did not end";
            snippets().stop();
        }
    }

    SnippetService& snippets() { return *services->snippetService; }

    void bringToFront(quint32 windowId, qint64 processId = 0) {
        ASSERT_TRUE(test::bringToFront(*platform.frontmost, windowId, processId));
    }
    bool expansionDone() {
        return waitUntil([&] { return !snippets().expander().isExpanding(); });
    }

    test::LogCapture log;
    QtScheduler scheduler;
    UserDefaults defaults;
    NotificationCenter notifications;
    PlatformRichTextCodec codec;
    CrossApplicationPlatform platform;
    std::unique_ptr<ExpansionServices> services;
    std::unique_ptr<ModelContainer> container;
};

TEST_F(SnippetX11Test, TypedKeywordBecomesRichTextAndTheClipboardComesBack) {
    OtherApplication helper(PENWICK_TEXT_FIELD_HELPER, {});
    ASSERT_NE(helper.windowId(), 0u);
    bringToFront(quint32(helper.windowId()), helper.processId());
    ASSERT_EQ(helper.ask("copyimage before the snippet"), "ok");
    ASSERT_EQ(helper.ask("set Hi "), "ok");
    ASSERT_EQ(helper.ask("caret 3"), "ok");

    ASSERT_EQ(xdotool({"type", "--delay", "30", ";sig "}), 0);
    ASSERT_TRUE(waitUntil([&] { return helper.ask("text") == "text Hi Kind regards, Ann"; }))
        << helper.ask("text").toStdString();
    EXPECT_EQ(helper.ask("html"), "html 1") << "the template's rich text was pasted";
    ASSERT_TRUE(expansionDone());
    // The field's toolkit keeps the clipboard's list of formats until it has read the owner's
    // change: a question that comes in before that event is answered from the template's list.
    QString clipboard;
    EXPECT_TRUE(waitUntil([&] {
        clipboard = helper.ask("clipboard");
        return clipboard.contains("image/png");
    })) << clipboard.toStdString();
    EXPECT_TRUE(clipboard.endsWith("|before the snippet")) << clipboard.toStdString();
    EXPECT_FALSE(log.contains("Paste target did not fetch")) << "restored after the fetch";
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains(";sig")) << line.toStdString();
}

TEST_F(SnippetX11Test, ARichTemplateArrivesInAPlainTextFieldAsWhatItShows) {
    // Written in the web editor by an earlier version: bold, a list and a link, stored with the
    // page's padded text as the plain body.
    ModelContext& context = test::mainContext(*container);
    auto note = test::makeTemplate(context, test::makeCategory(context), "Note",
                                   "Best regards, Ann\n\n\n\n\nfirst point\n\n\n\nsecond "
                                   "point\n\nSee the guide",
                                   "note", std::nullopt);
    test::setRichBodyHTML(context, *note,
                          "<p>Best regards, <strong>Ann</strong></p><ul><li><p>first "
                          "point</p></li><li><p>second point</p></li></ul><p>See <a "
                          "href=\"https://example.com/guide\">the guide</a></p>");
    snippets().store().rebuildCache();

    OtherApplication helper(PENWICK_TEXT_FIELD_HELPER, {"--plain"});
    ASSERT_NE(helper.windowId(), 0u);
    bringToFront(quint32(helper.windowId()), helper.processId());
    ASSERT_EQ(helper.ask("set Hi "), "ok");
    ASSERT_EQ(helper.ask("caret 3"), "ok");
    ASSERT_EQ(xdotool({"type", "--delay", "30", ";note "}), 0);
    const QString expected = "text Hi Best regards, Ann\\n• first point\\n• second point\\nSee "
                             "the guide";
    EXPECT_TRUE(waitUntil([&] { return helper.ask("text") == expected; }))
        << helper.ask("text").toStdString();
    ASSERT_TRUE(expansionDone());
}

TEST_F(SnippetX11Test, SuggestionPanelShowsAtTheCaretAndDownReturnPicks) {
    OtherApplication helper(PENWICK_TEXT_FIELD_HELPER, {"--line"});
    bringToFront(quint32(helper.windowId()), helper.processId());
    ASSERT_EQ(helper.ask("focus"), "ok");
    SnippetSuggestionPanel& panel = snippets().expander().suggestionPanel();

    ASSERT_EQ(xdotool({"type", "--delay", "30", ";si"}), 0);
    ASSERT_TRUE(waitUntil([&] { return panel.placements() == 1; }));
    const QStringList cursor = helper.ask("cursor").split(' ');
    const int caretX = cursor.value(1).toInt();
    const int caretTop = cursor.value(2).toInt();
    const int caretBottom = caretTop + cursor.value(3).toInt();
    EXPECT_NEAR(panel.geometry().left(), caretX, 4) << "left edge at the caret";
    // The accessibility caret may be the glyph's height rather than the line's.
    EXPECT_GE(panel.geometry().top(), caretTop + 20) << "under the caret";
    EXPECT_LE(panel.geometry().top(), caretBottom + 24) << "20 pixels under the caret";
    EXPECT_FALSE(log.contains("Suggestion keys could not all be taken"));

    ASSERT_EQ(xdotool({"key", "--delay", "50", "Down", "Return"}), 0);
    ASSERT_TRUE(waitUntil([&] { return helper.ask("text") == "text Best, Bo"; }))
        << helper.ask("text").toStdString();
    ASSERT_TRUE(expansionDone());
    EXPECT_FALSE(panel.isVisible());

    // Given back: Return reaches the field again.
    ASSERT_EQ(xdotool({"type", "--delay", "30", ";adr "}), 0);
    ASSERT_TRUE(waitUntil([&] { return helper.ask("text") == "text Best, Bo1 Main St"; }))
        << helper.ask("text").toStdString();
}

TEST_F(SnippetX11Test, AHundredExpansionsInARowPasteNothingWrongOrStale) {
    OtherApplication helper(PENWICK_TEXT_FIELD_HELPER, {"--line"});
    bringToFront(quint32(helper.windowId()), helper.processId());
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(helper.ask("set "), "ok");
        ASSERT_EQ(helper.ask(QString("copy stale %1").arg(i)), "ok");
        const bool signature = i % 2 == 0;
        ASSERT_EQ(xdotool({"type", "--delay", "8", signature ? ";sig " : ";adr "}), 0);
        const QString expected = signature ? "text Kind regards, Ann" : "text 1 Main St";
        ASSERT_TRUE(waitUntil([&] { return helper.ask("text") == expected; }, 5000))
            << helper.ask("text").toStdString();
        ASSERT_TRUE(expansionDone());
        ASSERT_EQ(helper.ask("clipboard").section('|', 1), QString("stale %1").arg(i));
        ASSERT_EQ(helper.ask("text"), expected) << "nothing arrived late";
    }
}

TEST_F(SnippetX11Test, KeysTypedAMillisecondApartFollowTheTemplateInTheOrderTyped) {
    OtherApplication helper(PENWICK_TEXT_FIELD_HELPER, {"--line"});
    bringToFront(quint32(helper.windowId()), helper.processId());
    ASSERT_EQ(helper.ask("focus"), "ok");
    const QStringList tails = {"The Quick, brown fox!", "jumps over 12 lazy dogs.", "xy (ok) #3"};
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(helper.ask("set "), "ok");
        const QString tail = tails.at(i % tails.size());
        ASSERT_EQ(xdotool({"type", "--delay", "1", ";sig " + tail}), 0);
        const QString expected = "text Kind regards, Ann" + tail;
        ASSERT_TRUE(waitUntil([&] { return helper.ask("text") == expected; }, 5000))
            << helper.ask("text").toStdString();
        ASSERT_TRUE(expansionDone());
        ASSERT_EQ(helper.ask("text"), expected) << "nothing arrived late";
    }
    EXPECT_FALSE(log.contains("The keyboard is held by another program"));
}

// Gives `keysyms` keys of their own on spare keycodes for as long as it lives, as a keyboard
// map with dead keys and a Compose key has them: typed then, they need no keycode mapped for a
// moment (which a program may read too late, and so lose the key).
class SpareKeys {
public:
    explicit SpareKeys(const QList<KeySym>& keysyms) : m_display(XOpenDisplay(nullptr)) {
        int minCode = 8;
        int maxCode = 255;
        XDisplayKeycodes(m_display, &minCode, &maxCode);
        KeySym* map =
            XGetKeyboardMapping(m_display, KeyCode(minCode), maxCode - minCode + 1, &m_perKeycode);
        for (int code = maxCode; code >= minCode && m_codes.size() < keysyms.size(); --code) {
            bool empty = true;
            for (int level = 0; level < m_perKeycode; ++level)
                empty = empty && map[(code - minCode) * m_perKeycode + level] == NoSymbol;
            if (empty)
                m_codes.append(KeyCode(code));
        }
        XFree(map);
        for (int i = 0; i < m_codes.size(); ++i)
            setKeysym(m_codes[i], keysyms[i]);
        XSync(m_display, False);
    }
    ~SpareKeys() {
        for (KeyCode code : std::as_const(m_codes))
            setKeysym(code, NoSymbol);
        XSync(m_display, False);
        XCloseDisplay(m_display);
    }

private:
    void setKeysym(KeyCode code, KeySym keysym) {
        std::vector<KeySym> syms(std::size_t(m_perKeycode), keysym);
        XChangeKeyboardMapping(m_display, code, m_perKeycode, syms.data(), 1);
    }

    Display* m_display;
    int m_perKeycode = 0;
    QList<KeyCode> m_codes;
};

// The keyword's characters as the field received them are erased, never one more: with the em
// dash as trigger (typed through a keycode xdotool maps to it for a moment, which the field may
// read too late and so lose the dash, or composed), and after a character made with a dead key.
TEST_F(SnippetX11Test, ErasesExactlyTheKeywordAfterAnEmDashADeadKeyOrACompose) {
    SpareKeys deadKeys({XK_dead_acute, XK_Multi_key});
    OtherApplication helper(PENWICK_TEXT_FIELD_HELPER, {"--line"});
    bringToFront(quint32(helper.windowId()), helper.processId());
    ASSERT_EQ(helper.ask("focus"), "ok");
    // The field composes for itself, as Qt does: only into a field it knows focused (after a
    // hold's grab it takes the focus back a moment after the keyboard), and a character composed
    // from keys it reads together with plain keys typed before lands ahead of them. So the typing
    // starts once the field is focused again, and text before the keyword is in the field first.
    const auto focused = [&] {
        return await(platform.accessibility->focusedElement(helper.processId()))
            .value_or(std::nullopt)
            .has_value();
    };
    const auto expands = [&](const QList<QStringList>& typing, const QString& expected,
                             const QString& before = {}) {
        if (helper.ask("set " + before) != "ok")
            return false;
        const bool ready = waitUntil(focused);
        EXPECT_TRUE(ready) << "the field has the focus again";
        if (!ready)
            return false;
        for (const QStringList& arguments : typing) {
            if (xdotool(arguments) != 0)
                return false;
        }
        const bool landed =
            waitUntil([&] { return helper.ask("text") == "text " + expected; }, 5000);
        EXPECT_TRUE(landed) << helper.ask("text").toStdString() << "\n"
                            << log.lines().join('\n').toStdString();
        return landed && expansionDone();
    };
    ASSERT_TRUE(expands({{"key", "dead_acute", "e"}, {"type", "--delay", "1", ";sig "}},
                        "\u00e9Kind regards, Ann"));

    snippets().updateTriggerPrefix("\u2014");
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(expands({{"type", "--delay", i % 2 ? "1" : "12", "D \u2014sig "}},
                            "D Kind regards, Ann"));
    }
    ASSERT_TRUE(expands({{"key", "--delay", "1", "Multi_key", "minus", "minus", "minus"},
                         {"type", "--delay", "1", "sig "}},
                        "xKind regards, Ann", "x"));
}

// The expansion's hold grabs the keyboard, which takes the focus from the field: Qt drops it a
// moment later, and the field then reports no element focused. The field found before the hold
// still describes its text, as the erasing after a remapped trigger needs.
TEST_F(SnippetX11Test, AFieldFoundBeforeTheHoldIsDescribedOnceTheHoldTookItsFocus) {
    OtherApplication helper(PENWICK_TEXT_FIELD_HELPER, {"--line"});
    bringToFront(quint32(helper.windowId()), helper.processId());
    ASSERT_EQ(helper.ask("focus"), "ok");
    ASSERT_EQ(helper.ask("set Hi there"), "ok");
    auto* reader = platform.accessibility.get();
    const auto focused = [&] {
        return await(reader->focusedElement(helper.processId())).value_or(std::nullopt);
    };
    ASSERT_TRUE(waitUntil([&] { return focused().has_value(); }));
    ASSERT_EQ(await(reader->keepFocusedElement(helper.processId())), true);

    ASSERT_TRUE(platform.injector->holdKeyboard());
    const bool lost = waitUntil([&] { return !focused(); }, 5000);
    ASSERT_EQ(helper.ask("set Hi there, Bo"), "ok");
    const auto kept = await(reader->describeKeptElement()).value_or(std::nullopt);
    platform.injector->releaseKeyboard({}, {});
    EXPECT_TRUE(lost) << "the grab took the field's focus";
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->processId, helper.processId());
    EXPECT_EQ(kept->textBeforeCaret, QString("Hi there, Bo"));
    EXPECT_TRUE(waitUntil([&] { return focused().has_value(); })) << "focused again after";
}

// A GTK 3 editor offers a direct AT-SPI connection of its own, which the reader takes when it
// reads the caret there for the suggestion panel. Started and quit ten times beside the
// program, with a snippet expanded into it each time, it takes nothing down.
TEST_F(SnippetX11Test, AGtkEditorStartedAndQuitTenTimesTakesNothingDown) {
    auto* reader = platform.accessibility.get();
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        OtherApplication editor("mousepad", {"--disable-server"}, {}, false);
        const quint32 window = test::visibleWindowOfClass("mousepad");
        ASSERT_NE(window, 0u);
        bringToFront(window, editor.processId());
        // Its text view has the focus once the reader sees it so.
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto element =
                    await(reader->focusedElement(editor.processId())).value_or(std::nullopt);
                return element && element->hasText;
            },
            15000));
        ASSERT_EQ(xdotool({"type", "--delay", "20", "Hi ;sig "}), 0);
        ASSERT_TRUE(waitUntil([&] {
            return log.lines().filter("Snippet expanded successfully").size() == round + 1;
        }));
        ASSERT_TRUE(expansionDone());
        ASSERT_EQ(xdotool({"key", "ctrl+a"}), 0);
        std::optional<FocusedElement> element;
        EXPECT_TRUE(waitUntil([&] {
            element = await(reader->focusedElement(editor.processId())).value_or(std::nullopt);
            return element && element->selectedText == QString("Hi Kind regards, Ann");
        })) << (element ? element->selectedText.value_or("-").toStdString() : "no element");
        // Quit while the reader is reading it.
        bool reading = true;
        auto keepReading = [&]() -> QCoro::Task<void> {
            while (reading)
                co_await reader->focusedElement(editor.processId());
        };
        auto readings = keepReading();
        ::kill(pid_t(editor.processId()), round % 2 ? SIGKILL : SIGTERM);
        waitUntil([] { return false; }, 200);
        reading = false;
        waitUntil([&] { return readings.isReady(); });
    }
    // Still expanding.
    OtherApplication helper(PENWICK_TEXT_FIELD_HELPER, {"--line"});
    bringToFront(quint32(helper.windowId()), helper.processId());
    ASSERT_EQ(helper.ask("focus"), "ok");
    ASSERT_EQ(xdotool({"type", "--delay", "20", ";adr "}), 0);
    EXPECT_TRUE(waitUntil([&] { return helper.ask("text") == "text 1 Main St"; }))
        << helper.ask("text").toStdString();
}

TEST_F(SnippetX11Test, ExpandsIntoAStockXtermWithShiftInsert) {
    QTemporaryDir dir;
    const QString out = dir.filePath("typed.txt");
    OtherApplication terminal("xterm",
                              {"-name", "pwterm", "-e", "sh", "-c",
                               QString("read line; printf '%s' \"$line\" > '%1'").arg(out)},
                              {}, false);
    const quint32 window = test::visibleWindowOfClass("pwterm");
    ASSERT_NE(window, 0u);
    bringToFront(window);

    ASSERT_EQ(xdotool({"type", "--delay", "30", "x;adr "}), 0);
    ASSERT_TRUE(expansionDone());
    ASSERT_TRUE(waitUntil([&] { return log.contains("Snippet expanded successfully"); }));
    ASSERT_EQ(xdotool({"key", "Return"}), 0);
    ASSERT_TRUE(waitUntil([&] {
        QFile file(out);
        return file.open(QIODevice::ReadOnly) && file.readAll() == "x1 Main St";
    })) <<
        [&] {
            QFile file(out);
            file.open(QIODevice::ReadOnly);
            return file.readAll().toStdString();
        }();
}

// Fast typing after an expansion: a hundred lines, each with a keyword among 10,000, typed into
// a stock xterm 5 ms a key. Each line's keyword is typed while the one before is still being
// pasted; every one expands, in the order typed, with the text around it where it was.
TEST_F(SnippetX11Test, AHundredKeywordLinesTypedFastIntoXtermAllExpandInOrder) {
    ModelContext& context = test::mainContext(*container);
    const auto body = [](int n) {
        return QString("Reply %1, see https://example.com/r/%1\nThanks").arg(n);
    };
    test::makeTemplates(
        context, test::makeCategory(context), 10000, [](int n) { return QString("ou%1").arg(n); },
        body);
    snippets().store().rebuildCache();
    ASSERT_GE(snippets().store().matcher.cache.size(), 10000);

    QTemporaryDir dir;
    const QString out = dir.filePath("typed.txt");
    OtherApplication terminal(
        "xterm", {"-name", "pwterm", "-e", "sh", "-c", QString("cat > '%1'").arg(out)}, {}, false);
    const quint32 window = test::visibleWindowOfClass("pwterm");
    ASSERT_NE(window, 0u);
    bringToFront(window);

    QString typing;
    QString expected;
    for (int k = 1; k <= 100; ++k) {
        const int n = (k * 7919) % 10000;
        typing += QString("M%1 ;ou%2 \n").arg(k).arg(n);
        expected += QString("M%1 ").arg(k) + body(n) + "\n";
    }
    ASSERT_EQ(xdotool({"type", "--delay", "5", typing}), 0);
    const auto written = [&] {
        QFile file(out);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    const bool all = waitUntil(
        [&] { return log.lines().filter("Snippet expanded successfully").size() >= 100; }, 90000);
    EXPECT_TRUE(all) << log.lines().filter("Snippet expanded successfully").size() << " expanded";
    ASSERT_TRUE(expansionDone());
    EXPECT_TRUE(waitUntil([&] { return written() == expected; }, 10000)) << [&] {
        // The first line that differs.
        const QStringList got = written().split('\n');
        const QStringList want = expected.split('\n');
        for (qsizetype i = 0; i < want.size(); ++i) {
            if (got.value(i) != want.at(i))
                return QString("line %1: got \"%2\", expected \"%3\"")
                    .arg(i + 1)
                    .arg(got.value(i), want.at(i))
                    .toStdString();
        }
        return std::string("longer than expected");
    }();
    EXPECT_EQ(log.lines().filter("Snippet expanded successfully").size(), 100);
}

} // namespace
