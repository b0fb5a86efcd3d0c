#pragma once

#include <QObject>

namespace penwick {

class LogArchive;
class ShellNotices;
class UserDefaults;

// Failures to read or write the user's own files that are told above the main window, once
// each: the settings file found damaged at the start (set aside, the standard settings in use),
// settings that cannot be saved (now, or at any later write), a log that cannot be kept. Each
// notice says what was kept and what to do, in the words of its cause.
class FileNotices final : public QObject {
    Q_OBJECT
public:
    static inline const QString kSettingsSetAside = QStringLiteral("file-settings-set-aside");
    static inline const QString kSettingsUnsaved = QStringLiteral("file-settings-unsaved");
    static inline const QString kLogUnkept = QStringLiteral("file-log-unkept");

    FileNotices(ShellNotices& notices, UserDefaults& defaults, const LogArchive* archive,
                QObject* parent = nullptr);

    // What stands now; later write failures of the settings follow by themselves.
    void tellWhatStands();

private:
    void tellUnsaved(const QString& problem);

    ShellNotices& m_notices;
    UserDefaults& m_defaults;
    const LogArchive* m_archive;
};

} // namespace penwick
