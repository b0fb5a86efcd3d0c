// The X11 input backends against a real X server (Xvfb): keys typed through XTEST by xdotool
// and by the injector, grabs competing with another client, and recording of the whole session.
#include "platform/input/InputError.h"
#include "platform/input/X11InputObserver.h"
#include "platform/input/X11KeyGrabber.h"
#include "platform/input/X11KeyInjector.h"

#include "support/OwnXServer.h"
#include "support/X11TestUtil.h"

#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>
#include <xcb/xcb.h>
// After the rest: Xlib's macros (None, Bool, KeyPress) clash with names in other headers.
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/record.h>
#include <X11/keysym.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

using namespace penwick;
using test::waitUntil;
using test::xdotool;

namespace {

const KeyChord kOptionSpace{VirtualKey::Space, InputModifier::Option};

// Caps Lock and Num Lock are server state shared by every test: leave both off.
void releaseLocks() {
    const quint16 state = test::pointerModifiers();
    if (state & X11Mask::Lock)
        xdotool({"key", "Caps_Lock"});
    if (state & X11Mask::Mod2)
        xdotool({"key", "Num_Lock"});
}

TEST(X11KeyGrabber, GrabbedChordFiresWhateverTheLocksAndOnlyWithItsModifiers) {
    X11KeyGrabber grabber;
    ASSERT_TRUE(grabber.isConnected());
    QSignalSpy spy(&grabber, &KeyGrabber::pressed);
    ASSERT_EQ(grabber.grab(kOptionSpace), KeyGrabber::GrabResult::grabbed);

    ASSERT_EQ(xdotool({"key", "alt+space"}), 0);
    ASSERT_TRUE(waitUntil([&] { return spy.count() == 1; }));
    EXPECT_EQ(spy.at(0).at(0).value<KeyChord>(), kOptionSpace);
    EXPECT_FALSE(spy.at(0).at(1).toBool());

    for (const char* locks : {"Caps_Lock", "Num_Lock", "Caps_Lock"}) {
        SCOPED_TRACE(locks);
        xdotool({"key", locks});
        const int before = int(spy.count());
        ASSERT_EQ(xdotool({"key", "alt+space"}), 0);
        EXPECT_TRUE(waitUntil([&] { return spy.count() == before + 1; }));
    }
    releaseLocks();

    // Other modifiers, or none, are not the chord; nor is the chord once given back. A second
    // grabbed chord pressed last marks the end: events arrive in order.
    const KeyChord sentinel{VirtualKey::F6};
    ASSERT_EQ(grabber.grab(sentinel), KeyGrabber::GrabResult::grabbed);
    const int before = int(spy.count());
    xdotool({"key", "ctrl+space", "alt+shift+space", "space"});
    grabber.ungrab(kOptionSpace);
    EXPECT_EQ(grabber.grabbedChords(), QList<KeyChord>{sentinel});
    xdotool({"key", "alt+space", "F6"});
    ASSERT_TRUE(waitUntil([&] { return spy.count() == before + 1; }));
    EXPECT_EQ(spy.last().at(0).value<KeyChord>(), sentinel);
}

TEST(X11KeyGrabber, ChordHeldByAnotherClientIsReportedTakenAndLeavesNothingBehind) {
    X11KeyGrabber other;
    ASSERT_EQ(other.grab(kOptionSpace), KeyGrabber::GrabResult::grabbed);

    X11KeyGrabber grabber;
    EXPECT_EQ(grabber.grab(kOptionSpace), KeyGrabber::GrabResult::taken);
    EXPECT_TRUE(grabber.grabbedChords().isEmpty());
    other.ungrab(kOptionSpace);
    // The server takes each client's requests in its own turn: the other client's ungrab, sent
    // first, can still wait behind this one's grab. A refused grab leaves nothing, so ask again.
    EXPECT_TRUE(
        waitUntil([&] { return grabber.grab(kOptionSpace) == KeyGrabber::GrabResult::grabbed; }));
    grabber.ungrab(kOptionSpace);

    // Another client holding only the Caps Lock variant still makes the whole chord fail, and
    // the variants taken before the refusal are given back.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const KeyChord ctrlF5{VirtualKey::F5, InputModifier::Command};
    X11KeyboardMap map;
    map.load(connection);
    const quint8 f5 = map.keycodeFor(0xffc2).value_or(0);
    ASSERT_NE(f5, 0);
    ASSERT_EQ(xcb_request_check(connection,
                                xcb_grab_key_checked(connection, 0, root,
                                                     X11Mask::Control | X11Mask::Lock, f5,
                                                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)),
              nullptr);
    EXPECT_EQ(grabber.grab(ctrlF5), KeyGrabber::GrabResult::taken);
    xcb_disconnect(connection);
    X11KeyGrabber third;
    EXPECT_TRUE(waitUntil([&] { return third.grab(ctrlF5) == KeyGrabber::GrabResult::grabbed; }));
}

TEST(X11KeyGrabber, ChordGrabbedWithAnyModifiersReportsWhatWasHeld) {
    X11KeyGrabber grabber;
    QSignalSpy spy(&grabber, &KeyGrabber::pressed);
    const KeyChord anyDown{VirtualKey::DownArrow, {}, true};
    ASSERT_EQ(grabber.grab(anyDown), KeyGrabber::GrabResult::grabbed);
    xdotool({"key", "Down", "shift+Down"});
    ASSERT_TRUE(waitUntil([&] { return spy.count() == 2; }));
    EXPECT_EQ(spy.at(0).at(0).value<KeyChord>().modifiers, InputModifiers());
    EXPECT_EQ(spy.at(1).at(0).value<KeyChord>().modifiers, InputModifiers(InputModifier::Shift));
    EXPECT_TRUE(spy.at(1).at(0).value<KeyChord>().anyModifiers);
}

// Counts the key grab requests (GrabKey, UngrabKey) and keyboard map reads every client sends
// while it lives, as the server's RECORD extension reports them.
class KeyRequestLog {
public:
    KeyRequestLog() {
        m_control = XOpenDisplay(nullptr);
        m_data = XOpenDisplay(nullptr);
        XRecordRange* ranges[2] = {XRecordAllocRange(), XRecordAllocRange()};
        ranges[0]->core_requests = {X_GrabKey, X_UngrabKey};
        ranges[1]->core_requests = {X_GetKeyboardMapping, X_GetKeyboardMapping};
        XRecordClientSpec clients = XRecordAllClients;
        m_context = XRecordCreateContext(m_control, 0, &clients, 1, ranges, 2);
        XFree(ranges[0]);
        XFree(ranges[1]);
        XSync(m_control, False);
        XRecordEnableContextAsync(m_data, m_context, &KeyRequestLog::recorded,
                                  reinterpret_cast<XPointer>(this));
        // Recording has begun once the server's StartOfData has come.
        waitUntil([&] {
            XRecordProcessReplies(m_data);
            return m_started;
        });
    }
    ~KeyRequestLog() {
        XRecordDisableContext(m_control, m_context);
        XSync(m_control, False);
        XRecordFreeContext(m_control, m_context);
        XCloseDisplay(m_data);
        XCloseDisplay(m_control);
    }
    bool isRecording() const { return m_started; }
    // Reads what the server has recorded so far.
    void read() { XRecordProcessReplies(m_data); }
    int grabRequests() const { return m_grabRequests; }
    int mapReads() const { return m_mapReads; }

private:
    static void recorded(XPointer self, XRecordInterceptData* data) {
        auto* log = reinterpret_cast<KeyRequestLog*>(self);
        if (data->category == XRecordStartOfData)
            log->m_started = true;
        if (data->category == XRecordFromClient && data->data_len > 0) {
            const unsigned char opcode = data->data[0];
            (opcode == X_GetKeyboardMapping ? log->m_mapReads : log->m_grabRequests) += 1;
        }
        XRecordFreeData(data);
    }

