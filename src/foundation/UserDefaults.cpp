#include "foundation/UserDefaults.h"

#include "foundation/FileProblem.h"

#include "foundation/QtScheduler.h"
#include "foundation/SerialWorker.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace penwick {

namespace {

// On disk every value is a one-member object naming its kind, so JSON's loose number and string
// types cannot turn an integer into a double or data into text.
QJsonValue encode(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        return QJsonObject{{QStringLiteral("bool"), value.toBool()}};
    case QMetaType::LongLong:
        // Kept as text: a JSON number cannot carry every 64-bit integer.
        return QJsonObject{{QStringLiteral("int"), QString::number(value.toLongLong())}};
    case QMetaType::Double:
        return QJsonObject{{QStringLiteral("double"), value.toDouble()}};
    case QMetaType::QString:
        return QJsonObject{{QStringLiteral("string"), value.toString()}};
    case QMetaType::QByteArray:
        return QJsonObject{
            {QStringLiteral("data"), QString::fromLatin1(value.toByteArray().toBase64())}};
    case QMetaType::QDateTime:
        return QJsonObject{
            {QStringLiteral("date"), value.toDateTime().toUTC().toString(Qt::ISODateWithMs)}};
    case QMetaType::QVariantList: {
        QJsonArray array;
        for (const auto& item : value.toList()) {
            array.append(encode(item));
        }
        return QJsonObject{{QStringLiteral("array"), array}};
    }
    case QMetaType::QVariantMap: {
        QJsonObject map;
        const auto source = value.toMap();
        for (auto it = source.begin(); it != source.end(); ++it) {
            map.insert(it.key(), encode(it.value()));
        }
        return QJsonObject{{QStringLiteral("map"), map}};
    }
    default:
        return {};
    }
}

QVariant decode(const QJsonValue& json) {
    const auto object = json.toObject();
    if (object.size() != 1) {
        return {};
    }
    const auto kind = object.begin().key();
    const auto v = object.begin().value();
    if (kind == QLatin1String("bool") && v.isBool()) {
        return v.toBool();
    }
    if (kind == QLatin1String("int")) {
        bool ok = false;
        const qint64 n = v.toString().toLongLong(&ok);
        return ok ? QVariant(n) : QVariant();
    }
    if (kind == QLatin1String("double") && v.isDouble()) {
        return v.toDouble();
    }
    if (kind == QLatin1String("string") && v.isString()) {
        return v.toString();
    }
    if (kind == QLatin1String("data") && v.isString()) {
        return QByteArray::fromBase64(v.toString().toLatin1());
    }
    if (kind == QLatin1String("date") && v.isString()) {
        const auto date = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
        return date.isValid() ? QVariant(date) : QVariant();
    }
    if (kind == QLatin1String("array") && v.isArray()) {
        QVariantList list;
        for (const auto& item : v.toArray()) {
            const auto decoded = decode(item);
            if (!decoded.isValid()) {
                return {};
            }
            list.append(decoded);
        }
        return list;
    }
    if (kind == QLatin1String("map") && v.isObject()) {
        QVariantMap map;
        const auto source = v.toObject();
        for (auto it = source.begin(); it != source.end(); ++it) {
            const auto decoded = decode(it.value());
            if (!decoded.isValid()) {
                return {};
            }
            map.insert(it.key(), decoded);
        }
        return map;
    }
    return {};
}

template <typename T> std::optional<T> exact(const std::optional<QVariant>& v, int typeId) {
    if (!v || v->typeId() != typeId) {
        return std::nullopt;
    }
    return v->value<T>();
}

} // namespace

UserDefaults::UserDefaults() = default;

UserDefaults::UserDefaults(QString filePath) : m_filePath(std::move(filePath)) {
    load();
}

UserDefaults::~UserDefaults() {
    m_writer.reset(); // runs a waiting write while the values still exist
}

QString UserDefaults::standardFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Penwick/preferences.json");
}

UserDefaults& UserDefaults::standard() {
    static UserDefaults* instance = [] {
        auto* defaults = new UserDefaults(standardFilePath());
        // Never destroyed: the last changes are written before the process ends.
        std::atexit([] { standard().flush(); });
        return defaults;
    }();
    return *instance;
}

