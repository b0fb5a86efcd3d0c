#pragma once

#include "support/LogCapture.h"
#include "support/TaskTestUtil.h"

#include <gtest/gtest.h>

namespace penwick::test {

// Runs a task that needs no event loop to the end; rethrows its failure.
template <typename T> T run(Task<T> task) {
    auto outcome = start(std::move(task));
    if (!outcome->finished) {
        ADD_FAILURE() << "the task did not finish";
        throw std::runtime_error("unfinished task");
    }
    if (outcome->error) {
        std::rethrow_exception(outcome->error);
    }
    if constexpr (!std::is_void_v<T>) {
        return *outcome->value;
    }
}

} // namespace penwick::test