    Display* m_control = nullptr;
    Display* m_data = nullptr;
    XRecordContext m_context = 0;
    bool m_started = false;
    int m_grabRequests = 0;
    int m_mapReads = 0;
};

// Writes `keysym` (NoSymbol for none) as every level of `keycode`; every client hears of a new
// keyboard map.
void setKeysym(quint8 keycode, quint32 keysym, int perKeycode) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const std::vector<xcb_keysym_t> syms(std::size_t(perKeycode), keysym);
    std::free(xcb_request_check(
        connection, xcb_change_keyboard_mapping_checked(connection, 1, keycode, quint8(perKeycode),
                                                        syms.data())));
    xcb_disconnect(connection);
}

// How many keysyms each keycode has; read as a client reads the map, so also a marker in a
// KeyRequestLog that every request before it has been seen.
int keysymsPerKeycode() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    auto* mapping = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, 8, 1), nullptr);
    const int perKeycode = mapping ? mapping->keysyms_per_keycode : 0;
    std::free(mapping);
    xcb_disconnect(connection);
    return perKeycode;
}

// The server tells every client of a new keyboard map even when no key moved (whenever the
// keyboard that typed last changes, as the first XTEST key after start does). A grab held over
// such a change is never let go, not for a moment in which its key would reach the focused
// window; a key that did move is grabbed where it now is.
TEST(X11KeyGrabber, KeepsItsGrabOverAMapChangeAndFollowsAKeyThatMoved) {
    X11KeyGrabber grabber;
    QSignalSpy spy(&grabber, &KeyGrabber::pressed);
    ASSERT_EQ(grabber.grab(kOptionSpace), KeyGrabber::GrabResult::grabbed);
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    X11KeyboardMap map;
    map.load(connection);
    xcb_disconnect(connection);
    constexpr quint32 kSpace = 0x20;
    const quint8 space = map.keycodeFor(kSpace).value_or(0);
    quint8 spare = 0;
    for (int code = 255; code > space && !spare; --code)
        spare = map.keysymAt(quint8(code)) == 0 ? quint8(code) : 0;
    const int perKeycode = keysymsPerKeycode();
    ASSERT_NE(space, 0);
    ASSERT_NE(spare, 0);
    ASSERT_GT(perKeycode, 0);
    // Turns the event loop (where the grabber reads) until `reads` maps were read in all.
    const auto waitForMapReads = [](KeyRequestLog& requests, int reads) {
        return waitUntil([&] {
            requests.read();
            return requests.mapReads() >= reads;
        });
    };

    {
        KeyRequestLog requests;
        ASSERT_TRUE(requests.isRecording());
        // An unused key is written back as it was: a new map in which nothing moved.
        setKeysym(spare, 0, perKeycode);
        ASSERT_TRUE(waitForMapReads(requests, 1)) << "the grabber did not read the new map";
        keysymsPerKeycode();
        ASSERT_TRUE(waitForMapReads(requests, 2));
        EXPECT_EQ(requests.grabRequests(), 0) << "the grab was let go and taken again";
    }
    ASSERT_EQ(xdotool({"key", "alt+space"}), 0);
    ASSERT_TRUE(waitUntil([&] { return spy.count() == 1; }));

    // Space moves to the spare key: the chord follows it there.
    const auto restore = qScopeGuard([&] {
        setKeysym(space, kSpace, perKeycode);
        setKeysym(spare, 0, perKeycode);
    });
    {
        KeyRequestLog requests;
        setKeysym(spare, kSpace, perKeycode);
        setKeysym(space, 0, perKeycode);
        ASSERT_TRUE(waitForMapReads(requests, 2)) << "the grabber did not read the new map";
    }
    ASSERT_EQ(xdotool({"key", "alt+space"}), 0);
    EXPECT_TRUE(waitUntil([&] { return spy.count() == 2; }));
}

