// Feeds arbitrary bytes to the rich text readers. Beyond not crashing, anything the reader
// accepts must survive the writer: reading the written form gives the same characters back,
// with every paragraph end written as "\n".
#include "platform/text/RichTextPackage.h"
#include "platform/text/Rtf.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
// Small caps keep each run fast; the caps themselves are tested in the unit tests.
penwick::RtfReadOptions fuzzOptions() {
    penwick::RtfReadOptions options;
    options.limits.maxInputBytes = 1 << 20;
    options.limits.maxImageBytes = 1 << 16;
    return options;
}

QString withUnixParagraphEnds(QString text) {
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(u'\r', u'\n')
        .replace(QChar::ParagraphSeparator, u'\n');
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Image headers are read through Qt's image plugins, which want an application object.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto text = penwick::RtfReader::read(input, fuzzOptions());
    penwick::RichTextPackage::readAny(input);
    if (!text) {
        return 0;
    }
    const auto again = penwick::RtfReader::read(penwick::RtfWriter::write(*text));
    if (!again || again->string() != withUnixParagraphEnds(text->string())) {
        std::fprintf(stderr, "written RTF did not read back the same text\n");
        std::abort();
    }
    return 0;
}
