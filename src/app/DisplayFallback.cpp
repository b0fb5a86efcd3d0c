#include "app/DisplayFallback.h"

#include <QGuiApplication>
#include <QList>
#include <QMutex>

#include <cstring>

namespace penwick {

namespace {

constexpr char kVariable[] = "QT_QPA_PLATFORM";
constexpr char kFallback[] = "offscreen";

QString fromProcess(const char* name) {
    return qEnvironmentVariable(name);
}

// The first platform of a QT_QPA_PLATFORM list, without its options ("xcb" of "xcb:opt;...").
QByteArray firstPlatform(const QByteArray& platforms) {
    return platforms.split(';').constFirst().split(':').constFirst().trimmed();
}

bool isDisplayPlatform(const QByteArray& name) {
    return name == "xcb" || name.startsWith("wayland");
}

// Qt's messages of its platform plugins while the application is made: held until it is known
// whether they only told of a display the fallback stands in for.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QByteArray file;
    QByteArray function;
    int line;
    QString text;
};

QMutex g_heldLock;
QList<HeldMessage> g_held;
QtMessageHandler g_previous = nullptr;

void holdPlatformMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg && context.category &&
        std::strncmp(context.category, "qt.qpa", 6) == 0) {
        const QMutexLocker locker(&g_heldLock);
        g_held.append({type, context.category, context.file, context.function, context.line, text});
        return;
    }
    g_previous(type, context, text);
}

} // namespace

DisplayFallback::DisplayFallback(int argc, char** argv)
    : m_platforms(platformsFor(fromProcess, argc, argv)), m_chosen(qgetenv(kVariable)),
      m_wasSet(qEnvironmentVariableIsSet(kVariable)) {
    if (!m_platforms)
        return;
    qputenv(kVariable, *m_platforms);
    g_previous = qInstallMessageHandler(holdPlatformMessages);
}

bool DisplayFallback::settle() {
    if (!m_platforms)
        return false;
    const bool withoutDisplay = QGuiApplication::platformName() == QLatin1String(kFallback);
    if (m_wasSet)
        qputenv(kVariable, m_chosen);
    else
        qunsetenv(kVariable);
    qInstallMessageHandler(g_previous);
    QList<HeldMessage> held;
    {
        const QMutexLocker locker(&g_heldLock);
        held.swap(g_held);
    }
    if (!withoutDisplay) {
        for (const HeldMessage& message : held) {
            const QMessageLogContext context(message.file.constData(), message.line,
                                             message.function.constData(),
                                             message.category.constData());
            g_previous(message.type, context, message.text);
        }
    }
    return withoutDisplay;
}

QString DisplayFallback::reason() const {
    return reasonFor(m_platforms.value_or(QByteArray()), fromProcess);
}

std::optional<QByteArray> DisplayFallback::platformsFor(const Environment& environment, int argc,
                                                        char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return std::nullopt;
    }
    QByteArray chosen = environment(kVariable).toLocal8Bit().trimmed();
    if (chosen.isEmpty()) {
        // Qt picks Wayland or X11 itself from a Wayland session's variables; elsewhere its
        // default is X11.
        if (!environment("WAYLAND_DISPLAY").isEmpty() ||
            environment("XDG_SESSION_TYPE") == QLatin1String("wayland"))
            return std::nullopt;
        chosen = "xcb";
    }
    if (!isDisplayPlatform(firstPlatform(chosen)))
        return std::nullopt;
    for (const QByteArray& platform : chosen.split(';')) {
        if (platform.split(':').constFirst().trimmed() == kFallback)
            return std::nullopt;
    }
    return chosen + ';' + kFallback;
}

QString DisplayFallback::reasonFor(const QByteArray& platforms, const Environment& environment) {
    const char* variable =
        firstPlatform(platforms).startsWith("wayland") ? "WAYLAND_DISPLAY" : "DISPLAY";
    const QString display = environment(variable);
    const QString name = QString::fromLatin1(variable);
    if (display.isEmpty())
        return QStringLiteral("penwick: Penwick needs a display for its window, and none is set "
                              "(%1 is empty).\nStart Penwick from your desktop session.\n")
            .arg(name);
    return QStringLiteral("penwick: Penwick cannot open its window: the display \"%1\" (%2) "
                          "cannot be reached.\nStart Penwick from your desktop session, or set "
                          "%2 to a display that runs.\n")
        .arg(display, name);
}

} // namespace penwick
