// The scratch folders of recordings and conversions: what a killed Penwick leaves behind is swept
// at the next start, and nothing of a Penwick that still runs, of another user or of another
// program.
#include "voice/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace penwick;

namespace {

void setChanged(const QString& path, const QDateTime& when) {
    const timeval times[2] = {{time_t(when.toSecsSinceEpoch()), 0},
                              {time_t(when.toSecsSinceEpoch()), 0}};
    ::utimes(QFile::encodeName(path).constData(), times);
}

void touch(const QString& path, const QDateTime& when) {
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("partial recording");
    }
    setChanged(path, when);
}

// A folder made by a process that then ended without cleaning up, as a killed one does.
QString folderOfAnEndedProcess(const QString& parent) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        auto* folder = new PrivateFolder(QStringLiteral("penwick-voice"), parent);
        const QByteArray path = QFile::encodeName(folder->path());
        touch(folder->path() + QStringLiteral("/A.m4a"), QDateTime::currentDateTime());
        (void)!::write(pipeEnds[1], path.constData(), size_t(path.size()));
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    char buffer[4096];
    const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return n > 0 ? QFile::decodeName(QByteArray(buffer, int(n))) : QString();
}

} // namespace

TEST(PrivateFolder, OnlyTheLeftoversOfEndedProgramsAreSwept) {
    QTemporaryDir tmp;
    const QDateTime now = QDateTime::currentDateTime();
    const QString dead = folderOfAnEndedProcess(tmp.path());
    ASSERT_FALSE(dead.isEmpty());
    ASSERT_TRUE(
        QFile::exists(dead + QStringLiteral("/") + QLatin1String(PrivateFolder::kLockName)));

    // One this process holds, as another running Penwick would.
    PrivateFolder running(QStringLiteral("penwick-voice"), tmp.path());
    touch(running.path() + QStringLiteral("/B.m4a"), now);
    // Folders of an earlier version, without a lock: an old one and a fresh one.
    const QString oldUnlocked = tmp.path() + QStringLiteral("/penwick-upload-AbC123");
    const QString freshUnlocked = tmp.path() + QStringLiteral("/penwick-trim-XyZ789");
    for (const QString& folder : {oldUnlocked, freshUnlocked})
        ASSERT_TRUE(QDir().mkpath(folder));
    touch(oldUnlocked + QStringLiteral("/in.m4a"), now.addDays(-3));
    setChanged(oldUnlocked, now.addDays(-3));
    touch(freshUnlocked + QStringLiteral("/in.m4a"), now.addSecs(-60));
    // Not ours to touch: another program's folder, and a link to a folder of ours.
    const QString otherProgram = tmp.path() + QStringLiteral("/penwick-notes-123456");
    ASSERT_TRUE(QDir().mkpath(otherProgram));
    setChanged(otherProgram, now.addDays(-10));
    const QString link = tmp.path() + QStringLiteral("/penwick-voice-LiNk00");
    ASSERT_TRUE(QFile::link(oldUnlocked, link));

    const QStringList removed = PrivateFolder::removeStaleLeftovers(tmp.path(), now);
    EXPECT_EQ(removed.size(), 2) << removed.join(u' ').toStdString();
    EXPECT_FALSE(QFile::exists(dead));
    EXPECT_FALSE(QFile::exists(oldUnlocked));
    EXPECT_TRUE(QFile::exists(running.path() + QStringLiteral("/B.m4a")));
    EXPECT_TRUE(QFile::exists(freshUnlocked + QStringLiteral("/in.m4a")));
    EXPECT_TRUE(QFileInfo(otherProgram).isDir());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

TEST(PrivateFolder, TheFolderIsPrivateLockedAndGoesWithItsOwner) {
    QTemporaryDir tmp;
    QString path;
    {
        PrivateFolder folder(QStringLiteral("penwick-voice"), tmp.path());
        path = folder.path();
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("penwick-voice-")));
        EXPECT_EQ(QFile::permissions(path) & 0x0077, QFileDevice::Permissions());
        EXPECT_TRUE(QFile::exists(path + u'/' + QLatin1String(PrivateFolder::kLockName)));
        EXPECT_TRUE(PrivateFolder::removeStaleLeftovers(tmp.path()).isEmpty());
    }
    EXPECT_FALSE(QFile::exists(path));
}
