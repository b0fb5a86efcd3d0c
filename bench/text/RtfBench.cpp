// Reading and writing a 1 MB RTF document: the size of a long template or a pasted article.
#include "platform/text/MemoryTextStorage.h"
#include "platform/text/Rtf.h"

#include <benchmark/benchmark.h>

using namespace penwick;

namespace {

// A document of ordinary prose with the formatting real ones carry: mixed fonts, bold and
// italic words, colours, links, a few accented and non-Latin words, centred headings.
AttributedText makeDocument(qsizetype targetRtfBytes) {
    const TextFont body{QStringLiteral("Helvetica"), 13};
    ParagraphStyle heading;
    heading.alignment = ParagraphStyle::Center;
    heading.paragraphSpacing = 14;
    const QStringList words = QString::fromUtf8(
                                  "the quick brown fox jumps over lazy dog café naïve Привет "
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
                    attributes[TextKey::Link] = QUrl(QStringLiteral("https://example.com/%1").arg(w));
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

void BM_RtfRead(benchmark::State& state) {
    const QByteArray rtf = RtfWriter::write(document());
    for (auto _ : state) {
        auto text = RtfReader::read(rtf);
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(state.iterations() * rtf.size());
    state.counters["rtf_bytes"] = double(rtf.size());
}
BENCHMARK(BM_RtfRead)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_RtfWrite)->Unit(benchmark::kMillisecond);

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
    const AttributedText bold(QStringLiteral("word "),
                              {{TextKey::Font, QVariant::fromValue(TextFont{"Helvetica", 13,
                                                                            TextFont::Bold})}});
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

} // namespace

BENCHMARK_MAIN();
