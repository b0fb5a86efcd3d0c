#include "platform/input/X11KeyInjector.h"

#include "platform/input/InputError.h"
#include "platform/input/XtstApi.h"

#include <QList>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <vector>

namespace penwick {

namespace {

struct ModifierKey {
    InputModifier modifier;
    KeySym keysym;
};

// The key pressed to hold each modifier (the left one), per the platform's modifier mapping.
constexpr ModifierKey kModifierKeys[] = {
    {InputModifier::Command, 0xffe3}, // Control_L
    {InputModifier::Shift, 0xffe1},   // Shift_L
    {InputModifier::Option, 0xffe9},  // Alt_L
    {InputModifier::Control, 0xffeb}, // Super_L
};
constexpr KeySym kShiftL = 0xffe1;

// Held modifiers that are pressed again after the injector's keys in a hold, because the user's
// next keys mean them: Shift and Control by their row in the modifier mapping, the level keys
// (AltGr) by their keysym. Alt and Super stay up: a lone press of them opens menus or the launcher.
constexpr KeySym kLevelKeys[] = {
    0xfe03, // ISO_Level3_Shift
    0xfe11, // ISO_Level5_Shift
    0xff7e, // Mode_switch
};
constexpr int kShiftRow = 0;
constexpr int kLockRow = 1;
constexpr int kControlRow = 2;
constexpr int kNumLockRow = 4;

// Spare keycodes mapped for keys typed again, at most.
constexpr int kMaxSpareKeycodes = 8;

// Errors of the requests made while it lives on its display are kept instead of ending the program
// (Xlib's default handler exits): a window gone meanwhile. Errors of other displays go to the
// handler there was before.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display) : m_display(display), m_first(NextRequest(display)) {
        m_outer = s_active;
        s_active = this;
        m_previous = XSetErrorHandler(&ErrorTrap::handle);
    }
    ~ErrorTrap() {
        XSetErrorHandler(m_previous);
        s_active = m_outer;
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Whether a request failed that the server has answered by now (a request with a reply
    // comes back after the errors of those before it).
    bool failed() const { return m_failed; }

private:
    static int handle(Display* display, XErrorEvent* error) {
        ErrorTrap* trap = s_active;
        if (trap && display == trap->m_display && error->serial >= trap->m_first) {
            trap->m_failed = true;
            return 0;
        }
        return trap && trap->m_previous ? trap->m_previous(display, error) : 0;
    }

    static inline ErrorTrap* s_active = nullptr;
    Display* m_display;
    unsigned long m_first;
    ErrorTrap* m_outer = nullptr;
    XErrorHandler m_previous = nullptr;
    bool m_failed = false;
};

bool isDown(const char keys[32], KeyCode code) {
    return keys[code / 8] & (1 << (code % 8));
}

// A connection to `name` whose server offers XTEST, or null.
Display* openWithXtest(const QByteArray& name) {
    // Without libXtst no key can be posted: the injector stays unavailable, as without XTEST.
    if (!XtstApi::find())
        return nullptr;
    Display* display = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
    if (!display)
        return nullptr;
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!xtst().XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        XCloseDisplay(display);
        return nullptr;
    }
    return display;
}

} // namespace

X11KeyInjector::X11KeyInjector(QByteArray display, std::function<void(bool)> answered) {
    // The server is asked while the program starts: the first window needs none of it.
    m_opening = std::async(std::launch::async,
                           [display = std::move(display), answered = std::move(answered)] {
                               Display* opened = openWithXtest(display);
                               if (answered)
                                   answered(opened != nullptr);
                               return opened;
                           });
}

Display* X11KeyInjector::opened() const {
    if (m_opening.valid())
        m_display = m_opening.get();
    return m_display;
}

