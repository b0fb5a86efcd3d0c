#pragma once

#include "platform/crypto/RandomSource.h"

#include <QByteArray>

#include <cstring>

namespace penwick::test {

// Random bytes under the test's control: a counter pattern by default, so two draws differ, or a
// planted failure status for the next draws.
class FakeRandomSource final : public RandomSource {
public:
    int fill(unsigned char* out, qsizetype size) override {
        ++draws;
        if (failuresLeft > 0) {
            --failuresLeft;
            return failureStatus;
        }
        for (qsizetype i = 0; i < size; ++i) {
            out[i] = static_cast<unsigned char>(m_next++);
        }
        return 0;
    }

    // The next `count` draws fail with `status`.
    void failNext(int status, int count = 1) {
        failureStatus = status;
        failuresLeft = count;
    }

    int draws = 0;
    int failureStatus = 0;
    int failuresLeft = 0;

private:
    unsigned m_next = 1;
};

} // namespace penwick::test
