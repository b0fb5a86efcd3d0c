// Start-up time of Penwick: from starting the process to its main window being shown, against a
// minimal Qt Widgets window started the same way, median of 10 runs each (interleaved, after one
// warm-up run of each). Needs a display and a session bus, as a desktop session has; without them
// it runs itself again under xvfb-run and dbus-run-session.
//
//   bench_app_startup [penwick] [floor]   (defaults: the binaries of this build)

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRuns = 10;

// Milliseconds until `program` reports its window shown, or -1.
double timeToShown(const QString& program, const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    QByteArray seen;
    while (process.state() != QProcess::NotRunning || process.bytesAvailable() ||
           process.canReadLine()) {
        process.waitForReadyRead(50);
        seen += process.readAllStandardError();
        if (seen.contains("main window shown")) {
            const double elapsed = clock.nsecsElapsed() / 1e6;
            process.waitForFinished(5000);
            return elapsed;
        }
        if (clock.elapsed() > 30000) {
            break;
        }
        if (process.state() == QProcess::NotRunning) {
            break;
        }
    }
    process.kill();
    process.waitForFinished();
    std::fprintf(stderr, "%s never showed its window:\n%s\n", qPrintable(program),
                 seen.constData());
    return -1;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.size() % 2 ? values[values.size() / 2]
                             : (values[values.size() / 2 - 1] + values[values.size() / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    const bool display = !qEnvironmentVariableIsEmpty("DISPLAY");
    const bool bus = !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
    if (!display || !bus) {
        std::vector<char*> args;
        if (!display) {
            for (const char* arg : {"xvfb-run", "-a", "-s", "-screen 0 1920x1080x24"}) {
                args.push_back(const_cast<char*>(arg));
            }
        }
        if (!bus) {
            args.push_back(const_cast<char*>("dbus-run-session"));
            args.push_back(const_cast<char*>("--"));
        }
        args.insert(args.end(), argv, argv + argc);
        args.push_back(nullptr);
        ::execvp(args.front(), args.data());
        std::perror(args.front());
        return 1;
    }
    QCoreApplication app(argc, argv);
    const QString penwick =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(PENWICK_BIN);
    const QString floor = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(FLOOR_BIN);

    // A user's own folders, kept across runs as a returning user's are: the first (warm-up) run
    // creates and seeds the library.
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"data", "config", "cache", "run"}) {
        QDir(home.path()).mkpath(QString::fromLatin1(name));
    }
    QFile::setPermissions(home.filePath(QStringLiteral("run")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("PENWICK_QUIT_WHEN_SHOWN"), QStringLiteral("1"));
    environment.remove(QStringLiteral("PENWICK_TEST"));

    if (timeToShown(penwick, environment) < 0 || timeToShown(floor, environment) < 0) {
        return 1;
    }
    std::vector<double> penwickTimes;
    std::vector<double> floorTimes;
    for (int i = 0; i < kRuns; ++i) {
        penwickTimes.push_back(timeToShown(penwick, environment));
        floorTimes.push_back(timeToShown(floor, environment));
    }
    const double p = median(penwickTimes);
    const double f = median(floorTimes);
    std::printf("process start to main window shown, median of %d (ms)\n", kRuns);
    std::printf("  penwick        %8.1f\n", p);
    std::printf("  minimal window %8.1f\n", f);
    std::printf("  ratio          %8.2f  (goal: within 1.5)\n", p / f);
    return 0;
}
