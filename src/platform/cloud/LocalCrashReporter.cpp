#include "platform/cloud/LocalCrashReporter.h"

#include "platform/cloud/FatalSignalHandler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>

namespace penwick {

namespace {
// Lines of the log that go into the fatal-signal snapshot.
constexpr std::size_t kSnapshotLines = 40;

bool ensurePrivateDirectory(const QString& path) {
    QDir dir(path);
    if (!dir.exists() && !dir.mkpath(QStringLiteral(".")))
        return false;
    QFile::setPermissions(path,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}
} // namespace

LocalCrashReporter::LocalCrashReporter(Options options) : m_options(std::move(options)) {
    Q_ASSERT(m_options.clock);
}

QString LocalCrashReporter::defaultReportsDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Penwick/CrashReports");
}

void LocalCrashReporter::setCollectionEnabled(bool enabled) {
    m_enabled.store(enabled);
    std::lock_guard lock(m_mutex);
    if (m_handlerInstalled)
        FatalSignalHandler::setEnabled(enabled);
}

void LocalCrashReporter::setUserId(const std::optional<QString>& userId) {
    std::lock_guard lock(m_mutex);
    m_userId = userId && !userId->isEmpty() ? userId : std::nullopt;
}

std::optional<QString> LocalCrashReporter::userId() const {
    std::lock_guard lock(m_mutex);
    return m_userId;
}

void LocalCrashReporter::setCustomValue(const std::optional<QVariant>& value, const QString& key) {
    std::lock_guard lock(m_mutex);
    if (!value) {
        m_custom.remove(key);
    } else {
        if (!m_custom.contains(key) && m_custom.size() >= m_options.maxCustomKeys)
            return;
        m_custom.insert(key, value->toString().left(m_options.maxValueChars));
    }
    refreshCrashSnapshotLocked();
}

QMap<QString, QString> LocalCrashReporter::customValues() const {
    std::lock_guard lock(m_mutex);
    return m_custom;
}

void LocalCrashReporter::log(const QString& line) {
    std::lock_guard lock(m_mutex);
    const QString kept = line.left(m_options.maxLogChars);
    m_lines.push_back(kept);
    m_lineChars += kept.size();
    while (m_lineChars > m_options.maxLogChars && !m_lines.empty()) {
        m_lineChars -= m_lines.front().size();
        m_lines.pop_front();
    }
    refreshCrashSnapshotLocked();
}

QStringList LocalCrashReporter::logLines() const {
    std::lock_guard lock(m_mutex);
    return QStringList(m_lines.begin(), m_lines.end());
}

void LocalCrashReporter::refreshCrashSnapshotLocked() const {
    if (!m_handlerInstalled)
        return;
    QByteArray text = "custom keys:\n";
    for (auto it = m_custom.cbegin(); it != m_custom.cend(); ++it)
        text += "  " + it.key().toUtf8() + " = " + it.value().toUtf8() + '\n';
    text += "\nlog:\n";
    const std::size_t first = m_lines.size() > kSnapshotLines ? m_lines.size() - kSnapshotLines : 0;
    for (std::size_t i = first; i < m_lines.size(); ++i)
        text += "  " + m_lines[i].toUtf8() + '\n';
    FatalSignalHandler::setSnapshot(text);
}

std::optional<QString> LocalCrashReporter::recordNonFatal(const QString& domain, qint64 code,
                                                          const QString& description) {
    if (!isCollectionEnabled())
        return std::nullopt;
    QJsonObject report;
    {
        std::lock_guard lock(m_mutex);
        QJsonObject keys;
        for (auto it = m_custom.cbegin(); it != m_custom.cend(); ++it)
            keys.insert(it.key(), it.value());
        QJsonArray lines;
        for (const QString& line : m_lines)
            lines.append(line);
        report.insert(QStringLiteral("custom_keys"), keys);
        report.insert(QStringLiteral("log"), lines);
        if (m_userId)
            report.insert(QStringLiteral("user_id"), *m_userId);
    }
    const QDateTime now = m_options.clock->currentDateTime().toUTC();
    report.insert(QStringLiteral("kind"), QStringLiteral("non_fatal"));
    report.insert(QStringLiteral("timestamp"), now.toString(Qt::ISODateWithMs));
    report.insert(QStringLiteral("error"),
                  QJsonObject{{QStringLiteral("domain"), domain},
                              {QStringLiteral("code"), code},
                              {QStringLiteral("description"), description}});

    if (!ensurePrivateDirectory(m_options.reportsDirectory))
        return std::nullopt;
    const QString path = m_options.reportsDirectory + QStringLiteral("/nonfatal-") +
                         now.toString(QStringLiteral("yyyyMMdd-HHmmsszzz")) + QLatin1Char('-') +
                         QUuid::createUuid().toString(QUuid::Id128).left(8) +
                         QStringLiteral(".json");
    QSaveFile file(path);
    // The report holds log lines and the user's id: for the user alone, from its first byte.
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return std::nullopt;
    file.write(QJsonDocument(report).toJson(QJsonDocument::Indented));
    if (!file.commit())
        return std::nullopt;
    pruneReports();
    return path;
}

QStringList LocalCrashReporter::reportFiles() const {
    QFileInfoList infos =
        QDir(m_options.reportsDirectory)
            .entryInfoList({QStringLiteral("nonfatal-*.json"), QStringLiteral("crash-*.txt")},
                           QDir::Files);
    // Names carry the report's time, so they order reports written within one clock tick.
    std::sort(infos.begin(), infos.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const QDateTime ta = a.lastModified();
        const QDateTime tb = b.lastModified();
        return ta != tb ? ta < tb : a.fileName() < b.fileName();
    });
    QStringList paths;
    for (const QFileInfo& info : infos)
        paths << info.filePath();
    return paths;
}

void LocalCrashReporter::pruneReports() const {
    QStringList files = reportFiles();
    while (files.size() > m_options.maxReports)
        QFile::remove(files.takeFirst());
}

void LocalCrashReporter::installFatalSignalHandler() {
    ensurePrivateDirectory(m_options.reportsDirectory);
    std::lock_guard lock(m_mutex);
    m_handlerInstalled = true;
    FatalSignalHandler::install(QFile::encodeName(m_options.reportsDirectory));
    FatalSignalHandler::setEnabled(isCollectionEnabled());
    refreshCrashSnapshotLocked();
}

} // namespace penwick
