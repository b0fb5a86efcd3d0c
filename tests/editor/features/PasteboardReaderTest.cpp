// Which flavour of the clipboard the editor reads, and Chromium's web custom data in which
// Slack's desktop client puts its rich-text delta.
#include "editor/features/PasteboardReader.h"
#include "editor/core/EditorClipboard.h"
#include "editor/core/EditorContext.h"
#include "editor/core/RichTextCodec.h"
#include "support/LogCapture.h"

#include <QBuffer>
#include <QImage>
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

QByteArray imageBytes(const char* format) {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

const QString kObject = QString(QChar(0xFFFC));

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
        FlavourCase{"ImageAfterEveryTextFlavourButPlain",
                    [](QMimeData& d) {
                        d.setData("image/png", imageBytes("PNG"));
                        d.setText("plain");
                    },
                    "image", "\xEF\xBF\xBC"},
        FlavourCase{"UndecodableImageFallsToPlain",
                    [](QMimeData& d) {
                        d.setData("image/png", "not a picture");
                        d.setText("plain");
                    },
                    "plain", "plain"},
        FlavourCase{"PlainShortcodesBecomeEmoji", [](QMimeData& d) { d.setText("Hi :smile:"); },
                    "plain", "Hi \xF0\x9F\x98\x84"},
        // A chat message whose rich flavour shows the emoji as a picture: the plain text,
        // whose shortcode became the emoji, says more.
        FlavourCase{"PlainWithEmojiBeatsRichWithout",
                    [](QMimeData& d) {
                        d.setHtml("<p>Hi <img src=\"https://chat.example/smile.png\"></p>");
                        d.setText("Hi :smile:");
                    },
                    "plain", "Hi \xF0\x9F\x98\x84"},
        FlavourCase{"RichWithEmojiStays",
                    [](QMimeData& d) {
                        d.setHtml("<p><b>Hi</b> \xF0\x9F\x98\x84</p>");
                        d.setText("Hi :smile:");
                    },
                    "html", "Hi \xF0\x9F\x98\x84"},
        FlavourCase{"RichShortcodesBecomeEmoji",
                    [](QMimeData& d) {
                        d.setHtml("<p><b>Hi</b> :smile:</p>");
                        d.setText("Hi :smile:");
                    },
                    "html", "Hi \xF0\x9F\x98\x84"},
        FlavourCase{"DigitsAreNoEmoji",
                    [](QMimeData& d) {
                        d.setHtml("<p>Room 12 #3</p>");
                        d.setText("Room 12 #3 :smile:");
                    },
                    "plain", "Room 12 #3 \xF0\x9F\x98\x84"},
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

TEST(PasteboardReader, AnImageKeepsItsBytesAndTakesAPngBeforeATiff) {
    QMimeData data;
    const QByteArray png = imageBytes("PNG");
    data.setData("image/tiff", "II*\0 a TIFF the PNG goes before");
    data.setData("image/png", png);
    const auto result = PasteboardReader::read(data, {}, nullptr);
    ASSERT_TRUE(result.text);
    EXPECT_EQ(result.source, "image");
    const auto attachment =
        result.text->attributesAt(0).value(TextKey::Attachment).value<TextAttachment>();
    EXPECT_EQ(attachment.contents, png);
    EXPECT_EQ(attachment.mimeType, "image/png");
    EXPECT_TRUE(attachment.fileName.endsWith(".png")) << attachment.fileName.toStdString();
}

// Copied HTML names its images by address; only data: images are read into the text. An
// address of any scheme (a local file included) is never loaded: the words alone come in.
TEST(PasteboardReader, HtmlImagesAreReadFromDataUrlsOnly) {
    QByteArray dataUrl = "data:image/png;base64," + imageBytes("PNG").toBase64();
    struct Case {
        const char* name;
        QByteArray source;
        bool image;
    };
    const Case cases[] = {
        {"data", dataUrl, true},
        {"https", "https://example.com/a.png", false},
        {"http", "http://example.com/a.png", false},
        {"file", "file:///etc/hostname", false},
        {"relative", "a.png", false},
        {"javascript", "javascript:alert(1)", false},
    };
    for (const Case& c : cases) {
        QMimeData data;
        data.setData("text/html", "<p>Look<img src=\"" + c.source + "\"></p>");
        const auto result = PasteboardReader::read(data, {}, nullptr);
        ASSERT_TRUE(result.text) << c.name;
        EXPECT_EQ(result.source, "html") << c.name;
        EXPECT_EQ(result.text->string().contains(kObject), c.image) << c.name;
        EXPECT_TRUE(result.text->string().startsWith("Look")) << c.name;
    }
}

// Our own type travels with the container, RTF or plain text; read apart from the others.
TEST(PasteboardReader, OwnContentTakesTheContainerThenRtfThenPlain) {
    const TextAttributes typing = EditorContext::defaultTypingAttributes();
    QMimeData data;
    data.setData(ClipboardFormat::Own, "{}");
    data.setText("plain");
    EXPECT_EQ(PasteboardReader::readOwnContent(data, typing, codec().get())->string(), "plain");
    data.setData(ClipboardFormat::Rtf, rtfOf("rtf"));
    EXPECT_EQ(PasteboardReader::readOwnContent(data, typing, codec().get())->string().trimmed(),
              "rtf");
    data.setData(ClipboardFormat::Package, *codec()->writeRtfd(AttributedText("package")));
    EXPECT_EQ(PasteboardReader::readOwnContent(data, typing, codec().get())->string(), "package");
}

TEST(PasteboardReader, LogsFlavoursAndSizesButNeverTheContent) {
    test::LogCapture log;
    QMimeData data;
    data.setHtml("<p>secret words</p>");
    data.setText("secret words");
    PasteboardReader::read(data, {}, nullptr);
    EXPECT_TRUE(log.contains("Paste — clipboard {allTypes=text/html, text/plain, "
                             "hasPlainText=true, hasSlackDelta=false, richData=text/html (19B)}"))
        << log.lines().join("\n").toStdString();
    EXPECT_TRUE(log.contains("Paste parse attempt {dataSize=19B, resultLength=12, tag=html, "
                             "timeMs="));
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains("secret")) << line.toStdString();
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
