#include "journey/Journey.h"

#include <QStandardPaths>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <X11/Xlib.h>

#include <cstdio>
#include <utility>

namespace penwick::test {

FakeAIService::FakeAIService(const QString& script, const QString& log) {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    m_port = probe.serverPort();
    probe.close();
    m_process.start(QStringLiteral("python3"), {script, QString::number(m_port), log});
    m_process.waitForStarted(5000);
    waitUntil([&] {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_port);
        return socket.waitForConnected(200);
    });
}

FakeAIService::~FakeAIService() {
    m_process.kill();
    m_process.waitForFinished(3000);
}

QStringList FakeAIService::environment() const {
    // Recordings go to the same service's speech-to-text endpoint, as with whisper.cpp's server
    // beside a chat model.
    return {QStringLiteral("PENWICK_AI_BACKEND=chat_completions"),
            QStringLiteral("PENWICK_AI_BASE_URL=http://127.0.0.1:%1/v1").arg(m_port),
            QStringLiteral("PENWICK_AI_MODEL=fake-model"),
            QStringLiteral("PENWICK_AI_TRANSCRIPTION_BASE_URL=http://127.0.0.1:%1/v1").arg(m_port)};
}

namespace {

JourneyKeyboard& journeyKeyboard() {
    static JourneyKeyboard keyboard;
    return keyboard;
}

void typeText(const QString& text) {
    if (journeyKeyboard().type) {
        journeyKeyboard().type(text);
        return;
    }
    // "--": a text that starts with a dash is not an option.
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
             QStringLiteral("--"), text});
}

void pressKeys(const QString& keys) {
    if (journeyKeyboard().key) {
        journeyKeyboard().key(keys);
        return;
    }
    xdotool({QStringLiteral("key"), keys});
}

// The session's environment with the program's folders under `home` and `environment` added.
QProcessEnvironment programEnvironment(const QString& home, const QStringList& environment) {
    QProcessEnvironment session = QProcessEnvironment::systemEnvironment();
    session.remove(QStringLiteral("PENWICK_TEST"));
    session.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    session.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    session.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu"));
    session.insert(QStringLiteral("HOME"), home + QStringLiteral("/home"));
    session.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    session.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    session.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    // A runtime folder of its own, as each login session has.
    session.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    for (const QString& entry : environment)
        session.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
    return session;
}

} // namespace

QString Penwick::builtProgram() {
    return QStringLiteral(PENWICK_BINARY);
}

Penwick::Penwick(const QString& home, const QStringList& environment, const QStringList& arguments,
                 const QString& program) {
    m_process.setProcessEnvironment(programEnvironment(home, environment));
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setStandardOutputFile(home + QStringLiteral("/penwick.log"), QIODevice::Append);
    m_process.start(program, arguments);
    m_process.waitForStarted(10000);
}

Penwick::~Penwick() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool Penwick::hasQuit(int timeoutMs) {
    return waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs) &&
           m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

bool Penwick::diedFrom(int signal, int timeoutMs) {
    // QProcess keeps no signal number; a crash exit's code is the signal that ended it.
    return waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs) &&
           m_process.exitStatus() == QProcess::CrashExit && m_process.exitCode() == signal;
}

