// The comparison of secrets must take the same time wherever two byte strings first differ.
#include "platform/crypto/Crypto.h"
#include "settings/EmojiShortcodes.h"

#include <benchmark/benchmark.h>

namespace {

void BM_ConstantTimeEquals(benchmark::State& state) {
    const qsizetype size = 4096;
    const QByteArray a(size, 'a');
    QByteArray b = a;
    const auto differAt = static_cast<qsizetype>(state.range(0));
    if (differAt < size) {
        b[differAt] = 'b';
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(penwick::crypto::constantTimeEquals(a, b));
    }
}
// First byte, middle, last byte, and equal: the times should match.
BENCHMARK(BM_ConstantTimeEquals)->Arg(0)->Arg(2048)->Arg(4095)->Arg(4096);

void BM_ReplacingEmojiShortcodes(benchmark::State& state) {
    QString text;
    for (int i = 0; i < 200; ++i) {
        text += QStringLiteral("Thanks :+1: see you at 12:30 :smile: ");
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(penwick::replacingEmojiShortcodes(text));
    }
}
BENCHMARK(BM_ReplacingEmojiShortcodes);

} // namespace

BENCHMARK_MAIN();
