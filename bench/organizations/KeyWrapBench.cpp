// The password backup of an organization key (600,000 PBKDF2 rounds and one seal) as the app
// runs it: on the encryption service's crypto worker, awaited from the main thread's event loop.
// Goals: one wrap under 0.5 s, and the event loop never goes more than 50 ms without running
// (a 5 ms timer measures the longest gap between its ticks while the wrap runs). A missed goal
// fails the benchmark.
#include "accounts/KeychainService.h"
#include "foundation/Clock.h"
#include "foundation/QtScheduler.h"
#include "organizations/EncryptionService.h"
#include "platform/crypto/RandomSource.h"
#include "platform/keychain/InMemoryKeychain.h"
#include "platform/log/SystemLog.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace penwick;
using Clock = std::chrono::steady_clock;

constexpr double kWrapGoalSeconds = 0.5;
constexpr double kStallGoalMs = 50.0;

Task<void> wrapThenQuit(EncryptionService& encryption, QEventLoop& loop) {
    co_await encryption.wrapKeyWithPassword(QByteArray(32, 'k'), QStringLiteral("correct horse"),
                                            1);
    loop.quit();
}

void BM_WrapKeyWithPasswordOffTheMainThread(benchmark::State& state) {
    SystemLog::shared().setEchoEnabled(false);
    InMemoryKeychain keychain;
    KeychainService keychainService(keychain);
    EncryptionService encryption(keychainService, QtScheduler::main(), SystemClock::instance(),
                                 SystemRandomSource::instance());
    double longestWrap = 0;
    double longestStall = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(5);
        auto lastTick = Clock::now();
        double stall = 0;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const auto now = Clock::now();
            stall =
                std::max(stall, std::chrono::duration<double, std::milli>(now - lastTick).count());
            lastTick = now;
        });
        ticker.start();
        const auto start = Clock::now();
        lastTick = start;
        spawn([&] { return wrapThenQuit(encryption, loop); });
        loop.exec();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        ticker.stop();
        state.SetIterationTime(seconds);
        longestWrap = std::max(longestWrap, seconds);
        longestStall = std::max(longestStall, stall);
    }
    state.counters["longest_wrap_s"] = longestWrap;
    state.counters["longest_loop_stall_ms"] = longestStall;
    if (longestWrap >= kWrapGoalSeconds) {
        state.SkipWithError("a wrap took 0.5 s or more");
    } else if (longestStall > kStallGoalMs) {
        state.SkipWithError("the event loop stalled for more than 50 ms during a wrap");
    }
}
BENCHMARK(BM_WrapKeyWithPasswordOffTheMainThread)
    ->UseManualTime()
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
