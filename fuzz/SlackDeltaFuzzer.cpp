// Feeds arbitrary text to the Slack delta reader. Beyond not crashing: the result is valid
// UTF-16, starts with the pre-annotation mark and keeps only web and mail links.
#include "editor/core/LinkSafety.h"
#include "editor/interchange/SlackDeltaConverter.h"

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
    const QString json = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto text = penwick::SlackDeltaConverter::convert(json);
    if (!text) {
        return 0;
    }
    if (text->isEmpty() || !text->attribute(penwick::TextKey::PreAnnotated, 0).toBool()) {
        fail("a result without the pre-annotation mark");
    }
    if (!isValidUtf16(text->string())) {
        fail("the converted text holds a lone surrogate");
    }
    for (const auto& run : text->runs()) {
        const QVariant link = run.attributes.value(penwick::TextKey::Link);
        if (link.isValid() && !penwick::isAllowedLink(link)) {
            fail("a link with a disallowed scheme came through");
        }
    }
    return 0;
}
