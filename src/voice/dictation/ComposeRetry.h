#pragma once

#include "ai/AIError.h"
#include "foundation/CancellationToken.h"
#include "foundation/Error.h"
#include "foundation/Scheduler.h"
#include "foundation/Task.h"
#include "foundation/WithTimeout.h"

#include <array>
#include <exception>

namespace penwick {

// Every compose of quick dictation: each attempt races a 30-second timer, and failed attempts are
// tried again after 1, 2 and 4 seconds (four attempts at most, the waits inside a 30-second
// budget). A cancellation, or an AI refusal that another attempt cannot change (feature
// disabled, consent required, empty input, no selection, cancelled), ends it at once. The error
// that ends it is the last attempt's.
struct ComposeRetry {
    static constexpr double kAttemptSeconds = 30;
    static constexpr std::array<double, 3> kDelays = {1, 2, 4};
    static constexpr double kWaitBudget = 30;

    static bool isFinal(const std::exception_ptr& error) {
        try {
            std::rethrow_exception(error);
        } catch (const CancelledError&) {
            return true;
        } catch (const AIError& e) {
            switch (e.kind()) {
            case AIError::Kind::featureDisabled:
            case AIError::Kind::consentRequired:
            case AIError::Kind::emptyInput:
            case AIError::Kind::noSelection:
            case AIError::Kind::cancelled:
                return true;
            default:
                return false;
            }
        } catch (...) {
            return false;
        }
    }
};

// One attempt against a timer of `limitSeconds`: its value, its own error, or TimeoutError.
template <typename F>
auto raceAgainstTimeout(Scheduler& scheduler, double limitSeconds, F operation,
                        CancellationToken token = {}) {
    return withTimeout(scheduler, limitSeconds, std::move(operation), std::move(token));
}

// `operation` is a callable returning a Task of the result; it is run once per attempt.
template <typename F>
Task<detail::OperationResult<F>> composeWithRetry(Scheduler& scheduler, F operation,
                                                  CancellationToken token = {}) {
    using T = detail::OperationResult<F>;
    std::size_t attempt = 0;
    double waited = 0;
    for (;;) {
        token.throwIfCancelled();
        std::exception_ptr failure;
        try {
            T value = co_await raceAgainstTimeout(scheduler, ComposeRetry::kAttemptSeconds,
                                                  operation, token);
            co_return value;
        } catch (...) {
            failure = std::current_exception();
        }
        if (token.isCancelled())
            throw CancelledError();
        if (ComposeRetry::isFinal(failure) || attempt >= ComposeRetry::kDelays.size())
            std::rethrow_exception(failure);
        const double wait = ComposeRetry::kDelays[attempt];
        if (waited + wait > ComposeRetry::kWaitBudget)
            std::rethrow_exception(failure);
        co_await scheduler.sleep(seconds(wait), token);
        waited += wait;
        ++attempt;
    }
}

} // namespace penwick
