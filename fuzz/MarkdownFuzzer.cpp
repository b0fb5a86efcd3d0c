// Feeds arbitrary text to the Markdown interpreter, then writes what it read back as Markdown and
// reads that again, and lets the rich text interpreter walk the result. Beyond not crashing:
// the text stays valid UTF-16 and every link that comes out has a web or mail scheme.
#include "editor/core/DocumentAnnotations.h"
#include "editor/core/LinkSafety.h"
#include "editor/interchange/MarkdownInterpreter.h"
#include "editor/interchange/MarkdownSerializer.h"
#include "editor/interchange/RichTextInterpreter.h"

#include "platform/log/SystemLog.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void fail(const char* why) {
    std::fprintf(stderr, "%s\n", why);
    std::abort();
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

void check(const penwick::AttributedText& text) {
    if (!isValidUtf16(text.string())) {
        fail("the interpreted text holds a lone surrogate");
    }
    for (const auto& run : text.runs()) {
        const QVariant link = run.attributes.value(penwick::TextKey::Link);
        if (link.isValid() && !penwick::isAllowedLink(link)) {
            fail("a link with a disallowed scheme came through");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    // Rejections are logged on purpose. Keeping the lines would make every run look like a
    // leak to the leak checker, which then scans the heap after each input.
    penwick::SystemLog::shared().setEchoEnabled(false);
    penwick::SystemLog::shared().setMinimumType(penwick::LogType::fault);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto text = penwick::MarkdownInterpreter::interpret(input);
    if (!text) {
        return 0;
    }
    check(*text);
    // Markers are replaced by shorter ones or dropped, so the text never grows.
    if (text->string().size() > input.size()) {
        fail("the interpreted text grew longer than its Markdown");
    }
    const QString markdown =
        penwick::MarkdownSerializer::serialize(*text, penwick::DocumentAnnotations::extract(*text));
    if (!isValidUtf16(markdown)) {
        fail("the written Markdown holds a lone surrogate");
    }
    if (const auto again = penwick::MarkdownInterpreter::interpret(markdown)) {
        check(*again);
    }
    if (const auto rich = penwick::RichTextInterpreter::interpret(*text)) {
        check(*rich);
    }
    return 0;
}
