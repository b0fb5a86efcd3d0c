#include "platform/crypto/SecureBytes.h"

#include "platform/crypto/OpenSslApi.h"

#include <cstring>
#include <utility>

namespace penwick {

SecureBytes::SecureBytes(qsizetype size) {
    if (size > 0) {
        m_data = std::make_unique<unsigned char[]>(std::size_t(size)); // value-initialised: zeros
        m_size = size;
    }
}

SecureBytes SecureBytes::copyOf(QByteArrayView bytes) {
    SecureBytes out(bytes.size());
    if (!bytes.isEmpty()) {
        std::memcpy(out.data(), bytes.data(), std::size_t(bytes.size()));
    }
    return out;
}

SecureBytes::~SecureBytes() {
    clear();
}

SecureBytes::SecureBytes(SecureBytes&& other) noexcept
    : m_data(std::move(other.m_data)), m_size(std::exchange(other.m_size, 0)) {}

SecureBytes& SecureBytes::operator=(SecureBytes&& other) noexcept {
    if (this != &other) {
        clear();
        m_data = std::move(other.m_data);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

QByteArray SecureBytes::toByteArray() const {
    return QByteArray(reinterpret_cast<const char*>(m_data.get()), m_size);
}

void SecureBytes::clear() {
    if (m_data) {
        openSsl().OPENSSL_cleanse(m_data.get(), std::size_t(m_size));
        m_data.reset();
    }
    m_size = 0;
}

bool operator==(const SecureBytes& a, const SecureBytes& b) {
    if (a.m_size != b.m_size) {
        return false;
    }
    return a.m_size == 0 || openSsl().CRYPTO_memcmp(a.data(), b.data(), std::size_t(a.m_size)) == 0;
}

} // namespace penwick
