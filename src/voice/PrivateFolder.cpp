#include "voice/PrivateFolder.h"

#include "foundation/Error.h"
#include "foundation/RandomUuid.h"
#include "logging/Log.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

namespace penwick {

namespace {

constexpr auto kCategory = Log::Category::voice;
constexpr qint64 kLocklessAgeSeconds = 24 * 60 * 60;

QString tempParent(const QString& parent) {
    return parent.isEmpty() ? QDir::tempPath() : parent;
}

// A real folder (not a link) of this user.
bool isOwnFolder(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid();
}

// When anything in the folder last changed.
QDateTime newestChange(const QString& folder) {
    QDateTime newest = QFileInfo(folder).lastModified();
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        newest = std::max(newest, it.fileInfo().lastModified());
    }
    return newest;
}

// Whether a running program holds the folder's lock. Taking the lock succeeds only when its holder
// has ended (QLockFile checks the process it names).
bool isHeld(const QString& folder) {
    QLockFile lock(folder + u'/' + QLatin1String(PrivateFolder::kLockName));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0))
        return true;
    lock.unlock();
    return false;
}

} // namespace

PrivateFolder::PrivateFolder(const QString& prefix, const QString& parent)
    : m_dir(tempParent(parent) + u'/' + prefix + QStringLiteral("-XXXXXX")) {
    if (!m_dir.isValid()) {
        throw Error(QStringLiteral("com.vantu.penwick.voice"), 1,
                    QStringLiteral("Could not create a temporary folder: ") + m_dir.errorString());
    }
    m_path = m_dir.path();
    m_lock = std::make_unique<QLockFile>(m_path + u'/' + QLatin1String(kLockName));
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0))
        Log::warning(kCategory, QStringLiteral("Scratch folder lock could not be taken"),
                     {{QStringLiteral("error"), QString::number(int(m_lock->error()))}});
}

PrivateFolder::~PrivateFolder() {
    // The lock goes with the folder; released first so nothing is left open inside it.
    m_lock.reset();
}

QString PrivateFolder::newFile(const QString& prefix, const QString& suffix) const {
    return m_path + u'/' + prefix + randomUuid().toString(QUuid::WithoutBraces).toUpper() + suffix;
}

const QStringList& PrivateFolder::prefixes() {
    static const QStringList names{QStringLiteral("penwick-voice"),
                                   QStringLiteral("penwick-upload"),
                                   QStringLiteral("penwick-trim")};
    return names;
}

QStringList PrivateFolder::removeStaleLeftovers(const QString& parent, const QDateTime& now) {
    static const QRegularExpression scratch(QStringLiteral("^penwick-(voice|upload|trim)-\\w{6}$"));
    const QString base = tempParent(parent);
    const QDateTime dayAgo = now.addSecs(-kLocklessAgeSeconds);
    QStringList removed;
    const QDir dir(base);
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (!scratch.match(name).hasMatch())
            continue;
        const QString folder = dir.filePath(name);
        if (!isOwnFolder(folder))
            continue;
        const bool locked = QFileInfo::exists(folder + u'/' + QLatin1String(kLockName));
        if (locked ? isHeld(folder) : newestChange(folder) > dayAgo)
            continue;
        if (QDir(folder).removeRecursively())
            removed.append(folder);
    }
    if (!removed.isEmpty())
        Log::info(kCategory, QStringLiteral("Removed leftover recording files"),
                  {{QStringLiteral("count"), QString::number(removed.size())}});
    return removed;
}

} // namespace penwick
