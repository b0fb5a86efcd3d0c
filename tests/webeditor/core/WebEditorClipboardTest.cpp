// Paste, copy and image checks of the coordinator, and the body conversions.
#include "FakeEditorPage.h"

#include "editor/core/EditorClipboard.h"
#include "editor/core/RichTextCodec.h"
#include "foundation/Error.h"
#include "foundation/VirtualScheduler.h"
#include "support/LogCapture.h"
#include "support/TaskTestUtil.h"
#include "webeditor/core/WebEditorConversions.h"
#include "webeditor/core/WebEditorHost.h"
#include "webeditor/core/WebEditorState.h"
#include "webeditor/core/WebRichTextEditorCoordinator.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace penwick {
namespace {

using test::FakeEditorPage;

const QString InsertPrefix =
    QStringLiteral("window.PWEditor && window.PWEditor.insertHTMLAtSelection(");

// The HTML of an insertHTMLAtSelection script.
QString inserted(const QString& script) {
    EXPECT_TRUE(script.startsWith(InsertPrefix)) << script.toStdString();
    const QString literal =
        script.mid(InsertPrefix.size(), script.size() - InsertPrefix.size() - 2);
    return QJsonDocument::fromJson(("[" + literal + "]").toUtf8()).array().at(0).toString();
}

class WebEditorClipboardTest : public ::testing::Test {
protected:
    VirtualScheduler scheduler;
    PlatformRichTextCodec codec;
    FakeEditorPage* page = nullptr;
    WebEditorHost host{[this] {
                           auto made = std::make_unique<FakeEditorPage>();
                           page = made.get();
                           return made;
                       },
                       scheduler};
    WebEditorState state;
    std::unique_ptr<QMimeData> clipboard;
    QList<QPair<QString, QString>> copies;
    QStringList refusals;
    QStringList fetched;
    std::function<QString(const QString&)> fetchAnswer = [](const QString&) -> QString {
        throw Error(QStringLiteral("FetchError"), 4,
                    QStringLiteral("This image points to a private address and was blocked."));
    };
    std::unique_ptr<WebRichTextEditorCoordinator> coordinator;

    void SetUp() override {
        WebEditorCollaborators c;
        c.scheduler = &scheduler;
        c.codec = &codec;
        c.pasteboardData = [this]() -> std::unique_ptr<QMimeData> {
            if (!clipboard) {
                return nullptr;
            }
            auto copy = std::make_unique<QMimeData>();
            for (const QString& format : clipboard->formats()) {
                copy->setData(format, clipboard->data(format));
            }
            return copy;
        };
        c.copyEditorContent = [this](const QString& html, const QString& text) {
            copies.append({html, text});
        };
        c.showImageRefusal = [this](const QString& title, const QString& message) {
            refusals.append(title + QStringLiteral(": ") + message);
        };
        c.fetchImageDataURL = [this](QString address) -> Task<QString> {
            fetched.append(address);
            auto pause = scheduler.sleep(std::chrono::milliseconds(100));
            co_await pause;
            co_return fetchAnswer(address);
        };
        coordinator = std::make_unique<WebRichTextEditorCoordinator>(host, state, nullptr, c);
        host.prewarm();
        page->ready();
        coordinator->attach();
        scheduler.runPending();
        page->take();
    }