class Recorder {
public:
    void add(const InputEvent& event) {
        std::lock_guard lock(m_mutex);
        m_events.append(event);
    }
    QList<InputEvent> events() const {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    // The requests for the keyboard (or a window's every key) it saw.
    QList<InputEvent> keyboardRequests() const {
        QList<InputEvent> out;
        for (const InputEvent& e : events()) {
            if (e.kind == InputEvent::Kind::KeyboardGrabRequest ||
                e.kind == InputEvent::Kind::KeyboardUngrabRequest)
                out.append(e);
        }
        return out;
    }
    QList<InputEvent> keys() const {
        QList<InputEvent> out;
        for (const InputEvent& e : events()) {
            if (e.kind == InputEvent::Kind::KeyDown)
                out.append(e);
        }
        return out;
    }

private:
    mutable std::mutex m_mutex;
    QList<InputEvent> m_events;
};

TEST(X11InputObserver, SeesTypedKeysWithTheirTextModifiersAndButtonPresses) {
    Recorder recorder;
    X11InputObserver observer;
    observer.start([&](const InputEvent& event) { recorder.add(event); });
    ASSERT_TRUE(observer.isRunning());

    // A new line typed by a tool comes as Linefeed, which is the Return key too.
    ASSERT_EQ(xdotool({"type", "--delay", "20", "a;1\n"}), 0);
    ASSERT_EQ(xdotool({"key", "shift+b", "ctrl+c", "BackSpace", "Return"}), 0);
    ASSERT_EQ(xdotool({"mousemove", "40", "50", "click", "3"}), 0);
    ASSERT_TRUE(waitUntil([&] {
        const auto events = recorder.events();
        return !events.isEmpty() && events.last().kind == InputEvent::Kind::ButtonDown;
    }));
    observer.stop();
    EXPECT_FALSE(observer.isRunning());

    struct Expected {
        int virtualKey;
        QString text;
        InputModifiers modifiers;
    };
    const QList<Expected> expected = {
        {VirtualKey::A, "a", {}},      {VirtualKey::Semicolon, ";", {}},
        {VirtualKey::Digit1, "1", {}}, {VirtualKey::Return, "", {}},
        {VirtualKey::Shift, "", {}},   {VirtualKey::B, "B", InputModifier::Shift},
        {VirtualKey::Command, "", {}}, {VirtualKey::C, "c", InputModifier::Command},
        {VirtualKey::Delete, "", {}},  {VirtualKey::Return, "", {}},
    };
    const QList<InputEvent> keys = recorder.keys();
    ASSERT_EQ(keys.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(keys[i].virtualKey, expected[i].virtualKey);
        EXPECT_EQ(keys[i].text, expected[i].text);
        EXPECT_EQ(keys[i].modifiers, expected[i].modifiers);
    }
    const InputEvent button = recorder.events().last();
    EXPECT_EQ(button.button, 3);
    EXPECT_EQ(button.position, QPoint(40, 50));

    // Stopped means stopped: the key typed meanwhile never arrives, and the observer starts
    // again.
    const auto before = recorder.events().size();
    xdotool({"key", "x"});
    observer.start([&](const InputEvent& event) { recorder.add(event); });
    xdotool({"key", "y"});
    ASSERT_TRUE(waitUntil([&] { return recorder.events().size() == before + 1; }));
    EXPECT_EQ(recorder.events().last().virtualKey, VirtualKey::Y);
}

// What the keys typed, as the focused program composes it: the text of every key press in a row.
QString typedText(const QList<InputEvent>& keys) {
    QString out;
    for (const InputEvent& key : keys)
        out += key.text;
    return out;
}

// Characters that the keyboard map lacks are typed by xdotool through a spare keycode it maps
// to the character for a moment; dead keys and the Compose key build one character from
// several presses. The text reported is what the program typed into receives, each time.
TEST(X11InputObserver, ReportsTheTextOfRemappedKeysDeadKeysAndComposeAsTheProgramReceivesIt) {
    Recorder recorder;
    X11InputObserver observer;
    observer.start([&](const InputEvent& event) { recorder.add(event); });
    QString expected;
    for (int round = 0; round < 5; ++round) {
        ASSERT_EQ(xdotool({"type", "--delay", "1", "a\u2014b\u20acc\u2014"}), 0);
        expected += "a\u2014b\u20acc\u2014";
    }
    ASSERT_EQ(xdotool({"key", "--delay", "1", "dead_acute", "e", "x", "Multi_key", "minus", "minus",
                       "minus", "y"}),
              0);
    expected += "\u00e9x\u2014y";
    ASSERT_TRUE(waitUntil([&] { return typedText(recorder.keys()).endsWith("y"); }))
        << typedText(recorder.keys()).toStdString();
    EXPECT_EQ(typedText(recorder.keys()), expected);
    // The keys that only began a character typed nothing and are not keys without text either.
    int composing = 0;
    for (const InputEvent& key : recorder.keys())
        composing += key.composing ? 1 : 0;
    EXPECT_EQ(composing, 4) << "dead_acute, Multi_key and the first two minus signs";
    // The dashes and euro signs came through keycodes xdotool mapped for them; the letters and
    // the keyboard's own keys did not.
    QString remapped;
    for (const InputEvent& key : recorder.keys())
        remapped += key.remappedKeycode ? key.text : QString();
    EXPECT_EQ(remapped, QString("\u2014\u20ac\u2014").repeated(5));
    // The characters made with a dead key or Compose, which the program composes itself.
    QString composed;
    for (const InputEvent& key : recorder.keys())
        composed += key.composed ? key.text : QString();
    EXPECT_EQ(composed, "\u00e9\u2014");
    observer.stop();
}

// Shows `field` and gives it the keyboard focus.
bool focus(QLineEdit& field) {
    field.show();
    field.activateWindow();
    if (!QTest::qWaitForWindowActive(&field))
        return false;
    field.setFocus();
    return waitUntil([&] { return field.hasFocus(); });
}

// The window that has the keyboard focus, as the server says.
quint32 focusedWindow() {
    Display* display = XOpenDisplay(nullptr);
    Window window = 0;
    int revert = 0;
    XGetInputFocus(display, &window, &revert);
    XCloseDisplay(display);
    return quint32(window);
}

// Counts the focus changes the server tells `window` of, grabs' among them, on a connection of
// its own: those into a window of its own and back (detail NotifyInferior) apart.
class FocusWatch {
public:
    explicit FocusWatch(quint32 window) : m_display(XOpenDisplay(nullptr)) {
        XSelectInput(m_display, window, FocusChangeMask);
        XSync(m_display, False);
    }
    ~FocusWatch() { XCloseDisplay(m_display); }
    // Those told until now: a round trip reads every event sent before it.
    int changes() {
        read();
        return m_changes;
    }
    int inward() {
        read();
        return m_inward;
    }

private:
    void read() {
        XSync(m_display, False);
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type != FocusIn && event.type != FocusOut)
                continue;
            ++(event.xfocus.detail == NotifyInferior ? m_inward : m_changes);
        }
    }
    Display* m_display;
    int m_changes = 0;
    int m_inward = 0;
};

