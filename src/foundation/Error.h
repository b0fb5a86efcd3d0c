#pragma once

#include <QString>
#include <exception>
#include <string>

namespace penwick {

// The base of every service's error type. `domain` and `code` identify the failure for logs and
// crash reports; `message` is the sentence the user may read.
class Error : public std::exception {
public:
    Error(QString domain, int code, QString message);
    ~Error() override;

    const QString& domain() const { return m_domain; }
    int code() const { return m_code; }
    const QString& message() const { return m_message; }

    // The user-facing sentence. Subclasses may compose it on demand.
    virtual QString userMessage() const { return m_message; }

    const char* what() const noexcept override;

private:
    QString m_domain;
    int m_code = 0;
    QString m_message;
    mutable std::string m_what;
};

// Thrown by awaitables when their cancellation token fires. A cancel is not a failure: flows that
// the user can cancel catch it and end as cancelled.
class CancelledError : public Error {
public:
    CancelledError();
};

} // namespace penwick
