#pragma once

// What Penwick and its input-method engine say to each other on the user's session bus. The
// engine runs inside the desktop's input method (IBus), sees the keys of the focused text field
// and acts on that field; Penwick decides what is typed, erased and committed. Plain constants
// only: the engine (GLib) and Penwick (QtDBus) both include this.
//
// Every call is a method call addressed to one peer (never a signal, which any client of the
// bus could listen to), and each side checks that the caller is the peer it accepted: the same
// user, and the program installed beside it.
namespace penwick::InputMethodProtocol {

inline constexpr unsigned Version = 1;

// Penwick's side: the running Penwick owns this name and serves this object.
inline constexpr const char* PenwickService = "com.vantu.penwick";
inline constexpr const char* PenwickPath = "/com/vantu/penwick/InputMethod";
inline constexpr const char* PenwickInterface = "com.vantu.penwick.InputMethod1";

// Hello(s layout, u version) -> (): the engine announces itself; an error reply refuses it.
inline constexpr const char* Hello = "Hello";
// Focus(t context, b focused, s client, u purpose, u hints, u capabilities): a field took or
// lost the focus. `client` is the input method's name for the program ("gtk3-im:mousepad",
// "xim", "Qt", ...).
inline constexpr const char* Focus = "Focus";
// Key(t context, u keyval, u keycode, u state, b released, s text, u taken): one key event of
// the focused field, sent only while Penwick observes. `text` is what the key types (empty for
// keys that type nothing); `taken` is a KeyTaken value.
inline constexpr const char* Key = "Key";
// Marker(u destination): where the user's keys go from here on (a Destination value), in the
// stream of keys, at the moment the engine began or ended a hold.
inline constexpr const char* Marker = "Marker";
// Caret(t context, i x, i y, i width, i height): the caret's rectangle as the field reports it.
inline constexpr const char* Caret = "Caret";
// Surrounding(t context, s text, u cursor, u anchor): the text around the caret, when the field
// tells it; cursor and anchor count characters (code points) of `text`.
inline constexpr const char* Surrounding = "Surrounding";
// Done(u serial, b ok, s reason): how a numbered command of Penwick's ended.
inline constexpr const char* Done = "Done";

// The engine's side: the object it serves on its own connection.
inline constexpr const char* EnginePath = "/com/vantu/penwick/Engine";
inline constexpr const char* EngineInterface = "com.vantu.penwick.Engine1";

// Observe(b on): whether key events go to Penwick at all.
inline constexpr const char* Observe = "Observe";
// SetPanelKeys(au keyvals): the keys the engine takes from the field (pressed with no modifier)
// and hands to Penwick instead, while the suggestion panel shows; an empty list ends that.
inline constexpr const char* SetPanelKeys = "SetPanelKeys";
// Hold(u serial): from now on the user's keys wait in the engine (markers tell where).
inline constexpr const char* Hold = "Hold";
// Release(u serial, a(uu) keys): types `keys` (keyval, state) into the field, then the keys that
// waited, in order, and ends the hold.
inline constexpr const char* Release = "Release";
// Tap(u serial, a(uu) keys): presses and releases each key (keyval, state) in the field.
inline constexpr const char* Tap = "Tap";
// Erase(u serial, u characters): deletes that many characters before the caret, through the
// field's own deletion where it offers one, else with BackSpace keys.
inline constexpr const char* Erase = "Erase";
// Commit(u serial, s text): types `text` into the field, after whatever keys went before it.
inline constexpr const char* Commit = "Commit";

enum class KeyTaken : unsigned {
    // The key went on to the field.
    passed = 0,
    // The key waits in a hold.
    held = 1,
    // A suggestion panel key, kept from the field.
    panel = 2,
};

enum class Destination : unsigned {
    target = 0,
    held = 1,
    ended = 3,
};

// IBus's content purposes that mark a field whose keys are nobody's business.
inline constexpr unsigned PurposePassword = 8;
inline constexpr unsigned PurposePin = 9;

} // namespace penwick::InputMethodProtocol