TEST(X11KeyInjector, TypesChordsIntoTheFocusedWindowAndLetsHeldModifiersGo) {
    QLineEdit field;
    ASSERT_TRUE(focus(field));

    Recorder recorder;
    X11InputObserver observer;
    observer.start([&](const InputEvent& event) { recorder.add(event); });

    X11KeyInjector injector;
    ASSERT_TRUE(injector.isAvailable());
    injector.tap({VirtualKey::H});
    injector.tap({VirtualKey::I, InputModifier::Shift}, 2);
    ASSERT_TRUE(waitUntil([&] { return field.text() == "hII"; })) << field.text().toStdString();
    injector.tap({VirtualKey::Delete}, 2);
    ASSERT_TRUE(waitUntil([&] { return field.text() == "h"; }));
    injector.tap({VirtualKey::A, InputModifier::Command}); // Command is Ctrl: select all
    injector.tap({VirtualKey::K});
    ASSERT_TRUE(waitUntil([&] { return field.text() == "k"; })) << field.text().toStdString();

    // A Shift the user still holds does not turn the posted key into a capital.
    ASSERT_EQ(xdotool({"keydown", "shift"}), 0);
    injector.tap({VirtualKey::M});
    EXPECT_TRUE(waitUntil([&] { return field.text() == "km"; })) << field.text().toStdString();
    xdotool({"keyup", "shift"});

    // The injected keys are recorded like typed ones; a chord's modifier stays down over its
    // repeats, as a user holds Shift over several keys (a browser hands each press of it to the
    // page).
    EXPECT_TRUE(waitUntil([&] {
        int deletes = 0;
        for (const InputEvent& e : recorder.keys())
            deletes += e.virtualKey == VirtualKey::Delete ? 1 : 0;
        return deletes == 2;
    }));
    int shifts = 0;
    for (const InputEvent& e : recorder.keys()) {
        if (e.virtualKey == VirtualKey::Delete)
            break;
        shifts += e.keysym == 0xffe1 ? 1 : 0; // Shift_L
    }
    EXPECT_EQ(shifts, 1) << "one Shift over Shift+I twice";
    observer.stop();

    EXPECT_THROW(injector.tap({52}), InputError);
}