QVariant UserDefaults::normalise(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return value;
    case QMetaType::QDateTime:
        return value.toDateTime().isValid() ? value : QVariant();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return QVariant(value.toLongLong());
    case QMetaType::Float:
        return QVariant(static_cast<double>(value.toFloat()));
    case QMetaType::QStringList: {
        QVariantList list;
        for (const auto& s : value.toStringList()) {
            list.append(s);
        }
        return list;
    }
    case QMetaType::QVariantList: {
        QVariantList list;
        for (const auto& item : value.toList()) {
            auto n = normalise(item);
            if (!n.isValid()) {
                return {};
            }
            list.append(n);
        }
        return list;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QVariantMap map;
        const auto source = value.toMap();
        for (auto it = source.begin(); it != source.end(); ++it) {
            auto n = normalise(it.value());
            if (!n.isValid()) {
                return {};
            }
            map.insert(it.key(), n);
        }
        return map;
    }
    default:
        return {};
    }
}

void UserDefaults::load() {
    QFile file(m_filePath);
    if (!file.exists()) {
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        m_lastWriteError = file.errorString();
        m_lastWriteProblem = FileProblem::ofWrite(m_filePath, 0, m_lastWriteError).sentence();
        return;
    }
    QJsonParseError error{};
    const auto doc = QJsonDocument::fromJson(file.readAll(), &error);
    file.close();
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        // Keep the unreadable file for inspection rather than overwriting it with the next write.
        const auto aside = m_filePath + QStringLiteral(".unreadable-") +
                           QString::number(QDateTime::currentSecsSinceEpoch());
        QFile::rename(m_filePath, aside);
        qWarning("Preferences file was unreadable and was moved aside: %s", qPrintable(aside));
        m_setAside = aside;
        return;
    }
    const auto values = doc.object().value(QStringLiteral("values")).toObject();
    for (auto it = values.begin(); it != values.end(); ++it) {
        const auto decoded = decode(it.value());
        if (decoded.isValid()) {
            m_values.insert(it.key(), decoded);
        }
    }
}

void UserDefaults::scheduleWrite() {
    {
        std::lock_guard lock(m_mutex);
        if (m_filePath.isEmpty() || m_writeWaiting) {
            return;
        }
        m_writeWaiting = true;
        if (!m_writer) {
            m_writer =
                std::make_unique<SerialWorker>(QStringLiteral("preferences"), QtScheduler::main());
        }
    }
    // At most one write waits, so the worker's queue never fills.
    m_writer->post([this] { writeFile(); });
}

void UserDefaults::writeFile() {
    QVariantMap values;
    {
        std::lock_guard lock(m_mutex);
        // Changes from here on need a write of their own.
        m_writeWaiting = false;
        values = m_values;
    }
    // The preferences hold the user's address and choices: the folder and the file are theirs
    // alone.
    const QString folder = QFileInfo(m_filePath).absolutePath();
    QDir().mkpath(folder);
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QJsonObject encoded;
    for (auto it = values.begin(); it != values.end(); ++it) {
        encoded.insert(it.key(), encode(it.value()));
    }
    QJsonObject root{{QStringLiteral("version"), 1}, {QStringLiteral("values"), encoded}};
    QSaveFile file(m_filePath);
    QString error;
    int systemError = 0;
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(QJsonDocument(root).toJson(QJsonDocument::Indented)) < 0 || !file.commit()) {
        systemError = errno;
        error = file.errorString();
        qWarning("Could not save preferences: %s", qPrintable(error));
    }
    // QSaveFile's errno may be a later call's: the cause is looked at on the disk as well.
    const QString problem =
        error.isEmpty()
            ? QString()
            : FileProblem::ofWrite(m_filePath,
                                   systemError == ENOSPC || systemError == EROFS ? systemError : 0,
                                   error)
                  .sentence();
    bool tell = false;
    {
        std::lock_guard lock(m_mutex);
        m_lastWriteError = error;
        tell = !problem.isEmpty() && problem != m_lastWriteProblem;
        m_lastWriteProblem = problem;
    }
    if (tell)
        emit writeFailed(problem);
}

