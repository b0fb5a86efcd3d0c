#pragma once

#include "platform/input/InputMethodProtocol.h"

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

class QDBusServiceWatcher;

namespace penwick {

// One key the engine is asked to type: an X keysym and the X modifier state held with it.
struct InputMethodKey {
    quint32 keyval = 0;
    quint32 state = 0;
    friend bool operator==(const InputMethodKey&, const InputMethodKey&) = default;
};

// Penwick's side of its conversation with its input-method engine on the user's session bus
// (the engine is a program of its own inside the desktop's input method). It serves the object
// the engine calls, accepts the one engine that is this user's and the program installed beside
// Penwick (checked by its bus credentials), and ignores every other caller; it sends the
// engine's commands and tells what the engine reports: keys, markers, the focused field, its
// caret and surrounding text, how each command ended. Main thread only, as QtDBus is.
//
// The engine tells keys only while observation is on, and never those of password fields.
class InputMethodBridge final : public QObject {
    Q_OBJECT
public:
    // `engineProgram`: the engine's path, which a caller's process must run to be accepted; or
    // the system's fcitx5 with Penwick's Fcitx5 addon (penwick-fcitx5.so, beside the engine)
    // loaded.
    InputMethodBridge(QDBusConnection connection, QString engineProgram, QObject* parent = nullptr);
    ~InputMethodBridge() override;

    // Serves the object on the connection; false when it cannot (no bus, the path is taken).
    bool publish();
    // The session bus it serves on.
    QDBusConnection connection() const { return m_connection; }

    // The engine of this session: the program installed beside Penwick's, and whether one has
    // said hello since Penwick started (the input method has it switched on).
    static QString installedEngineProgram();
    bool hasEngine() const { return !m_engine.isEmpty(); }
    QString engineLayout() const { return m_layout; }

    struct FieldFocus {
        quint64 context = 0;
        QString client;
        quint32 purpose = 0;
        quint32 hints = 0;
        quint32 capabilities = 0;
    };
    // The field that has the keyboard focus, as the engine last said.
    std::optional<FieldFocus> focusedField() const { return m_focus; }
    bool hasFocusedField() const { return hasEngine() && m_focus.has_value(); }
    // The focused field is an X11 program's, reached through the input method's XIM server.
    bool focusedFieldIsX11() const;
    // The focused field is a program's the compositor relays the text-input protocol for
    // (through GNOME Shell's own input context, or IBus's Wayland front end under KWin): a key
    // the engine forwards reaches it without its modifiers (GNOME Shell 43: a Ctrl+V types a
    // "v") or as a key code the program does not know (KWin 5.27, for all but a few keys).
    bool focusedFieldIsRelayed() const;
    // The focused field's caret as it reported it (screen pixels where the program knows them).
    std::optional<QRect> caret() const { return m_caret; }
    // The focused field's text before the caret, from its surrounding text.
    std::optional<QString> textBeforeCaret() const;
    // The selection of the field that had the focus last (the focused one, or the one a panel
    // of Penwick's just took it from), from its surrounding text.
    std::optional<QString> selectedText() const;
    // Whether the field that had the focus last was one the engine serves: a field of its own
    // kind, or any when `x11Route` is false (an X11 program through XIM is X11's otherwise).
    bool lastFieldIsTheEngines(bool x11Route) const;

    // Commands; each returns its serial (0 when there is no engine to send it to).
    void setObserving(bool observing);
    bool isObserving() const { return m_observing; }
    void setPanelKeys(const QList<quint32>& keyvals);
    // Whether the engine has yet to answer a change of the panel's keys: it takes the keys
    // from the field only once it has them, and it answers after that.
    bool panelKeysPending() const { return m_panelKeysUnanswered > 0; }
    quint32 hold();
    quint32 release(const QList<InputMethodKey>& typeFirst);
    quint32 tap(const QList<InputMethodKey>& keys);
    quint32 erase(int characters);
    quint32 commit(const QString& text);

Q_SIGNALS:
    void engineChanged(bool present);
    void focusChanged();
    void key(quint64 context, quint32 keyval, quint32 keycode, quint32 state, bool released,
             const QString& text, penwick::InputMethodProtocol::KeyTaken taken);
    void marker(penwick::InputMethodProtocol::Destination destination);
    void done(quint32 serial, bool ok, const QString& reason);
    void caretChanged(const QRect& caret);
    // A caller that is not this user's engine said hello, running `program` as user `uid`.
    void engineRefused(const QString& program, uint uid);

private:
    class Endpoint;
    friend class Endpoint;

    void handle(const class QDBusMessage& message);
    void hello(const QDBusMessage& message);
    bool isOwnEngine(uint pid, const QString& program) const;
    void accept(const QString& engine, const QString& layout);
    void dropEngine();
    quint32 send(const char* method, const QList<QVariant>& arguments, bool numbered);
    QDBusMessage engineCall(const char* method, const QList<QVariant>& arguments) const;

    QDBusConnection m_connection;
    QString m_engineProgram;
    QString m_fcitx5Addon;
    Endpoint* m_endpoint = nullptr;
    bool m_published = false;
    QDBusServiceWatcher* m_watcher = nullptr;
    QString m_engine;
    QString m_layout;
    bool m_observing = false;
    QList<quint32> m_panelKeys;
    int m_panelKeysUnanswered = 0;
    std::optional<FieldFocus> m_focus;
    std::optional<FieldFocus> m_lastFocus;
    std::optional<QRect> m_caret;
    std::optional<quint64> m_caretContext;
    struct Surrounding {
        quint64 context = 0;
        QString text;
        quint32 cursor = 0;
        quint32 anchor = 0;
    };
    std::optional<Surrounding> m_surrounding;
    quint32 m_lastSerial = 0;
};

} // namespace penwick

Q_DECLARE_METATYPE(penwick::InputMethodKey)
