#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace penwick {

// Overwrites a buffer's characters before it is released. Works on the object's own storage, so
// it reaches the secret only when this object holds the last reference to it.
void wipe(QString& text);
void wipe(QByteArray& data);

class WipeOnExit {
public:
    explicit WipeOnExit(QString& text) : m_text(&text) {}
    explicit WipeOnExit(QByteArray& data) : m_data(&data) {}
    ~WipeOnExit();
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    QString* m_text = nullptr;
    QByteArray* m_data = nullptr;
};

// A secret held in memory only, never in observable state, and wiped when replaced or cleared.
class SecretText {
public:
    SecretText() = default;
    ~SecretText() { clear(); }
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;

    void set(const QString& value);
    void clear();
    bool has() const { return m_value.has_value(); }
    // A copy for the one operation that needs it; the caller wipes it after use.
    std::optional<QString> reveal() const { return m_value; }

private:
    std::optional<QString> m_value;
};

} // namespace penwick
