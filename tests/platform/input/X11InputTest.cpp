// The X11 input backends against a real X server (Xvfb): keys typed through XTEST by xdotool
// and by the injector, grabs competing with another client, and recording of the whole session.
#include "platform/input/InputError.h"
#include "platform/input/X11InputObserver.h"
#include "platform/input/X11KeyGrabber.h"
#include "platform/input/X11KeyInjector.h"

#include "support/X11TestUtil.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <mutex>

using namespace penwick;
using test::waitUntil;
using test::xdotool;

namespace {

const KeyChord kOptionSpace{VirtualKey::Space, InputModifier::Option};

// Caps Lock and Num Lock are server state shared by every test: leave both off.
void releaseLocks() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    auto* pointer = xcb_query_pointer_reply(
        connection,
        xcb_query_pointer(connection,
                          xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root),
        nullptr);
    const quint16 state = pointer ? pointer->mask : 0;
    std::free(pointer);
    xcb_disconnect(connection);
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
    EXPECT_EQ(grabber.grab(kOptionSpace), KeyGrabber::GrabResult::grabbed);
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
    EXPECT_EQ(third.grab(ctrlF5), KeyGrabber::GrabResult::grabbed);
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

    ASSERT_EQ(xdotool({"type", "--delay", "20", "a;1"}), 0);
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
        {VirtualKey::A, "a", {}},
        {VirtualKey::Semicolon, ";", {}},
        {VirtualKey::Digit1, "1", {}},
        {VirtualKey::Shift, "", {}},
        {VirtualKey::B, "B", InputModifier::Shift},
        {VirtualKey::Command, "", {}},
        {VirtualKey::C, "c", InputModifier::Command},
        {VirtualKey::Delete, "", {}},
        {VirtualKey::Return, "", {}},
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

TEST(X11KeyInjector, TypesChordsIntoTheFocusedWindowAndLetsHeldModifiersGo) {
    QLineEdit field;
    field.show();
    field.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&field));
    field.setFocus();
    ASSERT_TRUE(waitUntil([&] { return field.hasFocus(); }));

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

    // The injected keys are recorded like typed ones.
    EXPECT_TRUE(waitUntil([&] {
        int deletes = 0;
        for (const InputEvent& e : recorder.keys())
            deletes += e.virtualKey == VirtualKey::Delete ? 1 : 0;
        return deletes == 2;
    }));
    observer.stop();

    EXPECT_THROW(injector.tap({52}), InputError);
}

} // namespace
