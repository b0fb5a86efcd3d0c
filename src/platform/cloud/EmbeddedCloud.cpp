#include "platform/cloud/EmbeddedCloud.h"

#include "foundation/FileProblem.h"

#include <QFile>
#include <QFileInfo>

#include "platform/log/SystemLog.h"

#include <tuple>
#include <utility>

namespace penwick {

namespace {
Task<std::optional<LocalIdentity>> systemIdentity() {
    co_return LocalIdentity::fromSystemAccount();
}
} // namespace

EmbeddedCloud::Paths EmbeddedCloud::Paths::standard() {
    return {LocalDocumentDatabase::defaultFilePath(), LocalAuthClient::defaultOptions()};
}

EmbeddedCloud EmbeddedCloud::open(Scheduler& scheduler, Clock& clock,
                                  LocalGoogleSignInClient::IdentityChooser chooser) {
    return open(scheduler, clock, std::move(chooser), Paths::standard());
}

EmbeddedCloud EmbeddedCloud::open(Scheduler& scheduler, Clock& clock,
                                  LocalGoogleSignInClient::IdentityChooser chooser,
                                  const Paths& paths) {
    return open(scheduler, clock, std::move(chooser), paths, [&] {
        return std::pair(std::make_unique<LocalDocumentDatabase>(paths.documents, scheduler, clock),
                         std::make_unique<LocalAuthClient>(paths.auth, scheduler, clock));
    });
}

EmbeddedCloud::Ahead::Ahead(Paths paths)
    : m_paths(std::move(paths)), m_opened(std::async(std::launch::async, [paths = m_paths] {
          Files files;
          files.documents = LocalDocumentDatabase::openFile(paths.documents);
          files.accounts = LocalAuthClient::openAccounts(paths.auth);
          return files;
      })) {}

EmbeddedCloud EmbeddedCloud::open(Scheduler& scheduler, Clock& clock,
                                  LocalGoogleSignInClient::IdentityChooser chooser, Ahead& ahead) {
    return open(scheduler, clock, std::move(chooser), ahead.m_paths, [&] {
        Ahead::Files files = ahead.m_opened.get();
        return std::pair(
            std::make_unique<LocalDocumentDatabase>(std::move(files.documents), scheduler, clock),
            std::make_unique<LocalAuthClient>(ahead.m_paths.auth, std::move(files.accounts),
                                              scheduler, clock));
    });
}

namespace {

// A file there that is no SQLite database (its header overwritten, other bytes in its place).
bool isDamagedDatabase(const QString& path) {
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() == 0)
        return false;
    return !file.read(16).startsWith("SQLite format 3");
}

} // namespace

EmbeddedCloud EmbeddedCloud::open(Scheduler& scheduler, Clock& clock,
                                  LocalGoogleSignInClient::IdentityChooser chooser,
                                  const Paths& paths, const OpenFiles& openFiles) {
    EmbeddedCloud cloud;
    try {
        std::tie(cloud.documents, cloud.auth) = openFiles();
    } catch (const Error& error) {
        SystemLogger(QStringLiteral("com.vantu.penwick"), QStringLiteral("firestore"))
            .write(LogType::fault,
                   QStringLiteral("Embedded cloud files cannot be opened — running in memory: ") +
                       error.userMessage());
        cloud.keptInMemory = true;
        if (isDamagedDatabase(paths.documents) || isDamagedDatabase(paths.auth.databasePath)) {
            cloud.keptInMemoryCause =
                QStringLiteral("Its account files in %1 are damaged. Move them away (Penwick "
                               "makes new ones), then restart Penwick.")
                    .arg(QFileInfo(paths.documents).absolutePath());
        } else {
            cloud.keptInMemoryCause =
                FileProblem::ofWrite(paths.documents, 0, error.userMessage()).sentence() +
                QStringLiteral(" Then restart Penwick.");
        }
        cloud.documents = std::make_unique<LocalDocumentDatabase>(QString(), scheduler, clock);
        LocalAuthClient::Options memory = paths.auth;
        memory.databasePath.clear();
        cloud.auth = std::make_unique<LocalAuthClient>(memory, scheduler, clock);
    }
    cloud.google = std::make_unique<LocalGoogleSignInClient>(
        chooser ? std::move(chooser) : LocalGoogleSignInClient::IdentityChooser(systemIdentity));
    return cloud;
}

} // namespace penwick
