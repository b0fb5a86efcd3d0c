#include "platform/log/LogArchive.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace penwick {

namespace {

const QString kCurrent = QStringLiteral("penwick.log");
const QString kPrevious = QStringLiteral("penwick.log.1");
// When the newest entry the size limit dropped was written, in milliseconds since the epoch.
const QString kDropped = QStringLiteral("dropped");

// One field of a line: the separators and the escape itself are escaped, so that a message
// can never pass itself off as further fields or entries.
void appendField(QByteArray& line, const QString& field) {
    const QByteArray bytes = field.toUtf8();
    for (const char c : bytes) {
        switch (c) {
        case '\\':
            line += "\\\\";
            break;
        case '\t':
            line += "\\t";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        default:
            line += c;
        }
    }
}

QString unescaped(const QByteArray& field) {
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c != '\\' || i + 1 == field.size()) {
            out += c;
            continue;
        }
        switch (field[++i]) {
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            out += field[i];
        }
    }
    return QString::fromUtf8(out);
}

std::optional<LogType> typeNamed(const QByteArray& name) {
    for (const LogType type :
         {LogType::debug, LogType::info, LogType::notice, LogType::error, LogType::fault}) {
        if (name == SystemLog::typeName(type).toLatin1())
            return type;
    }
    return std::nullopt;
}

QString runOfThisProcess() {
    return QString::number(::getpid()) + QLatin1Char('-') +
           QString::number(QDateTime::currentMSecsSinceEpoch());
}

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The folder and those above it, as mkdir -p makes them; the reason it cannot (a file in the
// way, no right to write), 0 when the folder is there.
int makeFolders(const QString& folder) {
    const QByteArray path = QFile::encodeName(QDir::cleanPath(folder));
    for (qsizetype i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/')
            continue;
        if (::mkdir(path.left(i).constData(), 0777) != 0 && errno != EEXIST)
            return errno;
    }
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

// Reads one archive file into `out`, the entries that pass.
void readFile(const QString& path, const QString& subsystem, qint64 since, const QString& skipRun,
              std::vector<LogEntry>& out) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray skip = skipRun.toUtf8();
    const QByteArray all = file.readAll();
    for (const QByteArray& line : all.split('\n')) {
        // time, type, run, subsystem, category, message; a line cut short by a crash is skipped.
        QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 6)
            continue;
        bool ok = false;
        const qint64 time = fields[0].toLongLong(&ok);
        const std::optional<LogType> type = typeNamed(fields[1]);
        if (!ok || !type || time < since || fields[2] == skip || unescaped(fields[3]) != subsystem)
            continue;
        out.push_back(LogEntry{time, *type, subsystem, unescaped(fields[4]), unescaped(fields[5])});
    }
}

} // namespace

LogArchive::LogArchive(QString folder, std::size_t maxBytes, QString run)
    : m_folder(std::move(folder)), m_maxFileBytes(std::max<std::size_t>(maxBytes / 2, 1024)),
      m_run(run.isEmpty() ? runOfThisProcess() : std::move(run)) {}

LogArchive::~LogArchive() {
    if (m_fd >= 0)
        ::close(m_fd);
}

QString LogArchive::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Penwick/Logs");
}

QString LogArchive::currentPath() const {
    return m_folder + QLatin1Char('/') + kCurrent;
}
QString LogArchive::previousPath() const {
    return m_folder + QLatin1Char('/') + kPrevious;
}
QString LogArchive::droppedPath() const {
    return m_folder + QLatin1Char('/') + kDropped;
}

void LogArchive::failLocked(int error) {
    m_failed = true;
    if (!m_failure)
        m_failure = QString::fromLocal8Bit(std::strerror(error));
}

std::optional<QString> LogArchive::failure() const {
    std::lock_guard lock(m_mutex);
    return m_failure;
}

bool LogArchive::openLocked() {
    if (const int error = makeFolders(m_folder)) {
        failLocked(error);
        return false;
    }
    ::chmod(QFile::encodeName(m_folder).constData(), 0700);
    m_fd = ::open(QFile::encodeName(currentPath()).constData(),
                  O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        failLocked(errno);
        return false;
    }
    // A file left open to others by an earlier version is the user's alone from now on.
    ::fchmod(m_fd, 0600);
    struct stat st {};
    m_size = ::fstat(m_fd, &st) == 0 ? std::size_t(st.st_size) : 0;
    // A line a crash cut short is ended, so the next entry starts a line of its own.
    char last = '\n';
    if (m_size > 0 && ::pread(m_fd, &last, 1, off_t(m_size - 1)) == 1 && last != '\n' &&
        writeAll(m_fd, QByteArray(1, '\n')))
        ++m_size;
    return true;
}

