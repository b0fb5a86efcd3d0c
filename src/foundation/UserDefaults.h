#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <mutex>
#include <optional>

namespace penwick {

class SerialWorker;

// A typed key–value store for preferences. Values keep the kind they were stored with: bool,
// integer (qint64), double, string, data (QByteArray), date (QDateTime), arrays (QVariantList) and
// maps (QVariantMap) of those. Readers decide how to coerce a value of another kind, so a string
// stored under a Boolean key reads back as that string.
//
// A file-backed instance takes every change in memory at once and writes the file on a worker of
// its own, with an atomic replace, so a crash mid-write leaves the previous file whole and the
// caller never waits for the disk. Changes made while a write is pending go out together in the
// next one. Thread-safe; valueChanged is emitted on the changing thread.
class UserDefaults : public QObject {
    Q_OBJECT
public:
    // An instance that keeps values in memory only (tests, or when the file cannot be used).
    UserDefaults();
    // An instance persisted at `filePath`; loads it when present.
    explicit UserDefaults(QString filePath);
    ~UserDefaults() override;

    // The process-wide instance at $XDG_CONFIG_HOME/Penwick/preferences.json.
    static UserDefaults& standard();
    static QString standardFilePath();

    // std::nullopt when the key is absent.
    std::optional<QVariant> value(const QString& key) const;
    bool contains(const QString& key) const;
    QStringList keys() const;

    // The stored value when it is exactly of kind T, else std::nullopt.
    std::optional<bool> boolValue(const QString& key) const;
    std::optional<qint64> intValue(const QString& key) const;
    std::optional<double> doubleValue(const QString& key) const;
    std::optional<QString> stringValue(const QString& key) const;
    std::optional<QByteArray> dataValue(const QString& key) const;
    std::optional<QDateTime> dateValue(const QString& key) const;
    std::optional<QVariantList> arrayValue(const QString& key) const;
    std::optional<QVariantMap> mapValue(const QString& key) const;

    // How a Boolean preference reads any stored value: numbers are true unless zero, strings are
    // true when they start (after blanks, a sign and zeros) with y, t or a digit 1-9, anything
    // else is false.
    static bool readAsBoolean(const QVariant& value);

    // Stores `value` (normalised to the kinds above). An equal write changes nothing and notifies
    // nobody. Throws std::invalid_argument for a kind the store cannot keep.
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);

    // Blocks until every change made so far has been written (or has failed to be).
    void flush();
    // Why the last finished write did not reach the disk; empty when it did.
    QString lastWriteError() const;
    // The user's words for it (the cause and what to do); empty when the last write landed.
    QString lastWriteProblem() const;
    // Where the file found unreadable at the start was set aside (the settings then are the
    // standard ones); empty when it was read, or there was none.
    QString setAsidePath() const;
    const QString& filePath() const { return m_filePath; }

    // Normalises a value to a storable kind; an invalid QVariant when it has none.
    static QVariant normalise(const QVariant& value);

Q_SIGNALS:
    void valueChanged(const QString& key);
    // A write did not reach the disk, for another cause than the one before (on the writer's
    // thread): `problem` in the user's words.
    void writeFailed(const QString& problem);

private:
    void load();
    // Hands a write of the present values to the worker unless one is waiting already.
    void scheduleWrite();
    void writeFile();

    mutable std::mutex m_mutex;
    QString m_filePath;
    QVariantMap m_values;
    QString m_lastWriteError;
    QString m_lastWriteProblem;
    QString m_setAside;
    bool m_writeWaiting = false;
    // Made with the first write; destroyed first, so a waiting write still lands.
    std::unique_ptr<SerialWorker> m_writer;
};

} // namespace penwick