    QStringList paste(const QString& html, const QString& text) {
        auto outcome = test::start(
            coordinator->handlePasteIntercept(QJsonObject{{"html", html}, {"text", text}}));
        scheduler.advanceSeconds(5);
        EXPECT_TRUE(outcome->finished);
        return page->take();
    }
};

TEST_F(WebEditorClipboardTest, ThePasteboardWinsAndItsContentIsSanitised) {
    clipboard = std::make_unique<QMimeData>();
    clipboard->setHtml(QStringLiteral(
        "<p><span style=\"font-family:Comic Sans MS;color:red;font-size:40px\">Hello</span> "
        "<a href=\"javascript:alert(1)\">bad</a> <a href=\"https://ok.example\">good</a></p>"));
    clipboard->setText(QStringLiteral("Hello bad good"));
    test::LogCapture logs;
    const QStringList sent = paste(QStringLiteral("<p>page html</p>"), QStringLiteral("page"));
    ASSERT_EQ(sent.size(), 1);
    const QString html = inserted(sent[0]);
    EXPECT_TRUE(html.contains("Hello"));
    EXPECT_FALSE(html.contains("page html"));
    EXPECT_FALSE(html.contains("javascript"));
    EXPECT_FALSE(html.contains("Comic"));
    EXPECT_FALSE(html.contains("color"));
    EXPECT_FALSE(html.contains("40px")) << "pasted text takes the editor's own font";
    EXPECT_TRUE(html.contains("https://ok.example"));
    EXPECT_TRUE(logs.contains("Paste via the clipboard reader"));
    EXPECT_TRUE(logs.contains("sourceTag=html"));
}

// A paste too large for one turn is read and turned into the page's HTML off the main thread;
// what the size cap left out, or a formatting that could not be read, is told to the user.
TEST_F(WebEditorClipboardTest, ALargeOrUnreadablePasteIsReadOffTheMainThreadAndItsLossesTold) {
    clipboard = std::make_unique<QMimeData>();
    clipboard->setText(QString(MaxPasteLength + 20, QLatin1Char('a')));
    test::LogCapture logs;
    QStringList sent = paste(QStringLiteral("<p>page html</p>"), QStringLiteral("page"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(logs.contains("off the main thread"));
    EXPECT_EQ(QString(inserted(sent[0])).remove(QRegularExpression("<[^>]*>")).size(),
              MaxPasteLength);
    ASSERT_EQ(refusals.size(), 1);
    EXPECT_TRUE(refusals[0].startsWith("Paste Shortened: Only the first"))
        << refusals[0].toStdString();

    refusals.clear();
    clipboard = std::make_unique<QMimeData>();
    clipboard->setHtml(QString("<div>").repeated(2000) + "deep words");
    sent = paste(QString(), QString());
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(inserted(sent[0]).contains("deep words"));
    EXPECT_EQ(refusals, QStringList{"Formatting Not Kept: Its formatting could not be read, so "
                                    "the text was pasted without it."});
}

TEST_F(WebEditorClipboardTest, ThePagesHTMLIsSanitisedToo) {
    test::LogCapture logs;
    const QStringList sent =
        paste(QStringLiteral("<h2 onclick=\"x()\">Title</h2><p><a href=\"file:///etc/passwd\">f</a>"
                             "<script>alert(1)</script><b>bold</b></p>"),
              QStringLiteral("ignored"));
    ASSERT_EQ(sent.size(), 1);
    const QString html = inserted(sent[0]);
    EXPECT_TRUE(html.startsWith("<h2>")) << html.toStdString();
    EXPECT_TRUE(QString(html).remove(QRegularExpression("<[^>]*>")).startsWith("Title"));
    EXPECT_TRUE(html.contains("bold"));
    EXPECT_FALSE(html.contains("onclick"));
    EXPECT_FALSE(html.contains("file:"));
    EXPECT_FALSE(html.contains("alert"));
    EXPECT_FALSE(html.contains("40px"));
    EXPECT_TRUE(logs.contains("Paste via JS clipboard HTML"));
}

TEST_F(WebEditorClipboardTest, PlainTextBecomesParagraphsAndNothingPastesNothing) {
    QStringList sent = paste({}, QStringLiteral("word\n\na < b\n"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(inserted(sent[0]), "<p>word</p><p>a &lt; b</p>");
    test::LogCapture logs;
    sent = paste({}, {});
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_TRUE(logs.contains("Paste intercept: no usable content found"));
}

// The native editor's cap: content above 500,000 characters is cut to its first 500,000, from
// wherever it was read.
TEST_F(WebEditorClipboardTest, EveryPasteRoadIsCappedAt500000Characters) {
    const QString words = QStringLiteral("word ").repeated(120000); // 600,000 characters
    const auto pastedText = [](const QStringList& sent) {
        EXPECT_EQ(sent.size(), 1);
        QString html = sent.isEmpty() ? QString() : inserted(sent[0]);
        return html.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    };
    struct Road {
        const char* name;
        std::function<QStringList()> paste;
    };
    const QList<Road> roads{
        {"pasteboard",
         [&] {
             clipboard = std::make_unique<QMimeData>();
             clipboard->setText(words);
             return paste({}, {});
         }},
        {"page HTML",
         [&] {
             clipboard.reset();
             return paste(QStringLiteral("<p>") + words + QStringLiteral("</p>"), {});
         }},
        {"page text",
         [&] {
             clipboard.reset();
             return paste({}, words);
         }},
    };
    for (const Road& road : roads) {
        test::LogCapture logs;
        const QString text = pastedText(road.paste());
        EXPECT_GE(text.size(), 499990) << road.name;
        EXPECT_LE(text.size(), 500000) << road.name;
        EXPECT_TRUE(text.startsWith(QStringLiteral("word word"))) << road.name;
        EXPECT_TRUE(logs.contains("Paste content exceeds size limit, truncating")) << road.name;
    }
}

// An image too large for the editor is refused with a word, as in the native editor, not dropped
// in silence.
TEST_F(WebEditorClipboardTest, AnOversizedPastedImageIsRefusedWithAWarning) {
    QImage wide(9000, 1, QImage::Format_Mono);
    wide.fill(0);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    wide.save(&buffer, "PNG");
    clipboard = std::make_unique<QMimeData>();
    clipboard->setData(QStringLiteral("image/png"), png);
    const QStringList sent = paste({}, {});
    EXPECT_TRUE(sent.isEmpty()) << sent.join('\n').toStdString();
    EXPECT_EQ(refusals, QStringList{QString::fromUtf8(
                            "Cannot Insert Image: Image dimensions 9000×1 exceed the 8192×8192 "
                            "limit.")});
}

TEST_F(WebEditorClipboardTest, RemoteImagesInPastedHTMLGoThroughTheFetchService) {
    fetchAnswer = [](const QString&) {
        // A 1×1 PNG, as the fetch service hands back.
        return QStringLiteral("data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAf"
                              "FcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
    };
    const QStringList sent =
        paste(QStringLiteral("<p>before</p><img src=\"https://img.example/a.png?x=1&amp;y=2\">"
                             "<img src=\"http://plain.example/b.png\"><p>after</p>"),
              {});
    EXPECT_EQ(fetched, QStringList{"https://img.example/a.png?x=1&y=2"});
    ASSERT_EQ(sent.size(), 1);
    const QString html = inserted(sent[0]);
    EXPECT_TRUE(html.contains("data:image/png;base64,")) << html.toStdString();
    EXPECT_FALSE(html.contains("img.example"));
    EXPECT_FALSE(html.contains("plain.example"));
}

// The HTML parser finds the images, however their tags are written, and only them: an
// address that is also a link's is embedded in the image alone.
TEST_F(WebEditorClipboardTest, RemoteImagesAreFoundByTheHtmlParser) {
    const QString png =
        QStringLiteral("data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAf"
                       "FcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
    fetchAnswer = [&](const QString&) { return png; };
    const QStringList sent =
        paste(QStringLiteral("<p><a href=\"https://img.example/u.png\">link</a></p>"
                             "<img src=https://img.example/u.png>"
                             "<img alt=\"a>b\" src=\"https://img.example/v.png?a=1&#x26;b=2\">"
                             "<!-- <img src=\"https://img.example/comment.png\"> -->"
                             // The editor takes a picture from a src alone: nothing else is
                             // fetched.
                             "<img srcset=\"https://img.example/big.png 2x\">"
                             "<svg><image href=\"https://img.example/s.png\"/></svg>"),
              {});
    EXPECT_EQ(fetched,
              (QStringList{"https://img.example/u.png", "https://img.example/v.png?a=1&b=2"}));
    ASSERT_EQ(sent.size(), 1);
    const QString html = inserted(sent[0]);
    EXPECT_EQ(html.count(QStringLiteral("data:image/png;base64,")), 2) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"https://img.example/u.png\"")))
        << html.toStdString();
}

// HTML the parser refuses goes no further: neither fetched from nor pasted.
TEST_F(WebEditorClipboardTest, HtmlTheParserRefusesIsNotPasted) {
    test::LogCapture logs;
    const QStringList sent =
        paste(QString("<div>").repeated(20000) + "<img src=\"https://img.example/x.png\">",
              QStringLiteral("plain words"));
    EXPECT_TRUE(fetched.isEmpty());
    EXPECT_TRUE(logs.contains("Pasted HTML refused by the HTML parser"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(inserted(sent[0]), "<p>plain words</p>");
}

TEST_F(WebEditorClipboardTest, CopiesGoToThePasteboardWriter) {
    coordinator->handleMessage("copyIntercept", QJsonObject{{"html", "<p>a</p>"}, {"text", "a"}});
    coordinator->handleMessage("copyIntercept", QJsonObject{{"html", ""}, {"text", ""}});
    coordinator->handleMessage("copyIntercept", QJsonValue("not an object"));
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(copies[0].first, "<p>a</p>");
    EXPECT_EQ(copies[0].second, "a");
}

TEST_F(WebEditorClipboardTest, ImageChecksAnswerThePageWithTheServicesSentence) {
    test::LogCapture logs;
    coordinator->handleMessage("imageTrust", QJsonObject{{"nodeId", "n1"}, {"src", ""}});
    EXPECT_TRUE(logs.contains("imageTrust: invalid payload"));

    coordinator->handleMessage("imageTrust",
                               QJsonObject{{"nodeId", "n1"}, {"src", "https://10.0.0.1/a.png"}});
    EXPECT_TRUE(page->scripts.isEmpty());
    scheduler.advanceSeconds(0.2);
    ASSERT_EQ(page->scripts.size(), 1);
    EXPECT_TRUE(page->scripts[0].contains("imageTrustFailed"));
    EXPECT_TRUE(
        page->scripts[0].contains("This image points to a private address and was blocked."));
    EXPECT_TRUE(logs.contains("imageTrust failed {kind=FetchError, nodeId=n1}"));
    page->take();

    fetchAnswer = [](const QString&) -> QString { throw Error("Other", 1, QString()); };
    coordinator->handleMessage("imageTrust", QJsonObject{{"nodeId", "n2"}, {"src", "https://x"}});
    scheduler.advanceSeconds(0.2);
    ASSERT_EQ(page->scripts.size(), 1);
    EXPECT_TRUE(page->scripts[0].contains("Couldn't load image."));
    page->take();

    fetchAnswer = [](const QString&) { return QStringLiteral("data:image/png;base64,AA"); };
    coordinator->handleMessage("imageTrust", QJsonObject{{"nodeId", "n3"}, {"src", "https://x"}});
    coordinator.reset(); // the editor goes before the answer: nothing is sent, the log remains
    scheduler.advanceSeconds(0.2);
    EXPECT_TRUE(page->scripts.isEmpty() || !page->scripts.last().contains("imageTrustResolved"));
    EXPECT_TRUE(logs.contains("imageTrust resolved {bytes=24, nodeId=n3}"));
}

TEST(WebEditorConversions, BodiesRoundTripThroughRTFAndHTML) {
    PlatformRichTextCodec codec;
    EXPECT_FALSE(htmlFromRTF(codec, QByteArray("not rtf at all"), std::nullopt));
    EXPECT_FALSE(htmlFromRTF(codec, *codec.writeRtf(AttributedText()), std::nullopt));

    const auto body =
        rtfFromHTML(codec, QStringLiteral("<h1>Head</h1><p>Some <strong>bold</strong></p>"));
    ASSERT_TRUE(body);
    ASSERT_TRUE(body->annotations);
    const auto html = htmlFromRTF(codec, body->rtf, body->annotations);
    ASSERT_TRUE(html);
    EXPECT_TRUE(html->startsWith("<h1>")) << html->toStdString();
    EXPECT_TRUE(html->contains("Head"));
    EXPECT_TRUE(html->contains("<strong>bold</strong>"));

    for (const char* empty : {"", "<p></p>", "<p> </p><p>&nbsp;</p>"}) {
        const auto emptied = rtfFromHTML(codec, QString::fromUtf8(empty));
        ASSERT_TRUE(emptied) << empty;
        EXPECT_EQ(codec.readRtf(emptied->rtf)->string().trimmed(), "") << empty;
        EXPECT_FALSE(emptied->annotations);
    }
}

} // namespace
} // namespace penwick