X11KeyInjector::~X11KeyInjector() {
    if (!opened())
        return;
    if (m_holding)
        releaseKeyboard({}, {});
    dropWindowInFocus();
    // Keys pressed again for the user that they let go on their keyboard meanwhile would stay
    // down on the XTEST device for every other client that types through it.
    if (!m_pressedBack.isEmpty()) {
        HeldModifiers none = heldModifiers();
        none.keys.clear();
        queueRelease(none);
    }
    // The spare keycodes go back to typing nothing.
    int perKeycode = 0;
    XFree(XGetKeyboardMapping(m_display, 8, 1, &perKeycode));
    std::vector<KeySym> none(std::size_t(std::max(perKeycode, 1)), NoSymbol);
    for (quint8 code : std::as_const(m_spareOrder))
        XChangeKeyboardMapping(m_display, code, int(none.size()), none.data(), 1);
    if (m_holdWindow)
        XDestroyWindow(m_display, m_holdWindow);
    XSync(m_display, False);
    XCloseDisplay(m_display);
}

X11KeyInjector::HeldModifiers X11KeyInjector::heldModifiers() const {
    HeldModifiers out;
    char* held = out.down.data();
    XQueryKeymap(m_display, held);
    XModifierKeymap* map = XGetModifierMapping(m_display);
    if (!map)
        return out;
    for (int i = 0; i < 8 * map->max_keypermod; ++i) {
        const KeyCode code = map->modifiermap[i];
        const int row = i / map->max_keypermod;
        // Caps Lock and the lock-like Num Lock stay as they are.
        if (!code || row == kLockRow || row == kNumLockRow || !isDown(held, code) ||
            out.keys.contains(code))
            continue;
        out.keys.append(code);
        const KeySym keysym = XkbKeycodeToKeysym(m_display, code, 0, 0);
        if (row == kShiftRow || row == kControlRow ||
            std::find(std::begin(kLevelKeys), std::end(kLevelKeys), keysym) != std::end(kLevelKeys))
            out.pressedBack.append(code);
    }
    XFreeModifiermap(map);
    return out;
}

void X11KeyInjector::queueRelease(HeldModifiers& held) {
    // A key pressed again for the user that is up now was let go on their keyboard: the XTEST
    // device still counts it down and would take the next press of it (a capital's Shift) as
    // nothing. It goes up there too, which changes nothing anyone sees.
    for (quint8 code : std::as_const(m_pressedBack)) {
        if (!held.isDown(code))
            xtst().XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    }
    m_pressedBack.clear();
    for (quint8 code : held.keys) {
        xtst().XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        held.setDown(code, false);
    }
}

void X11KeyInjector::queuePressBack(const HeldModifiers& held) {
    // The user is still typing: a Shift or AltGr let go under their finger would turn their next
    // key into another character.
    for (quint8 code : held.pressedBack) {
        xtst().XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        m_pressedBack.append(code);
    }
}

void X11KeyInjector::queueStroke(quint8 key, const QList<quint8>& modifiers, HeldModifiers& held,
                                 int count) {
    // The modifiers stay down over the repeats, as a user holds Shift over several Lefts: a
    // browser hands each modifier's press and release to the page as a key of its own.
    for (quint8 code : modifiers)
        xtst().XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    // A key the user still holds down would take a second press as nothing (a press of a key
    // that is down is dropped): it comes up first, and the user's own release is then nothing.
    if (held.isDown(key))
        xtst().XTestFakeKeyEvent(m_display, key, False, CurrentTime);
    for (int n = 0; n < count; ++n) {
        xtst().XTestFakeKeyEvent(m_display, key, True, CurrentTime);
        xtst().XTestFakeKeyEvent(m_display, key, False, CurrentTime);
    }
    held.setDown(key, false);
    for (auto it = modifiers.crbegin(); it != modifiers.crend(); ++it)
        xtst().XTestFakeKeyEvent(m_display, *it, False, CurrentTime);
}

void X11KeyInjector::tap(const KeyChord& chord, int count) {
    tapInTurn({{chord, count}});
}

