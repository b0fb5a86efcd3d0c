#include "accounts/SecretText.h"

#include "platform/crypto/OpenSslApi.h"

namespace penwick {

void wipe(QString& text) {
    if (!text.isEmpty() && !text.isDetached()) {
        // Shared with another holder: wiping would only wipe a fresh copy. Drop our reference.
        text = QString();
        return;
    }
    if (!text.isEmpty()) {
        openSsl().OPENSSL_cleanse(text.data(), size_t(text.size()) * sizeof(QChar));
    }
    text = QString();
}

void wipe(QByteArray& data) {
    if (!data.isEmpty() && !data.isDetached()) {
        data = QByteArray();
        return;
    }
    if (!data.isEmpty()) {
        openSsl().OPENSSL_cleanse(data.data(), size_t(data.size()));
    }
    data = QByteArray();
}

WipeOnExit::~WipeOnExit() {
    if (m_text) {
        wipe(*m_text);
    }
    if (m_data) {
        wipe(*m_data);
    }
}

void SecretText::set(const QString& value) {
    clear();
    // A private copy, so the wipe reaches our own buffer.
    m_value = QString(value.constData(), value.size());
}

void SecretText::clear() {
    if (m_value) {
        wipe(*m_value);
        m_value.reset();
    }
}

} // namespace penwick
