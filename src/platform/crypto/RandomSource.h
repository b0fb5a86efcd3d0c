#pragma once

#include <QtGlobal>

namespace penwick {

// Where keys, salts and nonces come from. The app uses the system's cryptographically secure
// generator; tests give fixed bytes or a failing source to reach the error paths.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    // Fills `size` bytes at `out`. Returns 0, or the source's non-zero status when it could not,
    // in which case the bytes at `out` mean nothing.
    virtual int fill(unsigned char* out, qsizetype size) = 0;
};

// OpenSSL's generator (RAND_bytes), seeded by the kernel. Safe from any thread.
class SystemRandomSource final : public RandomSource {
public:
    int fill(unsigned char* out, qsizetype size) override;
    static SystemRandomSource& instance();
};

} // namespace penwick