void X11KeyInjector::tapInTurn(const QList<std::pair<KeyChord, int>>& chords) {
    if (!opened())
        throw InputError(InputError::Unavailable,
                         QStringLiteral("No X display with XTEST to post keys to."));
    // Every key is looked up before any is posted: nothing of a failed call is.
    struct Typed {
        Stroke stroke;
        int count;
    };
    QList<Typed> typed;
    for (const auto& [chord, count] : chords) {
        const auto keysym = KeyTable::keysymForVirtualKey(chord.virtualKey);
        const KeyCode key = keysym ? XKeysymToKeycode(m_display, *keysym) : 0;
        if (!key)
            throw InputError(InputError::KeyUnmapped,
                             QStringLiteral("The key cannot be typed on this keyboard map."));
        Stroke stroke{quint8(key), {}};
        for (const ModifierKey& entry : kModifierKeys) {
            if (!(chord.modifiers & entry.modifier))
                continue;
            const KeyCode code = XKeysymToKeycode(m_display, entry.keysym);
            if (!code)
                throw InputError(
                    InputError::KeyUnmapped,
                    QStringLiteral("A modifier key is missing from the keyboard map."));
            stroke.modifiers.append(code);
        }
        typed.append({stroke, count});
    }
    if (typed.isEmpty())
        return;

    // During a hold the keyboard is let go and taken again around the keys, with the server
    // grabbed so that no other client's keys come between (nor between reading which modifiers
    // are down and letting them go).
    if (m_holding)
        XGrabServer(m_display);
    // Modifiers the user still holds (say, from the hotkey that started this) would turn Ctrl+V
    // into Ctrl+Alt+V: they are let go first, the chord's own too, whose press would otherwise be
    // nothing and its release take the user's. Outside a hold they are not pressed again
    // afterwards; the user's own release of them then changes nothing.
    HeldModifiers held = heldModifiers();
    if (m_holding) {
        readGrabbedKeys();
        XUngrabKeyboard(m_display, CurrentTime);
        m_markers.append(KeyDestination::ownKeys);
    }
    queueRelease(held);
    for (const Typed& entry : std::as_const(typed)) {
        if (entry.count > 0)
            queueStroke(entry.stroke.key, entry.stroke.modifiers, held, entry.count);
    }
    if (m_holding) {
        queuePressBack(held);
        if (m_grabbed) {
            takeKeyboard();
        } else {
            XUngrabKeyboard(m_display, CurrentTime);
            m_markers.append(KeyDestination::target);
        }
        XUngrabServer(m_display);
    }
    XSync(m_display, False);
}

void X11KeyInjector::takeKeyboard() {
    if (m_grabWindow != m_holdWindow) {
        // Xlib reports a grab that failed with an error as a success: the trap tells.
        ErrorTrap trap(m_display);
        const int status = XGrabKeyboard(m_display, m_grabWindow, False, GrabModeAsync,
                                         GrabModeAsync, CurrentTime);
        if (!trap.failed()) {
            m_grabbed = status == GrabSuccess;
            m_markers.append(m_grabbed ? KeyDestination::held : KeyDestination::target);
            return;
        }
        // The focused window went away, and the window in it with it: the keyboard is taken
        // for the window of the injector's own.
        m_markers.append(KeyDestination::target);
        m_grabWindow = m_holdWindow;
    }
    m_grabbed = XGrabKeyboard(m_display, m_holdWindow, False, GrabModeAsync, GrabModeAsync,
                              CurrentTime) == GrabSuccess;
    m_markers.append(m_grabbed ? KeyDestination::held : KeyDestination::target);
}

unsigned long X11KeyInjector::windowInFocus() {
    Window focus = None;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    if (focus == None || focus == PointerRoot || focus == DefaultRootWindow(m_display))
        return m_holdWindow;
    // Outside its parent: never under the pointer, never seen.
    ErrorTrap trap(m_display);
    const Window window = XCreateWindow(m_display, focus, -10, -10, 1, 1, 0, 0, InputOnly,
                                        CopyFromParent, 0, nullptr);
    XMapWindow(m_display, window);
    XSync(m_display, False);
    if (!trap.failed())
        return window;
    // The focused window went away meanwhile.
    return m_holdWindow;
}

void X11KeyInjector::dropWindowInFocus() {
    if (m_grabWindow && m_grabWindow != m_holdWindow) {
        // Gone already where the focused window went.
        ErrorTrap trap(m_display);
        XDestroyWindow(m_display, m_grabWindow);
        XSync(m_display, False);
    }
    m_grabWindow = 0;
}