// Whether keys can be posted is the server's answer, asked on the injector's worker: the same
// answer from isAvailable() and, once, to whoever asked to be told.
TEST(X11KeyInjector, IsAvailableWhereTheServerOffersXtest) {
    struct Case {
        const char* name;
        QStringList serverArguments;
        bool serverGone;
        bool available;
    };
    const Case cases[] = {
        {"XTEST offered", {}, false, true},
        {"no XTEST", {"-extension", "XTEST"}, false, false},
        {"no server", {}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::OwnXServer server(c.serverArguments);
        ASSERT_FALSE(server.display().isEmpty());
        if (c.serverGone)
            server.stop();
        std::atomic<int> told = 0;
        std::atomic<bool> toldAvailable = false;
        X11KeyInjector injector(server.display(), [&](bool available) {
            toldAvailable = available;
            ++told;
        });
        EXPECT_EQ(injector.isAvailable(), c.available);
        EXPECT_EQ(told.load(), 1);
        EXPECT_EQ(toldAvailable.load(), c.available);
        if (!c.available) {
            EXPECT_THROW(injector.tap({VirtualKey::H}), InputError);
        }
    }
}

// A hold keeps what is typed from the focused window while the injector's own keys still reach
// it, marks each change in the observed stream, and at its end types the keys it was given and
// those it took after them, in order: a character no key types goes through a spare keycode.
TEST(X11KeyInjector, HoldKeepsTypedKeysAwayAndTypesThemAtTheEndMarkingEachChange) {
    QLineEdit field;
    ASSERT_TRUE(focus(field));
    Recorder recorder;
    X11InputObserver observer({}, {}, true, true);
    observer.start([&](const InputEvent& event) { recorder.add(event); });

    X11KeyInjector injector;
    ASSERT_TRUE(injector.holdKeyboard());
    EXPECT_TRUE(injector.isHolding());
    ASSERT_EQ(xdotool({"type", "--delay", "1", "ab"}), 0);
    injector.tap({VirtualKey::H});
    ASSERT_EQ(xdotool({"type", "--delay", "1", "c"}), 0);
    ASSERT_TRUE(waitUntil([&] { return field.text() == "h"; })) << field.text().toStdString();
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(field.text(), "h") << "what was typed waits";

    // Given "a" of the three held keys (as if the observation had shown only it) and an erased
    // em dash, it types the dash, "a", then "b" and "c", which only the grab had seen.
    injector.releaseKeyboard({{0x1002014, {}, false}}, {{'a', {}, false}});
    EXPECT_FALSE(injector.isHolding());
    ASSERT_TRUE(waitUntil([&] { return field.text() == "h\u2014abc"; }))
        << field.text().toStdString();
    ASSERT_EQ(xdotool({"type", "d"}), 0);
    ASSERT_TRUE(waitUntil([&] { return field.text() == "h\u2014abcd"; })) << "given back";

    using Destination = KeyInjector::KeyDestination;
    EXPECT_EQ(injector.holdMarkers(),
              (QList<Destination>{Destination::held, Destination::ownKeys, Destination::held,
                                  Destination::ownKeys, Destination::ended}));
    // In the observed stream: the first marker is the grab for the injector's window, and the
    // injector's client made as many requests as it set markers.
    ASSERT_TRUE(waitUntil([&] { return typedText(recorder.keys()).endsWith("d"); }));
    observer.stop();
    const QList<InputEvent> requests = recorder.keyboardRequests();
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_EQ(requests.first().kind, InputEvent::Kind::KeyboardGrabRequest);
    EXPECT_EQ(requests.first().window, injector.holdWindow());
    const quint32 client = requests.first().client;
    EXPECT_EQ(std::count_if(requests.cbegin(), requests.cend(),
                            [&](const InputEvent& e) { return e.client == client; }),
              injector.holdMarkers().size());
}

// Keys posted in turn during a hold reach the focused window in order, the keyboard let go once
// around them all; and the hold grabs it for a window inside the focused one, so all that window
// is told is of the focus going into a window of its own and back, which toolkits take for no
// change (a browser spends milliseconds on each change, ahead of the keys that follow it).
TEST(X11KeyInjector, KeysPostedInTurnDuringAHoldLeaveTheFocusWhereItIs) {
    QLineEdit field;
    ASSERT_TRUE(focus(field));
    field.setText(QStringLiteral("xyz"));
    Recorder recorder;
    X11InputObserver observer({}, {}, true, true);
    observer.start([&](const InputEvent& event) { recorder.add(event); });
    FocusWatch watch(focusedWindow());

    X11KeyInjector injector;
    ASSERT_TRUE(injector.holdKeyboard());
    injector.tapInTurn({{{VirtualKey::Delete, {}}, 2},
                        {{VirtualKey::H, InputModifier::Shift}, 1},
                        {{VirtualKey::I, {}}, 1}});
    ASSERT_TRUE(waitUntil([&] { return field.text() == "xHi"; })) << field.text().toStdString();
    EXPECT_THROW(injector.tapInTurn({{{VirtualKey::H, {}}, 1}, {{52}, 1}}), InputError);
    injector.releaseKeyboard({}, {});
    ASSERT_EQ(xdotool({"type", "q"}), 0);
    ASSERT_TRUE(waitUntil([&] { return field.text() == "xHiq"; }))
        << "a failed posting posts nothing: " << field.text().toStdString();
    EXPECT_EQ(watch.changes(), 0) << "told of a change beside its own windows'";
    EXPECT_GT(watch.inward(), 0) << "the grabs were for a window in it";

    using Destination = KeyInjector::KeyDestination;
    EXPECT_EQ(injector.holdMarkers(),
              (QList<Destination>{Destination::held, Destination::ownKeys, Destination::held,
                                  Destination::ownKeys, Destination::ended}));
    ASSERT_TRUE(waitUntil([&] { return typedText(recorder.keys()).endsWith("q"); }));
    observer.stop();
    qsizetype requests = 0;
    std::optional<quint32> client;
    for (const InputEvent& event : recorder.events()) {
        if (event.kind == InputEvent::Kind::KeyboardGrabRequest && !client)
            client = event.client;
        if ((event.kind == InputEvent::Kind::KeyboardGrabRequest ||
             event.kind == InputEvent::Kind::KeyboardUngrabRequest) &&
            client && event.client == *client)
            ++requests;
    }
    EXPECT_EQ(requests, injector.holdMarkers().size());
}

// The focused window closing during a hold takes the injector's window in it along: the keyboard
// is then taken for a top-level window of the injector's own, and what is typed still waits for the
// end of the hold.
TEST(X11KeyInjector, AHoldOutlivesTheFocusedWindow) {
    auto closing = std::make_unique<QLineEdit>();
    ASSERT_TRUE(focus(*closing));
    X11KeyInjector injector;
    ASSERT_TRUE(injector.holdKeyboard());
    closing.reset();
    QLineEdit field;
    ASSERT_TRUE(focus(field));
    injector.tap({VirtualKey::H});
    ASSERT_TRUE(waitUntil([&] { return field.text() == "h"; })) << field.text().toStdString();
    ASSERT_EQ(xdotool({"type", "--delay", "1", "ab"}), 0);
    injector.releaseKeyboard({}, {});
    ASSERT_TRUE(waitUntil([&] { return field.text() == "hab"; })) << field.text().toStdString();

    using Destination = KeyInjector::KeyDestination;
    EXPECT_EQ(injector.holdMarkers(),
              (QList<Destination>{Destination::held, Destination::ownKeys, Destination::target,
                                  Destination::held, Destination::ownKeys, Destination::ended}));
}

// The user's own keys, pressed and let go one at a time: through XTEST, as a typing tool or an
// on-screen keyboard types, or through the server's keyboard device, as a physical keyboard.
class UserKeyboard {
public:
    explicit UserKeyboard(bool device) : m_display(XOpenDisplay(nullptr)), m_wantsDevice(device) {
        if (!device)
            return;
        int count = 0;
        XDeviceInfo* devices = XListInputDevices(m_display, &count);
        for (int i = 0; i < count && !m_device; ++i) {
            if (devices[i].use == IsXExtensionKeyboard &&
                !QByteArray(devices[i].name).contains("XTEST"))
                m_device = XOpenDevice(m_display, devices[i].id);
        }
        XFreeDeviceList(devices);
    }
    ~UserKeyboard() {
        if (m_device)
            XCloseDevice(m_display, m_device);
        XCloseDisplay(m_display);
    }
    bool isReady() const { return m_display && (m_device || !m_wantsDevice); }

    void press(KeySym keysym) { send(keysym, true); }
    void release(KeySym keysym) { send(keysym, false); }
    void type(KeySym keysym) {
        press(keysym);
        release(keysym);
    }
    // The modifiers and locks in force, as the next key press carries them.
    quint16 state() const {
        Window root = 0;
        Window child = 0;
        int x = 0;
        int y = 0;
        unsigned mask = 0;
        XQueryPointer(m_display, DefaultRootWindow(m_display), &root, &child, &x, &x, &y, &y,
                      &mask);
        return quint16(mask);
    }

private:
    void send(KeySym keysym, bool down) {
        const KeyCode code = XKeysymToKeycode(m_display, keysym);
        if (m_device)
            XTestFakeDeviceKeyEvent(m_display, m_device, code, down, nullptr, 0, CurrentTime);
        else
            XTestFakeKeyEvent(m_display, code, down, CurrentTime);
        XSync(m_display, False);
    }

    Display* m_display;
    bool m_wantsDevice;
    XDevice* m_device = nullptr;
};

// A modifier the user holds while the injector types (the paste's Shift+Insert into a terminal
// among them) still counts for the keys they type with it, whether those wait for the hold's end
// or come after it; and once they let it go on their keyboard, the injector's own capitals are
// still capitals. Caps Lock pressed while keys wait holds for the keys after it.
TEST(X11KeyInjector, ModifiersTheUserHoldsAcrossTheInjectorsKeysKeepTheirKeysTheirCharacters) {
    for (const bool device : {false, true}) {
        SCOPED_TRACE(device ? "keyboard device" : "typing tool (XTEST)");
        QLineEdit field;
        ASSERT_TRUE(focus(field));
        UserKeyboard user(device);
        ASSERT_TRUE(user.isReady());
        X11KeyInjector injector;
        ASSERT_TRUE(injector.holdKeyboard());
        user.press(XK_Shift_L);
        injector.tap({VirtualKey::I, InputModifier::Shift});
        user.type(XK_m);
        injector.tap({VirtualKey::H});
        user.type(XK_k);
        user.release(XK_Shift_L);
        user.type(XK_n);
        user.type(XK_Caps_Lock);
        user.type(XK_o);
        user.type(XK_Caps_Lock);
        ASSERT_TRUE(waitUntil([&] { return field.text() == "Ih"; })) << field.text().toStdString();
        injector.releaseKeyboard({}, {});
        EXPECT_TRUE(waitUntil([&] { return field.text() == "IhMKnO"; }))
            << field.text().toStdString();

        // Held across the hold's end: the key after it is still shifted, and the injector's next
        // capital too once Shift is up again.
        ASSERT_TRUE(injector.holdKeyboard());
        user.press(XK_Shift_L);
        user.type(XK_a);
        injector.releaseKeyboard({}, {});
        user.type(XK_b);
        user.release(XK_Shift_L);
        user.type(XK_c);
        injector.tap({VirtualKey::D, InputModifier::Shift});
        EXPECT_TRUE(waitUntil([&] { return field.text() == "IhMKnOABcD"; }))
            << field.text().toStdString();
        EXPECT_EQ(user.state() & (X11Mask::Shift | X11Mask::Lock), 0);

        // AltGr and Control are pressed again too; Alt stays up (a lone press opens menus).
        struct Held {
            KeySym keysym;
            quint16 mask;
        };
        for (const Held held : {Held{XK_ISO_Level3_Shift, X11Mask::Mod5},
                                Held{XK_Control_L, X11Mask::Control}, Held{XK_Alt_L, 0}}) {
            SCOPED_TRACE(held.keysym);
            ASSERT_TRUE(injector.holdKeyboard());
            user.press(held.keysym);
            injector.tap({VirtualKey::H, InputModifier::Shift});
            EXPECT_EQ(user.state() & (X11Mask::Mod5 | X11Mask::Control | X11Mask::Mod1), held.mask);
            injector.releaseKeyboard({}, {});
            EXPECT_EQ(user.state() & (X11Mask::Mod5 | X11Mask::Control | X11Mask::Mod1), held.mask);
            user.release(held.keysym);
            EXPECT_EQ(user.state() & (X11Mask::Mod5 | X11Mask::Control | X11Mask::Mod1), 0);
        }
    }
}

} // namespace
