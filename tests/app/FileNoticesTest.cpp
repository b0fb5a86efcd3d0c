// The user's own files that could not be read or written are told above the window, once each,
// with what was kept and what to do, in the words of the cause.
#include "app/FileNotices.h"

#include "app/ShellNotices.h"
#include "foundation/UserDefaults.h"
#include "platform/log/LogArchive.h"
#include "support/LogCapture.h"
#include "support/X11TestUtil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace penwick;

namespace {

QString textOf(const ShellNotices& notices, const QString& id) {
    for (const ShellNotices::Notice& notice : notices.notices()) {
        if (notice.id == id)
            return notice.text;
    }
    return {};
}

TEST(FileNoticesTest, DamagedSettingsUnsavedSettingsAndAnUnkeptLogAreEachToldOnce) {
    test::LogCapture log;
    QTemporaryDir dir;
    // A settings file cut short by a crash.
    const QString settings = dir.filePath(QStringLiteral("preferences.json"));
    QFile torn(settings);
    ASSERT_TRUE(torn.open(QIODevice::WriteOnly));
    torn.write("{\"values\": {\"snippet");
    torn.close();
    UserDefaults defaults(settings);
    // A file where the log's folder should be.
    QFile blocker(dir.filePath(QStringLiteral("Logs")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LogArchive archive(dir.filePath(QStringLiteral("Logs/Penwick")), 4096, QStringLiteral("run"));
    archive.append(LogEntry{1, LogType::info, QStringLiteral("s"), QStringLiteral("app"),
                            QStringLiteral("lost")});

    ShellNotices notices;
    FileNotices files(notices, defaults, &archive);
    files.tellWhatStands();
    EXPECT_TRUE(textOf(notices, FileNotices::kSettingsSetAside)
                    .startsWith(QStringLiteral("Your settings file was damaged, so Penwick kept "
                                               "it as ") +
                                dir.filePath(QStringLiteral("preferences.json.unreadable-"))));
    EXPECT_TRUE(textOf(notices, FileNotices::kLogUnkept)
                    .contains(QStringLiteral("A file stands where the folder %1 should be")
                                  .arg(blocker.fileName())))
        << textOf(notices, FileNotices::kLogUnkept).toStdString();
    EXPECT_TRUE(textOf(notices, FileNotices::kSettingsUnsaved).isEmpty());

    // Then the settings cannot be written: a folder took the file's place.
    ASSERT_TRUE(QDir().mkpath(settings));
    for (int n = 0; n < 4; ++n) {
        defaults.setValue(QStringLiteral("k"), qint64(n));
        defaults.flush();
    }
    ASSERT_TRUE(
        test::waitUntil([&] { return !textOf(notices, FileNotices::kSettingsUnsaved).isEmpty(); }));
    EXPECT_EQ(textOf(notices, FileNotices::kSettingsUnsaved),
              QStringLiteral("Penwick cannot save your settings. A folder stands where the file "
                             "%1 should be. Move the folder away. Until then, changes last only "
                             "until Penwick quits.")
                  .arg(settings));
    EXPECT_EQ(notices.notices().size(), 3) << "each once";
    EXPECT_EQ(log.count(QStringLiteral("Settings cannot be saved")), 1);
}

} // namespace