void X11KeyInjector::readGrabbedKeys() {
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
        } else if (event.type == KeyPress && m_holding) {
            KeySym keysym = NoSymbol;
            char ignored[8];
            XLookupString(&event.xkey, ignored, sizeof ignored, &keysym, nullptr);
            if (KeyTable::isModifierKeysym(quint32(keysym)))
                continue;
            const InputModifiers modifiers =
                KeyTable::modifiersFromX11Mask(quint16(event.xkey.state));
            m_heldPresses.append({quint32(keysym),
                                  modifiers & ~InputModifiers(InputModifier::Shift),
                                  bool(modifiers & InputModifier::Shift)});
        }
    }
}

bool X11KeyInjector::holdKeyboard() {
    if (!opened())
        return false;
    if (m_holding)
        return m_grabbed;
    if (!m_holdWindow) {
        // Never drawn and never managed: a window only to grab for.
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        m_holdWindow = XCreateWindow(m_display, DefaultRootWindow(m_display), -10, -10, 1, 1, 0, 0,
                                     InputOnly, CopyFromParent, CWOverrideRedirect, &attributes);
        XMapWindow(m_display, m_holdWindow);
    }
    readGrabbedKeys();
    m_markers.clear();
    m_heldPresses.clear();
    m_holding = true;
    // The last hold's window in focus goes; this one's is the focused window's of now.
    dropWindowInFocus();
    m_grabWindow = windowInFocus();
    m_firstWindow = m_grabWindow;
    takeKeyboard();
    return m_grabbed;
}

quint8 X11KeyInjector::spareKeycodeFor(quint32 keysym) {
    if (const auto found = m_spare.constFind(keysym); found != m_spare.cend())
        return *found;
    int minCode = 8;
    int maxCode = 255;
    XDisplayKeycodes(m_display, &minCode, &maxCode);
    int perKeycode = 0;
    KeySym* map =
        XGetKeyboardMapping(m_display, KeyCode(minCode), maxCode - minCode + 1, &perKeycode);
    if (!map || perKeycode <= 0)
        return 0;
    quint8 code = 0;
    for (int candidate = maxCode; candidate >= minCode && !code; --candidate) {
        bool empty = !m_spareOrder.contains(quint8(candidate));
        for (int level = 0; empty && level < perKeycode; ++level)
            empty = map[(candidate - minCode) * perKeycode + level] == NoSymbol;
        if (empty)
            code = quint8(candidate);
    }
    XFree(map);
    if (!code && m_spareOrder.size() >= kMaxSpareKeycodes) {
        // Every spare keycode is taken: the one mapped longest ago serves again.
        code = m_spareOrder.takeFirst();
        m_spare.remove(m_spare.key(code));
    }
    if (!code)
        return 0;
    std::vector<KeySym> syms(std::size_t(perKeycode), static_cast<KeySym>(keysym));
    XChangeKeyboardMapping(m_display, code, perKeycode, syms.data(), 1);
    XSync(m_display, False);
    m_spare.insert(keysym, code);
    m_spareOrder.append(code);
    return code;
}

unsigned X11KeyInjector::lockState() const {
    XkbStateRec state{};
    XkbGetState(m_display, XkbUseCoreKbd, &state);
    return state.locked_mods | (unsigned(state.group) << 13);
}

std::pair<quint8, bool> X11KeyInjector::keyFor(quint32 keysym, bool shifted, unsigned locked) {
    if (const auto found = m_spare.constFind(keysym); found != m_spare.cend())
        return {*found, false};
    const KeyCode code = XKeysymToKeycode(m_display, KeySym(keysym));
    if (code) {
        // What the key types with the locks as they are, with and without Shift.
        for (bool shift : {shifted, !shifted}) {
            XKeyEvent event{};
            event.type = KeyPress;
            event.display = m_display;
            event.keycode = code;
            event.state = locked | (shift ? ShiftMask : 0);
            KeySym typed = NoSymbol;
            char ignored[8];
            XLookupString(&event, ignored, sizeof ignored, &typed, nullptr);
            if (typed == keysym)
                return {code, shift};
        }
    }
    return {spareKeycodeFor(keysym), false};
}

