#include "platform/input/InputMethodBridge.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <unistd.h>

namespace penwick {

namespace P = InputMethodProtocol;

QDBusArgument& operator<<(QDBusArgument& argument, const InputMethodKey& key) {
    argument.beginStructure();
    argument << key.keyval << key.state;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, InputMethodKey& key) {
    argument.beginStructure();
    argument >> key.keyval >> key.state;
    argument.endStructure();
    return argument;
}

namespace {

const char* const Introspection = R"xml(  <interface name="com.vantu.penwick.InputMethod1">
    <method name="Hello"><arg type="s" direction="in"/><arg type="u" direction="in"/></method>
    <method name="Focus"><arg type="t" direction="in"/><arg type="b" direction="in"/><arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="u" direction="in"/><arg type="u" direction="in"/></method>
    <method name="Key"><arg type="t" direction="in"/><arg type="u" direction="in"/><arg type="u" direction="in"/><arg type="u" direction="in"/><arg type="b" direction="in"/><arg type="s" direction="in"/><arg type="u" direction="in"/></method>
    <method name="Marker"><arg type="u" direction="in"/></method>
    <method name="Caret"><arg type="t" direction="in"/><arg type="i" direction="in"/><arg type="i" direction="in"/><arg type="i" direction="in"/><arg type="i" direction="in"/></method>
    <method name="Surrounding"><arg type="t" direction="in"/><arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="u" direction="in"/></method>
    <method name="Done"><arg type="u" direction="in"/><arg type="b" direction="in"/><arg type="s" direction="in"/></method>
  </interface>
)xml";

// The UTF-16 index of code point `index` of `text`.
qsizetype utf16Index(const QString& text, quint32 index) {
    qsizetype i = 0;
    for (quint32 n = 0; n < index && i < text.size(); ++n)
        i += (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
    return i;
}

// Whether process `pid` has the shared library at `library` (a canonical path) loaded.
bool hasLoaded(uint pid, const QString& library) {
    if (library.isEmpty())
        return false;
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    // "address perms offset device inode path": the path is the rest of the line. The file
    // tells no size, so it is read whole rather than up to its end.
    const QByteArray wanted = ' ' + QFile::encodeName(library);
    const QList<QByteArray> lines = maps.readAll().split('\n');
    return std::any_of(lines.begin(), lines.end(),
                       [&](const QByteArray& line) { return line.trimmed().endsWith(wanted); });
}

} // namespace

class InputMethodBridge::Endpoint final : public QDBusVirtualObject {
public:
    explicit Endpoint(InputMethodBridge* bridge) : QDBusVirtualObject(bridge), m_bridge(bridge) {}
    QString introspect(const QString&) const override { return QString::fromLatin1(Introspection); }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        if (message.interface() != QLatin1String(P::PenwickInterface))
            return false;
        m_bridge->handle(message);
        return true;
    }

private:
    InputMethodBridge* m_bridge;
};

InputMethodBridge::InputMethodBridge(QDBusConnection connection, QString engineProgram,
                                     QObject* parent)
    : QObject(parent), m_connection(std::move(connection)),
      m_engineProgram(QFileInfo(engineProgram).canonicalFilePath()),
      m_fcitx5Addon(QFileInfo(QFileInfo(engineProgram).dir(), QStringLiteral("penwick-fcitx5.so"))
                        .canonicalFilePath()) {
    qDBusRegisterMetaType<InputMethodKey>();
    qDBusRegisterMetaType<QList<InputMethodKey>>();
    m_endpoint = new Endpoint(this);
}

InputMethodBridge::~InputMethodBridge() {
    if (m_published)
        m_connection.unregisterObject(QString::fromLatin1(P::PenwickPath));
}

QString InputMethodBridge::installedEngineProgram() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/penwick-ibus-engine");
}

bool InputMethodBridge::isOwnEngine(uint pid, const QString& program) const {
    if (program == m_engineProgram)
        return true;
    // Fcitx5 runs Penwick's addon inside its own process: the system's fcitx5 with the addon
    // installed beside the engine loaded.
    static const QString fcitx5 = QFileInfo(QStringLiteral("/usr/bin/fcitx5")).canonicalFilePath();
    return !fcitx5.isEmpty() && program == fcitx5 && hasLoaded(pid, m_fcitx5Addon);
}

bool InputMethodBridge::publish() {
    if (m_published)
        return true;
    if (!m_connection.isConnected())
        return false;
    m_published =
        m_connection.registerVirtualObject(QString::fromLatin1(P::PenwickPath), m_endpoint);
    return m_published;
}

