#include "platform/windows/KWinWindows.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QTemporaryFile>

#include <cmath>

namespace penwick {

namespace {

const QString KWinService = QStringLiteral("org.kde.KWin");
const QString Answer = QStringLiteral("Window");
// An answer is a few numbers; anything longer is not one.
constexpr qsizetype MaxAnswer = 4096;

const KWinWindows* publishedInstance = nullptr;

// The script KWin runs: the active window (KWin 6 names it activeWindow) and its surface, whose
// top left is where a Wayland client's own coordinates start; only an X11 window has an id.
const char* const Script = R"js((function () {
    var window = workspace.activeWindow || workspace.activeClient;
    var answer = {serial: SERIAL};
    if (window) {
        var g = window.bufferGeometry;
        answer.wayland = !window.windowId;
        answer.x = g.x;
        answer.y = g.y;
        answer.width = g.width;
        answer.height = g.height;
    }
    callDBus(SERVICE, PATH, INTERFACE, "Window", JSON.stringify(answer));
})();
)js";

QString jsString(const QString& text) {
    // A JSON string is a JavaScript string literal.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QString folderForScripts() {
    // The user's runtime folder is theirs alone; /tmp otherwise, where the file is still 0600.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo(runtime).isDir() ? runtime : QDir::tempPath();
}

} // namespace

std::optional<KWinFocusedWindow> KWinFocusedWindow::fromAnswer(const QJsonObject& answer) {
    const QJsonValue x = answer.value(QLatin1String("x"));
    const QJsonValue y = answer.value(QLatin1String("y"));
    if (!x.isDouble() || !y.isDouble())
        return std::nullopt;
    const auto whole = [&](const char* key) {
        return int(std::lround(answer.value(QLatin1String(key)).toDouble()));
    };
    KWinFocusedWindow window;
    window.surface = QRect(whole("x"), whole("y"), whole("width"), whole("height"));
    window.wayland = answer.value(QLatin1String("wayland")).toBool();
    return window;
}

struct KWinWindows::Pending {
    quint64 serial = 0;
    QString plugin;
    std::unique_ptr<QTemporaryFile> script;
    // The connection that owns KWin's name, from its answer to the loading.
    QString kwin;
    TimerId deadline = 0;
};

class KWinWindows::Endpoint final : public QDBusVirtualObject {
public:
    explicit Endpoint(KWinWindows* windows) : QDBusVirtualObject(windows), m_windows(windows) {}
    QString introspect(const QString&) const override {
        return QStringLiteral("  <interface name=\"%1\">\n"
                              "    <method name=\"Window\"><arg type=\"s\" direction=\"in\"/>"
                              "</method>\n  </interface>\n")
            .arg(Interface);
    }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != Interface || message.member() != Answer)
            return false;
        const bool fromKWin =
            m_windows->m_pending && message.service() == m_windows->m_pending->kwin;
        if (message.isReplyRequired()) {
            connection.send(fromKWin ? message.createReply()
                                     : message.createErrorReply(QDBusError::AccessDenied,
                                                                QStringLiteral("Not KWin.")));
        }
        if (fromKWin)
            m_windows->answered(message);
        return true;
    }

private:
    KWinWindows* m_windows;
};

KWinWindows::KWinWindows(QDBusConnection connection, Scheduler& scheduler, QObject* parent)
    : QObject(parent), m_connection(std::move(connection)), m_scheduler(scheduler),
      m_endpoint(new Endpoint(this)) {}

KWinWindows::~KWinWindows() {
    end(std::nullopt);
    if (m_published)
        m_connection.unregisterObject(Path);
    if (publishedInstance == this)
        publishedInstance = nullptr;
}

bool KWinWindows::publish() {
    if (!m_published && m_connection.isConnected())
        m_published = m_connection.registerVirtualObject(Path, m_endpoint);
    if (m_published)
        publishedInstance = this;
    return m_published;
}

const KWinWindows* KWinWindows::published() {
    return publishedInstance;
}

void KWinWindows::ask() {
    end(std::nullopt);
    m_window.reset();
    start();
}