X11KeyInjector::Stroke X11KeyInjector::strokeFor(const TypedKey& typed, unsigned locked) {
    const auto [key, shift] = keyFor(typed.keysym, typed.shifted, locked);
    Stroke stroke{key, {}};
    for (const ModifierKey& entry : kModifierKeys) {
        const bool wanted =
            entry.modifier == InputModifier::Shift ? shift : bool(typed.modifiers & entry.modifier);
        const KeyCode code = XKeysymToKeycode(m_display, entry.keysym);
        if (wanted && !code)
            return {};
        if (wanted)
            stroke.modifiers.append(code);
    }
    return stroke;
}

void X11KeyInjector::releaseKeyboard(const QList<TypedKey>& erased, const QList<TypedKey>& held) {
    releaseKeyboardUntil(erased, held, {});
}

std::optional<qsizetype> X11KeyInjector::releaseKeyboardUntil(const QList<TypedKey>& erased,
                                                              const QList<TypedKey>& held,
                                                              const ReleaseStop& stop) {
    if (!opened() || !m_holding)
        return std::nullopt;
    // No other client's keys from here to the end: what the grab took and the observation has not
    // shown yet is known once the connection has read it, and the modifiers and locks read stay
    // as they are until the keys are typed (a Caps Lock pressed in between would change them).
    XGrabServer(m_display);
    XSync(m_display, False);
    readGrabbedKeys();
    QList<TypedKey> keys = erased + held;
    for (qsizetype i = held.size(); i < m_heldPresses.size(); ++i)
        keys.append(m_heldPresses.at(i));
    // The keys up to a stop are typed; while the keyboard is ours the rest stay held.
    std::optional<qsizetype> stoppedAfter;
    for (qsizetype i = 0; stop && i < keys.size() && !stoppedAfter; ++i) {
        if (stop(i, keys.at(i)))
            stoppedAfter = i + 1;
    }
    // Everything else that asks the server is done while the keyboard is still held.
    const unsigned locked = lockState();
    QList<Stroke> strokes;
    for (const TypedKey& typed : std::as_const(keys))
        strokes.append(strokeFor(typed, locked));
    const qsizetype known = std::max(m_heldPresses.size(), held.size());
    HeldModifiers userModifiers = heldModifiers();
    XUngrabKeyboard(m_display, CurrentTime);
    m_markers.append(KeyDestination::ownKeys);
    queueRelease(userModifiers);
    // Only a keyboard still taken keeps the keys after a stop waiting.
    const bool holdOn = stoppedAfter && m_grabbed;
    const qsizetype typed = holdOn ? *stoppedAfter : strokes.size();
    for (qsizetype i = 0; i < typed; ++i) {
        if (strokes.at(i).key)
            queueStroke(strokes.at(i).key, strokes.at(i).modifiers, userModifiers);
    }
    if (holdOn) {
        queuePressBack(userModifiers);
        takeKeyboard();
        XUngrabServer(m_display);
        XSync(m_display, False);
        // The held keys typed go; the rest are the next release's first.
        m_heldPresses.remove(
            0, std::clamp(*stoppedAfter - erased.size(), qsizetype(0), m_heldPresses.size()));
        return stoppedAfter;
    }
    // A key from a device (not a client) may still have come to the grab before it let go: it
    // follows the rest, before the user's modifiers are pressed again.
    XSync(m_display, False);
    readGrabbedKeys();
    for (qsizetype i = known; i < m_heldPresses.size(); ++i) {
        const Stroke stroke = strokeFor(m_heldPresses.at(i), locked);
        if (stroke.key)
            queueStroke(stroke.key, stroke.modifiers, userModifiers);
    }
    queuePressBack(userModifiers);
    XUngrabKeyboard(m_display, CurrentTime);
    m_markers.append(KeyDestination::ended);
    XUngrabServer(m_display);
    XSync(m_display, False);
    m_holding = false;
    m_grabbed = false;
    m_heldPresses.clear();
    dropWindowInFocus();
    return std::nullopt;
}

} // namespace penwick
