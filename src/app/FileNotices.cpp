#include "app/FileNotices.h"

#include "app/ShellNotices.h"
#include "foundation/FileProblem.h"
#include "foundation/UserDefaults.h"
#include "logging/Log.h"
#include "platform/log/LogArchive.h"

#include <QDir>
#include <QFileInfo>

namespace penwick {

FileNotices::FileNotices(ShellNotices& notices, UserDefaults& defaults, const LogArchive* archive,
                         QObject* parent)
    : QObject(parent), m_notices(notices), m_defaults(defaults), m_archive(archive) {
    // From the settings' writer thread.
    connect(&m_defaults, &UserDefaults::writeFailed, this, &FileNotices::tellUnsaved,
            Qt::QueuedConnection);
}

void FileNotices::tellWhatStands() {
    if (const QString aside = m_defaults.setAsidePath(); !aside.isEmpty()) {
        Log::warning(Log::Category::settings, QStringLiteral("Settings file set aside"),
                     {{QStringLiteral("keptAs"), QFileInfo(aside).fileName()}});
        m_notices.post({kSettingsSetAside,
                        tr("Your settings file was damaged, so Penwick kept it as %1 and started "
                           "with its standard settings. Choose yours again in Settings.")
                            .arg(QDir::toNativeSeparators(aside)),
                        QString(),
                        {}});
    }
    if (const QString problem = m_defaults.lastWriteProblem(); !problem.isEmpty())
        tellUnsaved(problem);
    if (m_archive) {
        if (const std::optional<QString> failure = m_archive->failure()) {
            const FileProblem cause = FileProblem::ofWrite(m_archive->currentPath(), 0, *failure);
            Log::warning(Log::Category::app, QStringLiteral("The log cannot be kept on disk"),
                         {{QStringLiteral("error"), *failure}});
            m_notices.post(
                {kLogUnkept,
                 tr("Penwick cannot keep its log in %1. %2 Until then Download "
                    "Logs… holds this session only.")
                     .arg(QDir::toNativeSeparators(m_archive->folder()), cause.sentence()),
                 QString(),
                 {}});
        }
    }
}

void FileNotices::tellUnsaved(const QString& problem) {
    Log::warning(Log::Category::settings, QStringLiteral("Settings cannot be saved"),
                 {{QStringLiteral("error"), m_defaults.lastWriteError()}});
    m_notices.post({kSettingsUnsaved,
                    tr("Penwick cannot save your settings. %1 Until then, changes last only "
                       "until Penwick quits.")
                        .arg(problem),
                    QString(),
                    {}});
}

} // namespace penwick