void LogArchive::rotateLocked() {
    ::close(m_fd);
    m_fd = -1;
    const QByteArray previous = QFile::encodeName(previousPath());
    struct stat st {};
    if (::stat(previous.constData(), &st) == 0) {
        // The one before is dropped: its last write is when the newest of its entries was made.
        const qint64 until = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
        const int fd = ::open(QFile::encodeName(droppedPath()).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            writeAll(fd, QByteArray::number(until));
            ::close(fd);
        }
    }
    ::rename(QFile::encodeName(currentPath()).constData(), previous.constData());
    openLocked();
}

bool LogArchive::admitLocked(qint64 msecs) {
    if (m_allowanceAt && msecs > *m_allowanceAt)
        m_allowance = std::min<double>(kBurstLines, m_allowance + double(msecs - *m_allowanceAt) *
                                                                      kLinesPerSecond / 1000.0);
    if (!m_allowanceAt || msecs > *m_allowanceAt)
        m_allowanceAt = msecs;
    // One line for the entry, and one to say what was left out before it.
    const double needed = m_leftOut > 0 ? 2 : 1;
    if (m_allowance < needed) {
        if (m_leftOut++ == 0)
            m_leftOutSince = msecs;
        return false;
    }
    m_allowance -= needed;
    return true;
}

void LogArchive::append(const LogEntry& entry) {
    std::lock_guard lock(m_mutex);
    if (m_failed || !admitLocked(entry.msecsSinceEpoch))
        return;
    if (m_leftOut > 0) {
        const QString since = QDateTime::fromMSecsSinceEpoch(m_leftOutSince)
                                  .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        writeLocked(LogEntry{entry.msecsSinceEpoch, LogType::notice, entry.subsystem,
                             QStringLiteral("app"),
                             QStringLiteral("%1 log lines since %2 were left out: too many came "
                                            "at once")
                                 .arg(std::exchange(m_leftOut, 0))
                                 .arg(since)});
    }
    writeLocked(entry);
}

void LogArchive::writeLocked(const LogEntry& entry) {
    QByteArray line = QByteArray::number(entry.msecsSinceEpoch);
    line += '\t';
    line += SystemLog::typeName(entry.type).toLatin1();
    line += '\t';
    appendField(line, m_run);
    line += '\t';
    appendField(line, entry.subsystem);
    line += '\t';
    appendField(line, entry.category);
    line += '\t';
    appendField(line,
                entry.message.size() > LogEntryStore::kMaxMessageChars
                    ? entry.message.left(LogEntryStore::kMaxMessageChars) + QStringLiteral("…")
                    : entry.message);
    line += '\n';

    if (m_failed)
        return;
    if (m_fd < 0 && !openLocked())
        return;
    if (m_size > 0 && m_size + std::size_t(line.size()) > m_maxFileBytes) {
        rotateLocked();
        if (m_failed)
            return;
    }
    // One write per line, so the lines of threads and of processes stay whole.
    // A full disk may have room again later: the next line tries anew.
    if (writeAll(m_fd, line))
        m_size += std::size_t(line.size());
    else if (!m_failure)
        m_failure = QString::fromLocal8Bit(std::strerror(errno));
}

LogExcerpt LogArchive::excerpt(const QString& subsystem, qint64 sinceMsecsSinceEpoch,
                               const QString& skipRun) const {
    LogExcerpt result;
    std::lock_guard lock(m_mutex);
    readFile(previousPath(), subsystem, sinceMsecsSinceEpoch, skipRun, result.entries);
    readFile(currentPath(), subsystem, sinceMsecsSinceEpoch, skipRun, result.entries);
    QFile dropped(droppedPath());
    if (dropped.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const qint64 until = dropped.readAll().trimmed().toLongLong(&ok);
        result.earlierDropped = ok && until >= sinceMsecsSinceEpoch;
    }
    return result;
}

} // namespace penwick
