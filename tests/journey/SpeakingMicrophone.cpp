#include "journey/SpeakingMicrophone.h"

#include "support/SpeechSignal.h"
#include "support/X11TestUtil.h"

#include <QFile>
#include <QProcessEnvironment>

#include <chrono>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace penwick::test {

namespace {

constexpr int kRate = 48000;

} // namespace

SpeakingMicrophone::SpeakingMicrophone() : m_folder(m_private.path()) {
    const QString& folder = m_folder;
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile script(folder + QStringLiteral("/server.pa"));
    if (!script.open(QIODevice::WriteOnly))
        return;
    script.write(QStringLiteral("load-module module-native-protocol-unix socket=%1/native "
                                "auth-anonymous=1\n"
                                "load-module module-pipe-source source_name=speech "
                                "file=%1/speech.fifo format=float32le rate=%2 channels=1\n"
                                "load-module module-null-sink sink_name=quiet\n"
                                "set-default-source speech\n")
                     .arg(folder)
                     .arg(kRate)
                     .toUtf8());
    script.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_STATE_HOME",
                             "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH"})
        env.insert(QString::fromLatin1(name), folder);
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    m_server.setProcessEnvironment(env);
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    m_server.setStandardOutputFile(folder + QStringLiteral("/pulse.log"));
    m_server.start(QStringLiteral("pulseaudio"),
                   {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                    QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                    QStringLiteral("--disable-shm=yes"), QStringLiteral("--system=no"),
                    QStringLiteral("--log-target=stderr"), QStringLiteral("-F"),
                    folder + QStringLiteral("/server.pa")});
    if (!waitUntil(
            [&] {
                return QFile::exists(folder + QStringLiteral("/native")) &&
                       QFile::exists(folder + QStringLiteral("/speech.fifo"));
            },
            15000))
        return;
    m_feeder = std::thread([this] { feed(); });
}

SpeakingMicrophone::~SpeakingMicrophone() {
    m_stop = true;
    if (m_feeder.joinable())
        m_feeder.join();
    m_server.terminate();
    if (!m_server.waitForFinished(5000)) {
        m_server.kill();
        m_server.waitForFinished(3000);
    }
}

QStringList SpeakingMicrophone::environment() const {
    return {QStringLiteral("PULSE_SERVER=unix:") + m_folder + QStringLiteral("/native"),
            QStringLiteral("PULSE_RUNTIME_PATH=") + m_folder,
            QStringLiteral("QT_MEDIA_BACKEND=ffmpeg")};
}

// Speech in 50 ms blocks, each written when its time comes, so the source plays it as a person
// speaks rather than all at once; a block the pipe has no room for is dropped, so the thread
// never waits on the server.
void SpeakingMicrophone::feed() {
    const int fd = ::open((m_folder + QStringLiteral("/speech.fifo")).toUtf8().constData(),
                          O_WRONLY | O_NONBLOCK);
    if (fd < 0)
        return;
    const std::vector<float> second = speechLikeSignal(kRate, 1.0);
    constexpr std::size_t block = kRate / 20;
    auto due = std::chrono::steady_clock::now();
    for (std::size_t at = 0; !m_stop; at = (at + block) % second.size()) {
        const char* bytes = reinterpret_cast<const char*>(second.data() + at);
        std::size_t left = block * sizeof(float);
        while (left > 0) {
            const ssize_t n = ::write(fd, bytes, left);
            if (n <= 0)
                break; // full: the rest of the block is dropped
            bytes += n;
            left -= std::size_t(n);
        }
        due += std::chrono::milliseconds(50);
        std::this_thread::sleep_until(due);
    }
    ::close(fd);
}

} // namespace penwick::test