void KWinWindows::refresh() {
    if (!m_pending && (!m_askedAt || m_scheduler.now() - *m_askedAt >= RefreshAfter))
        start();
}

void KWinWindows::start() {
    m_askedAt = m_scheduler.now();
    auto pending = std::make_unique<Pending>();
    pending->serial = ++m_serial;
    pending->plugin = QStringLiteral("penwick-window-%1-%2")
                          .arg(QCoreApplication::applicationPid())
                          .arg(pending->serial);
    pending->script = std::make_unique<QTemporaryFile>(folderForScripts() +
                                                       QStringLiteral("/penwick-kwin-XXXXXX.js"));
    QString text = QString::fromLatin1(Script);
    text.replace(QLatin1String("SERIAL"), QString::number(pending->serial))
        .replace(QLatin1String("SERVICE"), jsString(m_connection.baseService()))
        .replace(QLatin1String("PATH"), jsString(Path))
        .replace(QLatin1String("INTERFACE"), jsString(Interface));
    if (!m_published || !pending->script->open() || pending->script->write(text.toUtf8()) < 0 ||
        !pending->script->flush()) {
        emit finished();
        return;
    }
    const quint64 serial = pending->serial;
    QDBusMessage load = QDBusMessage::createMethodCall(KWinService, QStringLiteral("/Scripting"),
                                                       QStringLiteral("org.kde.kwin.Scripting"),
                                                       QStringLiteral("loadScript"));
    load << pending->script->fileName() << pending->plugin;
    pending->deadline = m_scheduler.postAfter(AnswerLimit, [this, serial] {
        if (m_pending && m_pending->serial == serial) {
            m_pending->deadline = 0;
            end(std::nullopt);
        }
    });
    m_pending = std::move(pending);
    auto* watcher = new QDBusPendingCallWatcher(
        m_connection.asyncCall(
            load, int(std::chrono::duration_cast<std::chrono::milliseconds>(AnswerLimit).count())),
        this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, serial](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                loaded(serial, call->reply());
            });
}

void KWinWindows::loaded(quint64 serial, const QDBusMessage& reply) {
    if (!m_pending || m_pending->serial != serial)
        return;
    const QList<QVariant> arguments = reply.arguments();
    const int id = arguments.isEmpty() ? -1 : arguments.first().toInt();
    if (reply.type() != QDBusMessage::ReplyMessage || id < 0) {
        end(std::nullopt);
        return;
    }
    m_pending->kwin = reply.service();
    // Run on the connection that loaded it, which is the one whose answer counts.
    QDBusMessage run = QDBusMessage::createMethodCall(
        m_pending->kwin, QStringLiteral("/%1").arg(id), QStringLiteral("org.kde.kwin.Script"),
        QStringLiteral("run"));
    m_connection.asyncCall(run);
}

void KWinWindows::answered(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() != 1 || arguments.first().typeId() != QMetaType::QString)
        return;
    const QString json = arguments.first().toString();
    if (json.size() > MaxAnswer)
        return;
    const QJsonObject answer = QJsonDocument::fromJson(json.toUtf8()).object();
    // An earlier ask's script may answer late.
    if (answer.value(QLatin1String("serial")).toDouble(-1) != double(m_pending->serial))
        return;
    end(std::make_optional(KWinFocusedWindow::fromAnswer(answer)));
}

void KWinWindows::end(std::optional<std::optional<KWinFocusedWindow>> answer) {
    if (!m_pending)
        return;
    const std::unique_ptr<Pending> pending = std::move(m_pending);
    if (pending->deadline)
        m_scheduler.cancel(pending->deadline);
    // Unloaded by name, whether or not KWin has run it: KWin keeps a script until told.
    QDBusMessage unload = QDBusMessage::createMethodCall(
        pending->kwin.isEmpty() ? KWinService : pending->kwin, QStringLiteral("/Scripting"),
        QStringLiteral("org.kde.kwin.Scripting"), QStringLiteral("unloadScript"));
    unload << pending->plugin;
    m_connection.asyncCall(unload);
    if (answer)
        m_window = *answer;
    emit finished();
}

} // namespace penwick