QString UserDefaults::lastWriteProblem() const {
    std::lock_guard lock(m_mutex);
    return m_lastWriteProblem;
}

QString UserDefaults::setAsidePath() const {
    std::lock_guard lock(m_mutex);
    return m_setAside;
}

void UserDefaults::flush() {
    SerialWorker* writer = nullptr;
    {
        std::lock_guard lock(m_mutex);
        writer = m_writer.get();
    }
    if (writer) {
        writer->waitUntilIdle();
    }
}

std::optional<QVariant> UserDefaults::value(const QString& key) const {
    std::lock_guard lock(m_mutex);
    auto it = m_values.constFind(key);
    if (it == m_values.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

bool UserDefaults::contains(const QString& key) const {
    std::lock_guard lock(m_mutex);
    return m_values.contains(key);
}

QStringList UserDefaults::keys() const {
    std::lock_guard lock(m_mutex);
    return m_values.keys();
}

bool UserDefaults::readAsBoolean(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong() != 0;
    case QMetaType::Double:
        return value.toDouble() != 0.0;
    case QMetaType::QString: {
        const QString s = value.toString();
        qsizetype i = 0;
        while (i < s.size() && s.at(i).isSpace()) {
            ++i;
        }
        if (i < s.size() && (s.at(i) == u'+' || s.at(i) == u'-')) {
            ++i;
        }
        while (i < s.size() && s.at(i) == u'0') {
            ++i;
        }
        if (i >= s.size()) {
            return false;
        }
        const QChar c = s.at(i);
        return c == u'y' || c == u'Y' || c == u't' || c == u'T' || (c >= u'1' && c <= u'9');
    }
    default:
        return false;
    }
}

std::optional<bool> UserDefaults::boolValue(const QString& key) const {
    return exact<bool>(value(key), QMetaType::Bool);
}
std::optional<qint64> UserDefaults::intValue(const QString& key) const {
    return exact<qint64>(value(key), QMetaType::LongLong);
}
std::optional<double> UserDefaults::doubleValue(const QString& key) const {
    return exact<double>(value(key), QMetaType::Double);
}
std::optional<QString> UserDefaults::stringValue(const QString& key) const {
    return exact<QString>(value(key), QMetaType::QString);
}
std::optional<QByteArray> UserDefaults::dataValue(const QString& key) const {
    return exact<QByteArray>(value(key), QMetaType::QByteArray);
}
std::optional<QDateTime> UserDefaults::dateValue(const QString& key) const {
    return exact<QDateTime>(value(key), QMetaType::QDateTime);
}
std::optional<QVariantList> UserDefaults::arrayValue(const QString& key) const {
    return exact<QVariantList>(value(key), QMetaType::QVariantList);
}
std::optional<QVariantMap> UserDefaults::mapValue(const QString& key) const {
    return exact<QVariantMap>(value(key), QMetaType::QVariantMap);
}

void UserDefaults::setValue(const QString& key, const QVariant& value) {
    const auto normalised = normalise(value);
    if (!normalised.isValid()) {
        throw std::invalid_argument("UserDefaults cannot store a value of this kind");
    }
    {
        std::lock_guard lock(m_mutex);
        auto it = m_values.find(key);
        // Equal values of different kinds (1 and true) are different writes.
        if (it != m_values.end() && it->typeId() == normalised.typeId() && *it == normalised) {
            return;
        }
        m_values.insert(key, normalised);
    }
    scheduleWrite();
    Q_EMIT valueChanged(key);
}

void UserDefaults::remove(const QString& key) {
    {
        std::lock_guard lock(m_mutex);
        if (m_values.remove(key) == 0) {
            return;
        }
    }
    scheduleWrite();
    Q_EMIT valueChanged(key);
}

QString UserDefaults::lastWriteError() const {
    std::lock_guard lock(m_mutex);
    return m_lastWriteError;
}

} // namespace penwick