Desk::Desk(QString home) : m_home(std::move(home)), m_program(Penwick::builtProgram()) {
    for (const char* folder : {"home", "config/Penwick", "data", "cache", "runtime"})
        QDir().mkpath(path(QString::fromLatin1(folder)));
    QFile::setPermissions(path(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void Desk::start(const QStringList& environment, const QStringList& arguments) {
    m_reader.reset();
    m_penwick = std::make_unique<Penwick>(m_home, environment, arguments, m_program);
    m_reader = std::make_unique<ScreenReader>(m_penwick->processId());
}

int Desk::startAgain(const QStringList& arguments, const QStringList& environment, QString* output,
                     int timeoutMs) {
    QProcess again;
    again.setProcessEnvironment(programEnvironment(m_home, environment));
    again.setProcessChannelMode(QProcess::MergedChannels);
    again.start(QStringLiteral(PENWICK_BINARY), arguments);
    const bool left = waitUntil([&] { return again.state() == QProcess::NotRunning; }, timeoutMs);
    if (!left) {
        again.kill();
        again.waitForFinished(3000);
    }
    if (output)
        *output = QString::fromUtf8(again.readAll());
    return left && again.exitStatus() == QProcess::NormalExit ? again.exitCode() : -1;
}

int Desk::runDesktopAction(const QString& desktopFile, const QString& action,
                           const QStringList& environment, int timeoutMs) {
    QFile file(desktopFile);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QString group = QStringLiteral("[Desktop Action %1]").arg(action);
    QString exec;
    bool inGroup = false;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.startsWith(u'['))
            inGroup = line.trimmed() == group;
        else if (inGroup && line.startsWith(QStringLiteral("Exec=")))
            exec = line.mid(5).trimmed();
    }
    // The Exec key's quoting: arguments apart by spaces, a quoted one taken whole.
    QStringList argv;
    QString current;
    bool quoted = false;
    bool any = false;
    for (const QChar c : exec) {
        if (c == u'"') {
            quoted = !quoted;
            any = true;
        } else if (c == u' ' && !quoted) {
            if (any)
                argv.append(std::exchange(current, QString()));
            any = false;
        } else {
            current.append(c);
            any = true;
        }
    }
    if (any)
        argv.append(current);
    if (argv.isEmpty())
        return -1;
    QProcess launched;
    QProcessEnvironment session = programEnvironment(m_home, environment);
    launched.setProcessEnvironment(session);
    launched.setProcessChannelMode(QProcess::ForwardedChannels);
    // Found on the PATH the launcher has, as a desktop's launcher looks it up.
    QString program = argv.takeFirst();
    if (!program.contains(u'/'))
        program = QStandardPaths::findExecutable(
            program, session.value(QStringLiteral("PATH")).split(u':', Qt::SkipEmptyParts));
    if (program.isEmpty())
        return -1;
    launched.start(program, argv);
    if (!launched.waitForStarted(10000))
        return -1;
    const bool left =
        waitUntil([&] { return launched.state() == QProcess::NotRunning; }, timeoutMs);
    if (!left) {
        launched.kill();
        launched.waitForFinished(3000);
    }
    return left && launched.exitStatus() == QProcess::NormalExit ? launched.exitCode() : -1;
}

void Desk::setPreference(const QString& key, const std::optional<bool>& value) {
    if (value)
        writePreference(key, QJsonObject{{QStringLiteral("bool"), *value}});
    else
        writePreference(key, {});
}

void Desk::setPreference(const QString& key, const QString& value) {
    writePreference(key, QJsonObject{{QStringLiteral("string"), value}});
}

void Desk::writePreference(const QString& key, const QJsonObject& value) {
    QFile file(path(QStringLiteral("config/Penwick/preferences.json")));
    QJsonObject root;
    if (file.open(QIODevice::ReadOnly))
        root = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonObject values = root.value(QStringLiteral("values")).toObject();
    if (value.isEmpty())
        values.remove(key);
    else
        values.insert(key, value);
    root.insert(QStringLiteral("values"), values);
    root.insert(QStringLiteral("version"), 1);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(root).toJson());
}

bool Desk::signIn(const QString& email) {
    // The dialog's field shows before the window manager hands the dialog the keyboard (GNOME
    // Shell takes a while): the email is typed once the field has the focus.
    if (!screen().click(Button, QStringLiteral("Continue with Google"), 30000) ||
        !screen().find(Text, QStringLiteral("Email")) || !hasFocus(QStringLiteral("Email"), 10000))
        return false;
    typeText(email);
    pressKeys(QStringLiteral("Return"));
    return screen().find(ListItem, QStringLiteral("Greetings"), 30000).has_value();
}

bool Desk::writeTemplate(const QString& name, const QString& keyword,
                         const std::function<bool()>& body,
                         const std::function<void(const QString&)>& step) {
    if (!screen().click(Text, QStringLiteral("Template name")))
        return false;
    typeText(name);
    if (!screen().click(Text, QStringLiteral("Template editor")) || !body())
        return false;
    if (!screen().click(Text, QStringLiteral("Keyword")))
        return false;
    typeText(keyword);
    if (step)
        step(QStringLiteral("written"));
    // Saving a new template closes the editor.
    return screen().click(Button, QStringLiteral("Save")) &&
           screen().waitGone(Text, QStringLiteral("Template name")) &&
           screen().find(ListItem, name).has_value();
}