void InputMethodBridge::handle(const QDBusMessage& message) {
    const QString member = message.member();
    if (member == QLatin1String(P::Hello)) {
        hello(message);
        return;
    }
    // Everything else comes from the accepted engine only, and is answered by nobody.
    if (m_engine.isEmpty() || message.service() != m_engine) {
        if (!message.isReplyRequired())
            return;
        m_connection.send(message.createErrorReply(QDBusError::AccessDenied,
                                                   QStringLiteral("Not Penwick's engine.")));
        return;
    }
    const QList<QVariant> a = message.arguments();
    const auto count = [&](int n) { return a.size() == n; };
    if (member == QLatin1String(P::Key) && count(7)) {
        emit key(a[0].toULongLong(), a[1].toUInt(), a[2].toUInt(), a[3].toUInt(), a[4].toBool(),
                 a[5].toString().left(8), P::KeyTaken(a[6].toUInt()));
    } else if (member == QLatin1String(P::Marker) && count(1)) {
        emit marker(P::Destination(a[0].toUInt()));
    } else if (member == QLatin1String(P::Focus) && count(6)) {
        const quint64 context = a[0].toULongLong();
        // Contexts count from 1: 0 is none.
        const quint64 before = m_focus ? m_focus->context : 0;
        const QString clientBefore = m_focus ? m_focus->client : QString();
        if (a[1].toBool()) {
            m_focus = FieldFocus{context, a[2].toString().left(128), a[3].toUInt(), a[4].toUInt(),
                                 a[5].toUInt()};
        } else if (m_focus && m_focus->context == context) {
            m_focus.reset();
        }
        if (!m_focus || (m_caretContext && *m_caretContext != m_focus->context)) {
            m_caret.reset();
            m_caretContext.reset();
        }
        // The last field's text stays until another field takes the focus: a panel of
        // Penwick's that took it reads the selection it opened over.
        if (m_focus)
            m_lastFocus = m_focus;
        if (m_surrounding && m_focus && m_surrounding->context != m_focus->context)
            m_surrounding.reset();
        const quint64 after = m_focus ? m_focus->context : 0;
        if (before != after || (m_focus && m_focus->client != clientBefore))
            emit focusChanged();
    } else if (member == QLatin1String(P::Caret) && count(5)) {
        if (m_focus && m_focus->context == a[0].toULongLong()) {
            m_caret = QRect(a[1].toInt(), a[2].toInt(), a[3].toInt(), a[4].toInt());
            m_caretContext = m_focus->context;
            emit caretChanged(*m_caret);
        }
    } else if (member == QLatin1String(P::Surrounding) && count(4)) {
        m_surrounding =
            Surrounding{a[0].toULongLong(), a[1].toString(), a[2].toUInt(), a[3].toUInt()};
    } else if (member == QLatin1String(P::Done) && count(3)) {
        emit done(a[0].toUInt(), a[1].toBool(), a[2].toString().left(200));
    }
    if (message.isReplyRequired())
        m_connection.send(message.createReply());
}

void InputMethodBridge::hello(const QDBusMessage& message) {
    const QList<QVariant> a = message.arguments();
    const QString caller = message.service();
    const QString layout = a.size() == 2 ? a[0].toString().left(64) : QString();
    QDBusMessage credentials = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionCredentials"));
    credentials << caller;
    auto* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(credentials), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, message, caller, layout](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<QVariantMap> reply = *call;
                const QVariantMap found = reply.isValid() ? reply.value() : QVariantMap();
                const uint uid = found.value(QStringLiteral("UnixUserID"), uint(-1)).toUInt();
                const uint pid = found.value(QStringLiteral("ProcessID"), 0).toUInt();
                const QString program =
                    pid ? QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath()
                        : QString();
                if (uid != ::getuid() || program.isEmpty() || !isOwnEngine(pid, program)) {
                    emit engineRefused(program, uid);
                    m_connection.send(message.createErrorReply(
                        QDBusError::AccessDenied,
                        QStringLiteral("Penwick talks only to its own engine.")));
                    return;
                }
                // Answered before anything else is sent: the engine takes commands only from
                // the Penwick that answered its hello.
                m_connection.send(message.createReply());
                accept(caller, layout);
            });
}

void InputMethodBridge::accept(const QString& engine, const QString& layout) {
    const bool was = hasEngine();
    m_engine = engine;
    m_layout = layout;
    m_focus.reset();
    m_lastFocus.reset();
    m_caret.reset();
    m_surrounding.reset();
    delete m_watcher;
    m_watcher = new QDBusServiceWatcher(engine, m_connection,
                                        QDBusServiceWatcher::WatchForUnregistration, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this,
            [this](const QString& name) {
                if (name == m_engine)
                    dropEngine();
            });
    // What Penwick asked before this engine came.
    if (m_observing)
        send(P::Observe, {true}, false);
    if (!m_panelKeys.isEmpty())
        setPanelKeys(m_panelKeys);
    if (!was)
        emit engineChanged(true);
}

