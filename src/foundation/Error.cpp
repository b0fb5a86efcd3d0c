#include "foundation/Error.h"

namespace penwick {

Error::Error(QString domain, int code, QString message)
    : m_domain(std::move(domain)), m_code(code), m_message(std::move(message)) {}

Error::~Error() = default;

const char* Error::what() const noexcept {
    if (m_what.empty()) {
        m_what = userMessage().toStdString();
        if (m_what.empty()) {
            m_what = (m_domain + QLatin1Char(' ') + QString::number(m_code)).toStdString();
        }
    }
    return m_what.c_str();
}

CancelledError::CancelledError()
    : Error(QStringLiteral("penwick.cancelled"), 1,
            QStringLiteral("The operation was cancelled.")) {}

} // namespace penwick