bool Desk::writeSignature(const QString& name, const QString& keyword,
                          const std::function<void(const QString&)>& step, LinkBy linkBy) {
    return writeTemplate(
        name, keyword,
        [&] {
            typeText(QStringLiteral("Kind regards, "));
            pressKeys(QStringLiteral("ctrl+b"));
            typeText(QStringLiteral("Ann"));
            pressKeys(QStringLiteral("ctrl+b"));
            pressKeys(QStringLiteral("Return"));
            typeText(QStringLiteral("- Replies within a day"));
            pressKeys(QStringLiteral("Return"));
            typeText(QStringLiteral("Weekends off"));
            pressKeys(QStringLiteral("Return"));
            pressKeys(QStringLiteral("Return"));
            typeText(QStringLiteral("Help centre"));
            pressKeys(QStringLiteral("shift+Home"));
            if (linkBy == LinkBy::shortcut)
                pressKeys(QStringLiteral("ctrl+k"));
            else if (!screen().click(QStringLiteral("check box"), QStringLiteral("Link")))
                return false;
            // The link popover is a pop-up, which the accessibility tree leaves out; it opens
            // with the address field focused (the screenshot shows it).
            waitUntil([] { return false; }, 500);
            if (step)
                step(QStringLiteral("link"));
            typeText(QStringLiteral("https://help.example.com"));
            pressKeys(QStringLiteral("Return"));
            return true;
        },
        step);
}

bool Desk::quit() {
    return raise() && screen().click(MenuItem, QStringLiteral("Penwick")) &&
           screen().click(MenuItem, QStringLiteral("Quit Penwick")) && m_penwick->hasQuit(15000);
}

bool Desk::raise() {
    const quint64 window = mainWindow();
    if (!window)
        return false;
    xdotool({QStringLiteral("windowraise"), QString::number(window)});
    return xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                    QString::number(window)}) == 0;
}

quint64 Desk::mainWindow() const {
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                  QStringLiteral("--pid"), QString::number(m_penwick->processId()),
                  QStringLiteral("--name"), QStringLiteral("^Penwick$")});
    waitUntil([&] { return search.state() == QProcess::NotRunning; });
    // The search also finds the program's other windows whose class is "Penwick" (a dialog of
    // its own); only the one titled so is the main window.
    for (const QString& id : QString::fromUtf8(search.readAllStandardOutput()).split('\n')) {
        QProcess name;
        name.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), id});
        waitUntil([&] { return name.state() == QProcess::NotRunning; });
        if (name.readAllStandardOutput().trimmed() == "Penwick")
            return id.toULongLong();
    }
    return 0;
}

void Desk::closeWindow(quint64 window) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(window);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, Window(window), False, NoEventMask, &event);
    XCloseDisplay(display);
}

bool Desk::showsText(const QString& role, const QString& name, const QString& text,
                     int timeoutMs) const {
    return waitUntil(
        [&] {
            for (const AccessibleNode& node : m_reader->showing()) {
                if (node.role == role && node.name.startsWith(name) && node.text.contains(text))
                    return true;
            }
            return false;
        },
        timeoutMs);
}

std::optional<AccessibleNode> Desk::settled(const QString& role, const QString& name,
                                            int timeoutMs) const {
    std::optional<AccessibleNode> last;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        const std::optional<AccessibleNode> now =
            m_reader->find(role, name, int(qMax<qint64>(1, timeoutMs - timer.elapsed())));
        if (!now)
            return std::nullopt;
        if (last && last->extents == now->extents)
            return now;
        last = now;
        waitUntil([] { return false; }, 150);
    }
    return std::nullopt;
}

bool Desk::clickSettled(const QString& role, const QString& name, int timeoutMs) const {
    const std::optional<AccessibleNode> node = settled(role, name, timeoutMs);
    if (node)
        clickAt(node->extents);
    return node.has_value();
}

