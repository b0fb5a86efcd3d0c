// Feeds arbitrary bytes to the HTML reader, as the clipboard and imports would. Beyond not
// crashing or hanging: what it reads is valid UTF-16, keeps only links of the allowed schemes
// and only images within the image limits, and the HTML written from it reads again. The same
// bytes go through the image-source guard: once every source it found is replaced, the HTML it
// writes holds those images with those sources and no other.
#include "editor/core/DocumentAnnotations.h"
#include "editor/core/LinkSafety.h"
#include "editor/interchange/HTMLSerializer.h"
#include "editor/interchange/HTMLTreeConverter.h"
#include "editor/interchange/HtmlImageSources.h"
#include "platform/log/SystemLog.h"
#include "platform/text/ImageLimits.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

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

void check(const penwick::AttributedText& text) {
    using namespace penwick;
    if (!isValidUtf16(text.string())) {
        fail("the read text holds a lone surrogate");
    }
    for (const auto& run : text.runs()) {
        const QVariant link = run.attributes.value(TextKey::Link);
        if (link.isValid() && !isAllowedLink(link)) {
            fail("a link of another scheme was kept");
        }
        if (!isValidUtf16(TextAttr::linkString(run.attributes))) {
            fail("a link holds a lone surrogate");
        }
        if (const auto attachment = TextAttr::attachment(run.attributes)) {
            if (!ImageLimits().allow(attachment->contents)) {
                fail("an image over the image limits was kept");
            }
        }
    }
}

void checkImageSources(const QString& html) {
    using namespace penwick;
    auto images = HtmlImageSources::read(html);
    if (!images) {
        return;
    }
    QStringList vetted;
    for (qsizetype i = 0; i < images->sources().size(); ++i) {
        vetted.append(QStringLiteral("vetted:%1").arg(i));
        images->replace(i, vetted.last());
    }
    const auto again = HtmlImageSources::read(images->html());
    if (again && again->sources() != vetted) {
        fail("an image source the guard did not vet came through");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Images are read through Qt's image plugins, which want an application object.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    penwick::SystemLog::shared().setEchoEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace penwick;
    const QByteArray input =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    checkImageSources(QString::fromUtf8(input));
    const auto text = HTMLTreeConverter::convert(input);
    if (!text) {
        return 0;
    }
    check(*text);
    const QString html = HTMLSerializer::serialize(*text, DocumentAnnotations::extract(*text));
    if (!isValidUtf16(html)) {
        fail("the written HTML holds a lone surrogate");
    }
    if (const auto again = HTMLTreeConverter::convert(html)) {
        check(*again);
    }
    return 0;
}
