// A process killed at any moment, in the middle of a flush or of a rewrite of the queue file,
// loses no entry: each one it had finished writing is either in the database or in the file.
#include "organizations/PendingAuditEntry.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace penwick;

namespace {

TEST(AuditQueueCrashTest, AKilledWriterLosesNoEntry) {
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Penwick/pendingAuditEntries.json"));
        QProcess writer;
        writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer.start(QStringLiteral(AUDIT_QUEUE_WRITER), {file, QString::number(round + 1)});
        ASSERT_TRUE(writer.waitForStarted());

        QSet<int> written;
        QSet<int> accepted;
        bool killed = false;
        const int enough = 40 + round * 37;
        QByteArray pending;
        while (!killed && writer.waitForReadyRead(10000)) {
            pending += writer.readAllStandardOutput();
            qsizetype end;
            while (!killed && (end = pending.indexOf('\n')) >= 0) {
                const QList<QByteArray> parts = pending.left(end).split(' ');
                pending.remove(0, end + 1);
                const int n = parts.value(1).toInt();
                if (parts.value(0) == "written") {
                    written.insert(n);
                } else if (parts.value(0) == "accepted") {
                    accepted.insert(n);
                    // A retry of an entry queued earlier: a flush is running. Kill it now.
                    if (written.size() >= enough && written.contains(n)) {
                        writer.kill();
                        killed = true;
                    }
                }
            }
        }
        ASSERT_TRUE(killed) << "the writer stopped or fell silent";
        writer.waitForFinished();
        // What it printed before the kill landed may still be buffered.
        pending += writer.readAllStandardOutput();
        for (const QByteArray& line : pending.split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.value(0) == "accepted") {
                accepted.insert(parts.value(1).toInt());
            }
        }

        QFile queue(file);
        ASSERT_TRUE(queue.open(QIODevice::ReadOnly)) << "no queue file";
        const auto entries = PendingAuditEntry::decodeQueue(queue.readAll());
        ASSERT_TRUE(entries) << "the queue file is damaged";
        QSet<int> queued;
        for (const PendingAuditEntry& entry : *entries) {
            queued.insert(entry.metadata.value(QStringLiteral("n")).toInt());
        }
        for (const int n : std::as_const(written)) {
            EXPECT_TRUE(accepted.contains(n) || queued.contains(n)) << "entry " << n << " lost";
        }
    }
}

} // namespace
