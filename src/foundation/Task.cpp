#include "foundation/Task.h"

#include "foundation/Error.h"

#include <QDebug>
#include <mutex>

namespace penwick {

namespace {
std::mutex g_handlerMutex;
UnhandledTaskErrorHandler& handler() {
    static UnhandledTaskErrorHandler instance;
    return instance;
}
} // namespace

void setUnhandledTaskErrorHandler(UnhandledTaskErrorHandler newHandler) {
    std::lock_guard lock(g_handlerMutex);
    handler() = std::move(newHandler);
}

void reportUnhandledTaskError(std::exception_ptr error) {
    QString description;
    try {
        std::rethrow_exception(error);
    } catch (const CancelledError&) {
        return; // A cancelled task that nobody waits for has nothing to report.
    } catch (const Error& e) {
        description = e.domain() + QLatin1Char('#') + QString::number(e.code()) +
                      QStringLiteral(": ") + e.userMessage();
    } catch (const std::exception& e) {
        description = QString::fromUtf8(e.what());
    } catch (...) {
        description = QStringLiteral("unknown error");
    }
    UnhandledTaskErrorHandler current;
    {
        std::lock_guard lock(g_handlerMutex);
        current = handler();
    }
    if (current) {
        current(description);
    } else {
        qWarning().noquote() << "Unhandled task failure:" << description;
    }
}

} // namespace penwick
