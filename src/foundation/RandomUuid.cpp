#include "foundation/RandomUuid.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <mutex>

#include <pthread.h>
#include <sys/random.h>

namespace penwick {

namespace {

// Moves on in every forked child, so bytes read before the fork are dropped there.
std::atomic<unsigned> g_forkGeneration{0};

void registerForkHandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        pthread_atfork(nullptr, nullptr,
                       [] { g_forkGeneration.fetch_add(1, std::memory_order_relaxed); });
    });
}

struct RandomBatch {
    static constexpr std::size_t kSize = 4096;
    unsigned char bytes[kSize];
    std::size_t used = kSize;
    unsigned generation = 0;

    bool refill() {
        std::size_t filled = 0;
        while (filled < kSize) {
            const ssize_t got = getrandom(bytes + filled, kSize - filled, 0);
            if (got < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return false;
            }
            filled += std::size_t(got);
        }
        used = 0;
        return true;
    }
};

} // namespace

QUuid randomUuid() {
    registerForkHandler();
    thread_local RandomBatch batch;
    const unsigned generation = g_forkGeneration.load(std::memory_order_relaxed);
    if (batch.generation != generation) {
        batch.generation = generation;
        batch.used = RandomBatch::kSize;
    }
    if (batch.used + 16 > RandomBatch::kSize && !batch.refill()) {
        return QUuid::createUuid();
    }
    unsigned char* b = batch.bytes + batch.used;
    batch.used += 16;
    b[6] = (b[6] & 0x0f) | 0x40; // version 4
    b[8] = (b[8] & 0x3f) | 0x80; // RFC 4122 variant
    return QUuid::fromRfc4122(QByteArrayView(b, 16));
}

} // namespace penwick
