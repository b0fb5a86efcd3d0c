#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

namespace penwick {

// A buffer for key material, derived keys, salts and passwords on their way into a derivation.
// It has one owner (it can be moved, never copied) and overwrites its bytes with zeros when it is
// cleared, replaced or destroyed, so a secret does not linger in freed memory. QByteArray cannot
// promise that: an implicitly shared copy keeps the bytes alive wherever it went.
class SecureBytes {
public:
    SecureBytes() = default;
    // `size` zero bytes.
    explicit SecureBytes(qsizetype size);
    static SecureBytes copyOf(QByteArrayView bytes);
    ~SecureBytes();

    SecureBytes(SecureBytes&& other) noexcept;
    SecureBytes& operator=(SecureBytes&& other) noexcept;
    SecureBytes(const SecureBytes&) = delete;
    SecureBytes& operator=(const SecureBytes&) = delete;

    unsigned char* data() { return m_data.get(); }
    const unsigned char* data() const { return m_data.get(); }
    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    QByteArrayView view() const { return QByteArrayView(m_data.get(), m_size); }

    // A plain copy for an interface that takes QByteArray (the keychain, a document field). The
    // copy is the caller's to wipe.
    QByteArray toByteArray() const;

    // Zeroes and releases the bytes.
    void clear();

    // Compares in time that depends on the sizes only.
    friend bool operator==(const SecureBytes& a, const SecureBytes& b);

private:
    std::unique_ptr<unsigned char[]> m_data;
    qsizetype m_size = 0;
};

} // namespace penwick
