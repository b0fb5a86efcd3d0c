// Reading and writing a 1 MB RTF document: the size of a long template or a pasted article.
//
// Beside the codec, the same binary times two floors on the same bytes: a minimal C-style reader
// that turns the RTF into plain text, and a tokeniser that writes the tokens straight back. The
// last lines printed compare the codec with them.
#include "platform/text/MemoryTextStorage.h"
#include "platform/text/Rtf.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <string>

#include <unistd.h>

using namespace penwick;

namespace {

// A document of ordinary prose with the formatting real ones carry: mixed fonts, bold and
// italic words, colours, links, a few accented and non-Latin words, centred headings.
AttributedText makeDocument(qsizetype targetRtfBytes) {
    const TextFont body{QStringLiteral("Helvetica"), 13};
    ParagraphStyle heading;
    heading.alignment = ParagraphStyle::Center;
    heading.paragraphSpacing = 14;
    const QStringList words =
        QString::fromUtf8("the quick brown fox jumps over lazy dog café naïve Привет "
                          "漢字 writing assistant template rich text paragraph")
            .split(u' ');
    AttributedText text;
    int paragraph = 0;
    while (RtfWriter::write(text).size() < targetRtfBytes) {
        AttributedText block;
        for (int chunk = 0; chunk < 200; ++chunk, ++paragraph) {
            if (paragraph % 10 == 0) {
                block.append(QStringLiteral("Section %1\n").arg(paragraph),
                             {{TextKey::Font, QVariant::fromValue(TextFont{"Helvetica", 22, 700})},
                              {TextKey::ParagraphStyle, QVariant::fromValue(heading)}});
            }
            for (int w = 0; w < 60; ++w) {
                TextAttributes attributes{{TextKey::Font, QVariant::fromValue(body)}};
                const int kind = (paragraph * 7 + w) % 23;
                if (kind == 1) {
                    attributes[TextKey::Font] = QVariant::fromValue(body.withBold(true));
                } else if (kind == 2) {
                    attributes[TextKey::Font] = QVariant::fromValue(body.withItalic(true));
                } else if (kind == 3) {
                    attributes[TextKey::ForegroundColor] = QColor(200, 30, 30);
                } else if (kind == 4) {
                    attributes[TextKey::Link] =
                        QUrl(QStringLiteral("https://example.com/%1").arg(w));
                    attributes[TextKey::UnderlineStyle] = 1;
                }
                block.append(words[(paragraph + w) % words.size()] + u' ', attributes);
            }
            block.append(QStringLiteral("\n"), {{TextKey::Font, QVariant::fromValue(body)}});
        }
        text.append(block);
    }
    return text;
}

const AttributedText& document() {
    static const AttributedText text = makeDocument(1024 * 1024);
    return text;
}

const QByteArray& documentRtf() {
    static const QByteArray rtf = RtfWriter::write(document());
    return rtf;
}

// ---- The floors ----------------------------------------------------------------------------

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool named(const char* name, size_t length, const char* word) {
    return std::strlen(word) == length && std::memcmp(name, word, length) == 0;
}

// 0x80–0x9F of Windows-1252; the rest is Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

char16_t fromCp1252(unsigned char b) {
    return b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char16_t(b);
}

// RTF to plain text the way a small C program does it: a stack of groups that are skipped or
// not, \'hh through Windows-1252, \uN with its fallback skipped, \par, \line and \tab; every
// other control word ignored, \* destinations and the tables skipped.
QString plainTextBaseline(const QByteArray& rtf) {
    struct Level {
        bool skip = false;
        int uc = 1;
    };
    constexpr int MaxDepth = 128;
    Level stack[MaxDepth];
    int depth = 0;
    Level current;
    int fallback = 0; // characters of a \u's fallback still to skip
    QString text(rtf.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    char16_t* const begin = out;
    const char* p = rtf.constData();
    const char* const end = p + rtf.size();
    const auto put = [&](char16_t c) {
        if (fallback > 0) {
            --fallback;
        } else if (!current.skip) {
            *out++ = c;
        }
    };
    while (p < end) {
        const char c = *p++;
        if (c == '{') {
            if (depth == MaxDepth) {
                return {};
            }
            stack[depth++] = current;
            fallback = 0;
        } else if (c == '}') {
            if (depth > 0) {
                current = stack[--depth];
            }
            fallback = 0;
        } else if (c == '\r' || c == '\n') {
        } else if (c != '\\') {
            put(fromCp1252(static_cast<unsigned char>(c)));
        } else if (p < end && *p == '\'') {
            if (end - p >= 3 && hexDigit(p[1]) >= 0 && hexDigit(p[2]) >= 0) {
                put(fromCp1252(static_cast<unsigned char>(hexDigit(p[1]) * 16 + hexDigit(p[2]))));
                p += 3;
            } else {
                ++p;
            }
        } else if (p < end && !isLetter(*p)) {
            const char symbol = *p++;
            if (symbol == '*') {
                current.skip = true;
            } else if (symbol == '\\' || symbol == '{' || symbol == '}') {
                put(char16_t(symbol));
            } else if (symbol == '~') {
                put(0xA0);
            }
        } else {
            const char* name = p;
            while (p < end && isLetter(*p)) {
                ++p;
            }
            const size_t length = size_t(p - name);
            bool negative = false;
            if (p < end && *p == '-') {
                negative = true;
                ++p;
            }
            long parameter = 0;
            while (p < end && *p >= '0' && *p <= '9') {
                parameter = std::min(parameter * 10 + (*p++ - '0'), 1L << 30);
            }
            parameter = negative ? -parameter : parameter;
            if (p < end && *p == ' ') {
                ++p;
            }
            if (named(name, length, "u")) {
                fallback = 0;
                put(char16_t(parameter));
                fallback = current.uc;
            } else if (fallback > 0) {
                --fallback;
            } else if (named(name, length, "par")) {
                put(u'\n');
            } else if (named(name, length, "tab")) {
                put(u'\t');
            } else if (named(name, length, "line")) {
                put(0x2028);
            } else if (named(name, length, "uc")) {
                current.uc = int(std::clamp(parameter, 0L, 16L));
            } else if (named(name, length, "fonttbl") || named(name, length, "colortbl") ||
                       named(name, length, "stylesheet") || named(name, length, "info") ||
                       named(name, length, "pict")) {
                current.skip = true;
            }
        }
    }
    text.truncate(out - begin);
    return text;
}

// Tokenises RTF (groups, control words with their parameters, control symbols, \'hh, runs of
// text) and writes each token back: the floor for producing RTF bytes.
QByteArray tokenEchoBaseline(const QByteArray& rtf) {
    QByteArray out;
    out.resize(rtf.size() + 64);
    char* o = out.data();
    char* limit = o + out.size();
    const auto reserve = [&](qsizetype bytes) {
        if (limit - o < bytes) {
            const qsizetype used = o - out.data();
            out.resize(std::max(out.size() * 2, used + bytes));
            o = out.data() + used;
            limit = out.data() + out.size();
        }
    };
    const char* p = rtf.constData();
    const char* const end = p + rtf.size();
    while (p < end) {
        if (*p == '{' || *p == '}') {
            reserve(1);
            *o++ = *p++;
            continue;
        }
        if (*p != '\\') {
            const char* start = p;
            while (p < end && *p != '\\' && *p != '{' && *p != '}') {
                ++p;
            }
            reserve(p - start);
            std::memcpy(o, start, size_t(p - start));
            o += p - start;
            continue;
        }
        ++p;
        if (p < end && *p == '\'' && end - p >= 3 && hexDigit(p[1]) >= 0 && hexDigit(p[2]) >= 0) {
            const int byte = hexDigit(p[1]) * 16 + hexDigit(p[2]);
            p += 3;
            static const char hex[] = "0123456789abcdef";
            reserve(4);
            *o++ = '\\';
            *o++ = '\'';
            *o++ = hex[byte >> 4];
            *o++ = hex[byte & 0xF];
            continue;
        }
        if (p < end && !isLetter(*p)) {
            reserve(2);
            *o++ = '\\';
            *o++ = *p++;
            continue;
        }
        const char* name = p;
        while (p < end && isLetter(*p)) {
            ++p;
        }
        const size_t length = size_t(p - name);
        bool hasParameter = false;
        bool negative = false;
        if (p < end && *p == '-') {
            negative = true;
            ++p;
        }
        long parameter = 0;
        while (p < end && *p >= '0' && *p <= '9') {
            parameter = std::min(parameter * 10 + (*p++ - '0'), 1L << 30);
            hasParameter = true;
        }
        const bool delimiter = p < end && *p == ' ';
        p += delimiter ? 1 : 0;
        reserve(qsizetype(length) + 16);
        *o++ = '\\';
        std::memcpy(o, name, length);
        o += length;
        if (hasParameter) {
            if (negative) {
                *o++ = '-';
            }
            char digits[12];
            int count = 0;
            do {
                digits[count++] = char('0' + parameter % 10);
                parameter /= 10;
            } while (parameter > 0);
            while (count > 0) {
                *o++ = digits[--count];
            }
        }
        if (delimiter) {
            *o++ = ' ';
        }
    }
    out.truncate(o - out.data());
    return out;
}

// ---- The codec ---------------------------------------------------------------------------

// The codec and its floors each run this many times and keep their fastest: on a machine busy
// with other work one run of either can be slowed, and the comparison would show that.
constexpr int kComparedRepetitions = 5;

void BM_RtfRead(benchmark::State& state) {
    const QByteArray& rtf = documentRtf();
    for (auto _ : state) {
        auto text = RtfReader::read(rtf);
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(state.iterations() * rtf.size());
    state.counters["rtf_bytes"] = double(rtf.size());
}
BENCHMARK(BM_RtfRead)->Unit(benchmark::kMillisecond)->Repetitions(kComparedRepetitions);

void BM_RtfReadPlainTextBaseline(benchmark::State& state) {
    const QByteArray& rtf = documentRtf();
    for (auto _ : state) {
        QString text = plainTextBaseline(rtf);
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(state.iterations() * rtf.size());
}
BENCHMARK(BM_RtfReadPlainTextBaseline)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kComparedRepetitions);

void BM_RtfWrite(benchmark::State& state) {
    const AttributedText& text = document();
    qsizetype size = 0;
    for (auto _ : state) {
        QByteArray rtf = RtfWriter::write(text);
        size = rtf.size();
        benchmark::DoNotOptimize(rtf);
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["rtf_bytes"] = double(size);
    state.counters["runs"] = double(text.runCount());
}
BENCHMARK(BM_RtfWrite)->Unit(benchmark::kMillisecond)->Repetitions(kComparedRepetitions);

void BM_RtfWriteTokenEchoBaseline(benchmark::State& state) {
    const QByteArray& rtf = documentRtf();
    for (auto _ : state) {
        QByteArray echoed = tokenEchoBaseline(rtf);
        benchmark::DoNotOptimize(echoed);
    }
    state.SetBytesProcessed(state.iterations() * rtf.size());
}
BENCHMARK(BM_RtfWriteTokenEchoBaseline)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kComparedRepetitions);

// Text where every character has a colour of its own, as "gradient text" pastes have.
void BM_RtfWriteManyColours(benchmark::State& state) {
    AttributedText text;
    for (int i = 0; i < 20000; ++i) {
        const QColor colour = QColor::fromRgb(QRgb(0xFF000000u | uint(i * 97)));
        text.append(QStringLiteral("x"), {{TextKey::ForegroundColor, colour}});
    }
    for (auto _ : state) {
        QByteArray rtf = RtfWriter::write(text);
        benchmark::DoNotOptimize(rtf);
    }
}
BENCHMARK(BM_RtfWriteManyColours)->Unit(benchmark::kMillisecond);

// Loading a document into the editor's text: every paragraph's style is settled once.
void BM_MemoryStorageLoad(benchmark::State& state) {
    AttributedText text = document();
    text.removeAttribute(TextKey::ParagraphStyle, text.fullRange()); // pasted text has none
    for (auto _ : state) {
        MemoryTextStorage storage(text);
        benchmark::DoNotOptimize(storage.length());
    }
    state.counters["runs"] = double(text.runCount());
}
BENCHMARK(BM_MemoryStorageLoad)->Unit(benchmark::kMillisecond);

// Converters build their result piece by piece.
void BM_AppendPieces(benchmark::State& state) {
    const AttributedText bold(
        QStringLiteral("word "),
        {{TextKey::Font, QVariant::fromValue(TextFont{"Helvetica", 13, TextFont::Bold})}});
    const AttributedText plain(QStringLiteral("word "));
    for (auto _ : state) {
        AttributedText text;
        for (int i = 0; i < 20000; ++i) {
            text.append(i % 2 ? bold : plain);
        }
        benchmark::DoNotOptimize(text.length());
    }
}
BENCHMARK(BM_AppendPieces)->Unit(benchmark::kMillisecond);

// ---- The comparison ----------------------------------------------------------------------

// The floors must do the work they stand for: the plain text is the text the codec reads, and
// the echo is the document byte for byte.
bool baselinesAreHonest() {
    const QByteArray& rtf = documentRtf();
    const auto read = RtfReader::read(rtf);
    if (!read || plainTextBaseline(rtf) != read->string()) {
        std::fprintf(stderr, "The plain-text reader does not read the codec's text.\n");
        return false;
    }
    if (tokenEchoBaseline(rtf) != rtf) {
        std::fprintf(stderr, "The token re-emitter does not give the document back.\n");
        return false;
    }
    return true;
}

// Shows the runs as usual and keeps the fastest CPU time per iteration of each benchmark, over
// its repetitions.
class ComparingReporter : public benchmark::ConsoleReporter {
public:
    ComparingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) {
                continue;
            }
            const double seconds = run.cpu_accumulated_time / double(run.iterations);
            auto [it, inserted] = m_seconds.try_emplace(run.run_name.function_name, seconds);
            if (!inserted) {
                it->second = std::min(it->second, seconds);
            }
        }
    }

    // "<what>: N MB/s, R× <floor> (M MB/s)", with MB = 10^6 bytes.
    void compare(const char* what, const std::string& ours, const char* floorName,
                 const std::string& floor, double bytes) const {
        const auto a = m_seconds.find(ours);
        const auto b = m_seconds.find(floor);
        if (a == m_seconds.end() || b == m_seconds.end()) {
            return;
        }
        std::printf("%s: %.1f MB/s, %.2fx the time of %s (%.1f MB/s)\n", what,
                    bytes / a->second / 1e6, a->second / b->second, floorName,
                    bytes / b->second / 1e6);
    }

private:
    std::map<std::string, double> m_seconds;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    if (!baselinesAreHonest()) {
        return 1;
    }
    ComparingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double bytes = double(documentRtf().size());
    std::printf("\n");
    reporter.compare("RTF read", "BM_RtfRead", "a plain-text reader", "BM_RtfReadPlainTextBaseline",
                     bytes);
    reporter.compare("RTF write", "BM_RtfWrite", "a token re-emitter",
                     "BM_RtfWriteTokenEchoBaseline", bytes);
    std::fflush(stdout);
    benchmark::Shutdown();
    return 0;
}