void InputMethodBridge::dropEngine() {
    m_engine.clear();
    m_layout.clear();
    m_focus.reset();
    m_lastFocus.reset();
    m_caret.reset();
    m_surrounding.reset();
    delete m_watcher;
    m_watcher = nullptr;
    emit focusChanged();
    emit engineChanged(false);
}

bool InputMethodBridge::focusedFieldIsX11() const {
    // X11 programs reach the input method through its XIM server.
    return hasFocusedField() && m_focus->client.startsWith(QLatin1String("xim"));
}

bool InputMethodBridge::focusedFieldIsRelayed() const {
    // One input context of the shell's, or of IBus's Wayland front end, serves every program
    // the compositor relays text-input for.
    return hasFocusedField() && (m_focus->client == QLatin1String("gnome-shell") ||
                                 m_focus->client == QLatin1String("wayland"));
}

std::optional<QString> InputMethodBridge::textBeforeCaret() const {
    if (!m_surrounding || !m_focus || m_surrounding->context != m_focus->context)
        return std::nullopt;
    return m_surrounding->text.left(utf16Index(m_surrounding->text, m_surrounding->cursor));
}

bool InputMethodBridge::lastFieldIsTheEngines(bool x11Route) const {
    return hasEngine() && m_lastFocus &&
           !(x11Route && m_lastFocus->client.startsWith(QLatin1String("xim")));
}

std::optional<QString> InputMethodBridge::selectedText() const {
    if (!m_surrounding || !m_lastFocus || m_surrounding->context != m_lastFocus->context)
        return std::nullopt;
    const qsizetype cursor = utf16Index(m_surrounding->text, m_surrounding->cursor);
    const qsizetype anchor = utf16Index(m_surrounding->text, m_surrounding->anchor);
    if (cursor == anchor)
        return std::nullopt;
    return m_surrounding->text.mid(std::min(cursor, anchor), std::abs(cursor - anchor));
}

QDBusMessage InputMethodBridge::engineCall(const char* method,
                                           const QList<QVariant>& arguments) const {
    QDBusMessage call = QDBusMessage::createMethodCall(m_engine, QString::fromLatin1(P::EnginePath),
                                                       QString::fromLatin1(P::EngineInterface),
                                                       QString::fromLatin1(method));
    call.setAutoStartService(false);
    call.setArguments(arguments);
    return call;
}

quint32 InputMethodBridge::send(const char* method, const QList<QVariant>& arguments,
                                bool numbered) {
    if (m_engine.isEmpty())
        return 0;
    quint32 serial = 0;
    QList<QVariant> body;
    if (numbered) {
        serial = ++m_lastSerial;
        body.append(serial);
    }
    body.append(arguments);
    // In order on the one connection; how each command ended comes back as Done.
    m_connection.send(engineCall(method, body));
    return numbered ? serial : 1;
}

void InputMethodBridge::setObserving(bool observing) {
    if (m_observing == observing)
        return;
    m_observing = observing;
    send(P::Observe, {observing}, false);
    if (!observing)
        m_panelKeys.clear();
}

void InputMethodBridge::setPanelKeys(const QList<quint32>& keyvals) {
    m_panelKeys = keyvals;
    if (m_engine.isEmpty())
        return;
    // Sent in order with the other commands; its answer says the engine has the keys, so the
    // suggestion panel can wait for it before it goes up (a Down pressed at once would
    // otherwise reach the field). Any answer counts, an error or a vanished engine included.
    ++m_panelKeysUnanswered;
    auto* watcher = new QDBusPendingCallWatcher(
        m_connection.asyncCall(engineCall(P::SetPanelKeys, {QVariant::fromValue(keyvals)})), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                --m_panelKeysUnanswered;
            });
}

quint32 InputMethodBridge::hold() {
    return send(P::Hold, {}, true);
}

quint32 InputMethodBridge::release(const QList<InputMethodKey>& typeFirst) {
    return send(P::Release, {QVariant::fromValue(typeFirst)}, true);
}

quint32 InputMethodBridge::tap(const QList<InputMethodKey>& keys) {
    return send(P::Tap, {QVariant::fromValue(keys)}, true);
}

quint32 InputMethodBridge::erase(int characters) {
    return send(P::Erase, {quint32(std::max(0, characters))}, true);
}

quint32 InputMethodBridge::commit(const QString& text) {
    return send(P::Commit, {text}, true);
}

} // namespace penwick
