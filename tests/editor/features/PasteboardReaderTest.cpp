// Which flavour of the clipboard the editor reads, and Chromium's web custom data in which
// Slack's desktop client puts its rich-text delta.
#include "editor/features/PasteboardReader.h"
#include "editor/core/EditorClipboard.h"
#include "editor/core/EditorContext.h"
#include "editor/core/RichTextCodec.h"
#include "support/LogCapture.h"

#include <QMimeData>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

using namespace penwick;

namespace {

QByteArray le32(quint32 value) {
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// A string of web custom data: its length in UTF-16 units, the units, padding to 4 bytes.
QByteArray customString(const QString& text) {
    QByteArray bytes = le32(quint32(text.size()));
    bytes += QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    if (text.size() % 2 != 0)
        bytes += QByteArray(2, '\0');
    return bytes;
}

QByteArray customData(const QList<QPair<QString, QString>>& entries) {
    QByteArray payload = le32(quint32(entries.size()));
    for (const auto& [key, value] : entries)
        payload += customString(key) + customString(value);
    return le32(quint32(payload.size())) + payload;
}

const char* const kDelta =
    R"j({"ops":[{"insert":"Title"},{"insert":"\n","attributes":{"header":1}},{"insert":"x"}]})j";

std::shared_ptr<const RichTextCodec> codec() {
    static const auto shared = std::make_shared<PlatformRichTextCodec>();
    return shared;
}

QByteArray rtfOf(const QString& text) {
    return *codec()->writeRtf(AttributedText(text, EditorContext::defaultTypingAttributes()));
}

struct FlavourCase {
    const char* name;
    std::function<void(QMimeData&)> fill;
    const char* source;
    const char* text;
};

void PrintTo(const FlavourCase& value, std::ostream* out) {
    *out << value.name;
}

class ReadsTheRichestFlavour : public testing::TestWithParam<FlavourCase> {};

TEST_P(ReadsTheRichestFlavour, InItsOrder) {
    test::LogCapture log;
    QMimeData data;
    GetParam().fill(data);
    const auto result =
        PasteboardReader::read(data, EditorContext::defaultTypingAttributes(), codec().get());
    EXPECT_EQ(result.source, QString::fromUtf8(GetParam().source));
    EXPECT_EQ(result.text ? result.text->string() : QStringLiteral("<none>"),
              QString::fromUtf8(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadsTheRichestFlavour,
    testing::Values(
        FlavourCase{"SlackInWebCustomDataBeforeHtml",
                    [](QMimeData& d) {
                        d.setData(ClipboardFormat::WebCustomData,
                                  customData({{"text/other", "x"}, {"slack/texty", kDelta}}));
                        d.setHtml("<p>html</p>");
                    },
                    "slack", "Title\nx"},
        FlavourCase{"SlackOnItsOwn",
                    [](QMimeData& d) { d.setData(ClipboardFormat::SlackDelta, kDelta); }, "slack",
                    "Title\nx"},
        FlavourCase{"BrokenDeltaFallsThroughToHtml",
                    [](QMimeData& d) {
                        d.setData(ClipboardFormat::SlackDelta, "{\"ops\": 5}");
                        d.setHtml("<p>html</p>");
                    },
                    "html", "html"},
        FlavourCase{"HtmlBeforeRtf",
                    [](QMimeData& d) {
                        d.setData(ClipboardFormat::Rtf, rtfOf("rtf"));
                        d.setHtml("<p>html</p>");
                    },
                    "html", "html"},
        FlavourCase{"EmptyHtmlFallsToRtf",
                    [](QMimeData& d) {
                        d.setHtml("<p></p>");
                        d.setData(ClipboardFormat::RtfAlternative, rtfOf("rtf"));
                    },
                    "rtf", "rtf"},
        FlavourCase{"ContainerBeforeRtf",
                    [](QMimeData& d) {
                        d.setData(ClipboardFormat::Rtf, rtfOf("rtf"));
                        d.setData(ClipboardFormat::Package,
                                  *codec()->writeRtfd(AttributedText("package")));
                    },
                    "rtfd", "package"},
        FlavourCase{"UnreadableRtfFallsToPlain",
                    [](QMimeData& d) {
                        d.setData(ClipboardFormat::Rtf, "plain words, not RTF");
                        d.setText("plain");
                    },
                    "plain", "plain"},
        FlavourCase{"Nothing", [](QMimeData& d) { d.setData("image/x-other", "1"); }, "",
                    "<none>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PasteboardReader, PlainTextTakesTheGivenAttributes) {
    QMimeData data;
    data.setText("words");
    TextAttributes typing = EditorContext::defaultTypingAttributes();
    typing.insert(TextKey::UnderlineStyle, 1);
    const auto result = PasteboardReader::read(data, typing, nullptr);
    ASSERT_TRUE(result.text);
    EXPECT_EQ(result.text->attributesAt(0), typing);
}

struct CustomDataCase {
    const char* name;
    QByteArray data;
    bool found;
};

void PrintTo(const CustomDataCase& value, std::ostream* out) {
    *out << value.name;
}

class WebCustomData : public testing::TestWithParam<CustomDataCase> {};

TEST_P(WebCustomData, IsReadOnlyWhenWellFormedUpToTheKey) {
    const auto value = PasteboardReader::webCustomDataValue("slack/texty", GetParam().data);
    EXPECT_EQ(value.has_value(), GetParam().found);
    if (value && GetParam().found) {
        EXPECT_EQ(*value, "v");
    }
}

QByteArray withPayload(quint32 payloadSize, const QByteArray& rest) {
    return le32(payloadSize) + rest;
}

const QByteArray kEntry = customString("slack/texty") + customString("v");

INSTANTIATE_TEST_SUITE_P(
    Cases, WebCustomData,
    testing::Values(
        CustomDataCase{"WellFormed", customData({{"a", "b"}, {"slack/texty", "v"}}), true},
        CustomDataCase{"KeyAbsent", customData({{"a", "b"}}), false},
        CustomDataCase{"TooShort", QByteArray(7, '\1'), false},
        CustomDataCase{"ZeroPayload", withPayload(0, le32(1) + kEntry), false},
        CustomDataCase{"PayloadPastTheEnd", withPayload(4 + kEntry.size() + 1, le32(1) + kEntry),
                       false},
        CustomDataCase{"NoEntries", withPayload(4, le32(0)), false},
        CustomDataCase{"HundredEntries", withPayload(4 + kEntry.size(), le32(100) + kEntry), false},
        CustomDataCase{"OverlongString",
                       withPayload(12, le32(1) + le32(65537) + QByteArray(4, 'a')), false},
        CustomDataCase{"TruncatedString", withPayload(10, le32(1) + le32(3) + "ab"), false},
        CustomDataCase{"UnpairedSurrogate",
                       withPayload(12, le32(1) + le32(1) + QByteArray("\x00\xD8\0\0", 4)), false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
