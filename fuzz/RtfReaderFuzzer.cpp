// Feeds arbitrary bytes to the rich text readers. Beyond not crashing, what they read must be
// valid UTF-16 (a lone surrogate would survive the round trip below unseen), and anything the
// RTF reader accepts must survive the writer: reading the written form gives the same
// characters back.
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

bool isValidUtf16(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
        } else if (text[i].isSurrogate()) {
            return false;
        }
    }
    return true;
}

void fail(const char* why) {
    std::fprintf(stderr, "%s\n", why);
    std::abort();
}

// The characters and the strings among the attributes: font names and links.
void checkValid(const penwick::AttributedText& text) {
    if (!isValidUtf16(text.string())) {
        fail("the read text holds a lone surrogate");
    }
    for (const auto& run : text.runs()) {
        const auto font = penwick::TextAttr::font(run.attributes);
        if ((font && !isValidUtf16(font->family)) ||
            !isValidUtf16(penwick::TextAttr::linkString(run.attributes))) {
            fail("a font name or link holds a lone surrogate");
        }
    }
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
    if (const auto package = penwick::RichTextPackage::readAny(input)) {
        checkValid(*package);
    }
    const auto text = penwick::RtfReader::read(input, fuzzOptions());
    if (!text) {
        return 0;
    }
    checkValid(*text);
    const auto again = penwick::RtfReader::read(penwick::RtfWriter::write(*text));
    if (!again || again->string() != text->string()) {
        fail("written RTF did not read back the same text");
    }
    return 0;
}