std::optional<AccessibleNode> Desk::named(const QString& name, int timeoutMs) const {
    std::optional<AccessibleNode> found;
    waitUntil(
        [&] {
            for (const AccessibleNode& node : m_reader->showing()) {
                if (node.name.startsWith(name) && !node.extents.isEmpty()) {
                    found = node;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

bool Desk::clickNamed(const QString& name, int timeoutMs) const {
    const std::optional<AccessibleNode> node = named(name, timeoutMs);
    if (node)
        clickAt(node->extents);
    return node.has_value();
}

bool Desk::holdsText(const QString& text, int timeoutMs) const {
    return waitUntil(
        [&] {
            for (const AccessibleNode& node : m_reader->showing()) {
                if (node.text.contains(text))
                    return true;
            }
            return false;
        },
        timeoutMs);
}

bool Desk::hasFocus(const QString& name, int timeoutMs) const {
    return waitUntil(
        [&] {
            const std::optional<AccessibleNode> focused = m_reader->focused();
            return focused && focused->name.startsWith(name);
        },
        timeoutMs);
}

QStringList Desk::names(const QString& role) const {
    QStringList found;
    for (const AccessibleNode& node : m_reader->showing()) {
        if (node.role == role)
            found.append(node.name);
    }
    return found;
}

void Journey::SetUp() {
    ASSERT_TRUE(m_root.isValid());
    // Emptied once for the run: the screenshots of a journey's earlier cases stay beside the
    // later ones'.
    static bool emptied = false;
    if (!std::exchange(emptied, true))
        QDir(m_output).removeRecursively();
    QDir().mkpath(m_output);
    ASSERT_TRUE(m_tray.publish()) << "another tray watcher runs on this bus";
    addDesk();
}

void Journey::TearDown() {
    std::printf("Timings: %s\n", qPrintable(m_timings.join(QStringLiteral(", "))));
    if (!HasFailure())
        return;
    screenshot(QStringLiteral("failure"));
    for (const auto& desk : m_desks) {
        if (desk->hasScreen())
            std::printf("What the screen showed:\n%s\n", qPrintable(desk->screen().describe()));
        QFile log(desk->path(QStringLiteral("penwick.log")));
        if (log.open(QIODevice::ReadOnly))
            std::printf("--- %s\n%s\n", qPrintable(log.fileName()), log.readAll().constData());
    }
    std::fflush(stdout);
}

Desk& Journey::addDesk() {
    const QString home = m_root.filePath(QStringLiteral("desk%1").arg(m_desks.size() + 1));
    QDir().mkpath(home);
    m_desks.push_back(std::make_unique<Desk>(home));
    return *m_desks.back();
}

void Journey::screenshot(const QString& name) const {
    // A palette of 64 colours keeps a full screen at a few dozen kilobytes.
    QProcess::execute(QStringLiteral("import"),
                      {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-colors"),
                       QStringLiteral("64"),
                       QStringLiteral("PNG8:") + m_output + u'/' + name + QStringLiteral(".png")});
}

void setJourneyKeyboard(JourneyKeyboard keyboard) {
    journeyKeyboard() = std::move(keyboard);
}

void Journey::type(const QString& text) {
    typeText(text);
}

void Journey::key(const QString& keys) {
    pressKeys(keys);
}

void Journey::pause(int milliseconds) {
    waitUntil([] { return false; }, milliseconds);
}

void Journey::timing(const QString& what, const QElapsedTimer& timer) {
    m_timings.append(QStringLiteral("%1 %2 ms").arg(what).arg(timer.elapsed()));
}

QStringList keyringSecrets() {
    QProcess search;
    search.start(QStringLiteral("secret-tool"),
                 {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--unlock"),
                  QStringLiteral("xdg:schema"), QStringLiteral("org.qt.keychain")});
    waitUntil([&] { return search.state() == QProcess::NotRunning; });
    QStringList secrets;
    const auto collect = [&secrets](const auto& self, const QJsonValue& value) -> void {
        if (value.isString() && value.toString().size() >= 12)
            secrets.append(value.toString());
        else if (value.isObject())
            for (const QJsonValue& member : value.toObject())
                self(self, member);
        else if (value.isArray())
            for (const QJsonValue& member : value.toArray())
                self(self, member);
    };
    for (const QString& line : QString::fromUtf8(search.readAllStandardOutput()).split('\n')) {
        if (!line.startsWith(QLatin1String("secret = ")))
            continue;
        QByteArray stored = line.mid(9).toUtf8();
        if (stored.startsWith("pwk1:"))
            stored = QByteArray::fromBase64(stored.mid(5));
        const QJsonDocument document = QJsonDocument::fromJson(stored);
        if (document.isObject())
            collect(collect, document.object());
        else if (stored.size() >= 12)
            secrets.append(QString::fromUtf8(stored));
    }
    return secrets;
}

} // namespace penwick::test
