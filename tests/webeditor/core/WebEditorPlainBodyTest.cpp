// One document, two editors, one plain body: each document is made in the native editor (its
// commands and keys, headless) and posted by the web page as Tiptap writes it, and both give the
// same plain body; so do the rich forms the two store (the native editor's RTF with its
// annotations, the page's HTML), from which the library recomputes bodies.
#include "FakeEditorPage.h"

#include "editor/core/DocumentAnnotations.h"
#include "editor/core/EditorContext.h"
#include "editor/core/EditorServices.h"
#include "editor/core/RichTextCodec.h"
#include "editor/extensions/IndentExtension.h"
#include "editor/extensions/LinkExtension.h"
#include "editor/extensions/TableExtension.h"
#include "editor/features/EditorAssembly.h"
#include "editor/interchange/PlainBody.h"
#include "foundation/VirtualScheduler.h"
#include "platform/text/MemoryTextStorage.h"
#include "platform/text/PlainText.h"
#include "webeditor/core/WebEditorHost.h"
#include "webeditor/core/WebEditorState.h"
#include "webeditor/core/WebRichTextEditorCoordinator.h"

#include <QBuffer>
#include <QImage>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>

namespace penwick {

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

// The native editor as the template editor's pane runs it, without a window.
struct Native {
    VirtualScheduler scheduler;
    EditorCollaborators collaborators{scheduler, scheduler,
                                      std::make_shared<PlatformRichTextCodec>()};
    HeadlessEditorAssembly editor{collaborators};

    MemoryTextStorage& storage() { return editor.storage(); }
    EditorContext& context() { return editor.context(); }
    void load(const QString& text) {
        storage().setAttributedText(AttributedText(text, EditorContext::defaultTypingAttributes()));
        storage().setTypingAttributes(EditorContext::defaultTypingAttributes());
    }
    void selectAll() { storage().setSelectedRange(storage().attributedText().fullRange()); }
    void select(const QString& words) {
        const qsizetype at = storage().string().indexOf(words);
        ASSERT_GE(at, 0) << words.toStdString();
        storage().setSelectedRange({at, words.size()});
    }
    void run(const QString& command) { ASSERT_TRUE(context().executeCommand(command)); }
    // The list item holding `words` one level deeper, `times` over.
    void indent(const QString& words, int times = 1) {
        for (int i = 0; i < times; ++i) {
            const qsizetype at = storage().string().indexOf(words);
            ASSERT_GE(at, 0) << words.toStdString();
            storage().setSelectedRange({at, 0});
            run("indentList");
        }
    }
    void link(const QString& words, const QString& url) {
        select(words);
        ASSERT_TRUE(LinkExtension::insertLink(url, words, context()).isValid());
    }
    // What the pane stores: the body, and the RTF with the annotations it rebuilds lists from.
    QString body() { return PlainText::of(storage().attributedText()); }
    std::optional<QString> bodyOfRichForm() {
        const auto rich = context().exportRichTextData();
        if (!rich)
            return std::nullopt;
        const DocumentAnnotations annotations =
            DocumentAnnotations::extract(storage().attributedText());
        return PlainBody::ofRichBody(*collaborators.codec, *rich,
                                     annotations.isEmpty() ? std::nullopt : annotations.encoded());
    }
};

QImage smallImage() {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image;
}

QString imageDataURL() {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    smallImage().save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

struct Case {
    const char* name;
    std::function<void(Native&)> native;
    // The page's "contentChanged" as Tiptap writes it: getHTML(), and the old padded getText.
    QString html;
    QString pageText;
    QString expected;
};

const QString kLink =
    QStringLiteral(R"(<a target="_blank" rel="noopener noreferrer nofollow" href="%1">%2</a>)");

std::vector<Case> cases() {
    return {
        {"the issue's signature: bold, a two-item list and a link line",
         [](Native& n) {
             n.load("Best regards, Ann\nfirst point\nsecond point\nSee https://example.com/");
             n.select("Ann");
             n.run("toggleBold");
             n.select("first point\nsecond point");
             n.run("toggleBulletList");
             n.link("https://example.com/", "https://example.com/");
         },
         "<p>Best regards, <strong>Ann</strong></p><ul><li><p>first point</p></li><li><p>second "
         "point</p></li></ul><p>See " +
             kLink.arg("https://example.com/", "https://example.com/") + "</p>",
         "Best regards, Ann\n\n\n\n\nfirst point\n\n\n\nsecond point\n\nSee https://example.com/",
         "Best regards, Ann\n• first point\n• second point\nSee https://example.com/"},
        {"paragraphs and a blank paragraph the user typed",
         [](Native& n) { n.load("Hello Ann,\n\nThanks for writing.\nBo"); },
         "<p>Hello Ann,</p><p></p><p>Thanks for writing.</p><p>Bo</p>",
         "Hello Ann,\n\n\n\nThanks for writing.\n\nBo", "Hello Ann,\n\nThanks for writing.\nBo"},
        {"bold inside a word and a link's text",
         [](Native& n) {
             n.load("Best wishes, read the guide");
             n.select("st");
             n.run("toggleBold");
             n.link("the guide", "https://example.com/guide");
         },
         "<p>Be<strong>st</strong> wishes, read " +
             kLink.arg("https://example.com/guide", "the guide") + "</p>",
         "Best wishes, read the guide", "Best wishes, read the guide"},
        {"nested bullets",
         [](Native& n) {
             n.load("one\ntwo\nthree\nfour");
             n.selectAll();
             n.run("toggleBulletList");
             n.indent("two");
             n.indent("three", 2);
         },
         "<ul><li><p>one</p><ul><li><p>two</p><ul><li><p>three</p></li></ul></li></ul></li>"
         "<li><p>four</p></li></ul>",
         "one\n\ntwo\n\nthree\n\nfour", "• one\n  ◦ two\n    ▪ three\n• four"},
        {"a numbered list with a nested item",
         [](Native& n) {
             n.load("first\ninner\nsecond");
             n.selectAll();
             n.run("toggleOrderedList");
             n.indent("inner");
             // Indenting leaves the later numbers for the next Return to mend, as it does.
             IndentExtension::renumberOrderedLists(n.storage(), 0);
         },
         "<ol><li><p>first</p><ol><li><p>inner</p></li></ol></li><li><p>second</p></li></ol>",
         "first\n\ninner\n\nsecond", "1. first\n  a. inner\n2. second"},
        {"an image between two lines",
         [](Native& n) {
             n.load("Before\nAfter");
             // Over the line break, which the image's own breaks replace.
             n.storage().setSelectedRange({6, 1});
             ASSERT_TRUE(n.context().imageExtension());
             ASSERT_TRUE(n.context().imageExtension()->insertImage(smallImage(), n.context()));
         },
         "<p>Before</p><img src=\"" + imageDataURL() + "\"><p>After</p>", "Before\n\nAfter",
         "Before\nAfter"},
    };
}

class OneDocument : public ::testing::TestWithParam<Case> {
protected:
    VirtualScheduler scheduler;
    PlatformRichTextCodec codec;
    test::FakeEditorPage* page = nullptr;
    WebEditorHost host{[this] {
                           auto made = std::make_unique<test::FakeEditorPage>();
                           page = made.get();
                           return made;
                       },
                       scheduler, std::chrono::seconds(20)};

    // The body the web editor stores for the page's message, through the bridge's message.
    QString webBody(const Case& c) {
        WebEditorState state;
        WebEditorCollaborators collaborators;
        collaborators.scheduler = &scheduler;
        collaborators.codec = &codec;
        WebRichTextEditorCoordinator coordinator(host, state, nullptr, collaborators);
        coordinator.setContent({QStringLiteral("old"), {}, {}, {}, {}, {}});
        host.prewarm();
        coordinator.attach();
        page->ready();
        scheduler.runPending();
        page->post(QStringLiteral("contentChanged"),
                   QJsonObject{{"html", c.html},
                               {"text", c.pageText},
                               {"json", QJsonObject{{"type", "doc"}}}});
        return coordinator.content().body;
    }
};

TEST_P(OneDocument, GivesOnePlainBodyInBothEditors) {
    const Case& c = GetParam();
    Native native;
    c.native(native);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(native.body(), c.expected) << "native editor";
    EXPECT_EQ(native.bodyOfRichForm(), c.expected) << "native editor's RTF and annotations";
    EXPECT_EQ(webBody(c), c.expected) << "web editor";
    EXPECT_EQ(PlainBody::ofHTML(c.html), c.expected) << "web editor's HTML";
}

INSTANTIATE_TEST_SUITE_P(Documents, OneDocument, ::testing::ValuesIn(cases()),
                         [](const auto& info) {
                             QString name = QString::fromLatin1(info.param.name);
                             for (QChar& c : name) {
                                 if (!c.isLetterOrNumber())
                                     c = u'_';
                             }
                             return name.toStdString();
                         });

// Tables live in the native editor only (the page has none): rows of cells set apart by tabs.
TEST(NativeTable, IsRowsOfTabSeparatedCells) {
    Native native;
    native.load("Team\nThanks");
    native.storage().setSelectedRange({4, 1});
    TableExtension::insertTable({QStringLiteral("Name"), QStringLiteral("Role")}, 2,
                                native.context());
    const qsizetype at = native.storage().string().indexOf(AttachmentCharacter);
    ASSERT_GE(at, 0);
    ASSERT_TRUE(TableExtension::writeCell(native.context(), at, 0, 0, QStringLiteral("Ann")));
    ASSERT_TRUE(TableExtension::writeCell(native.context(), at, 0, 1, QStringLiteral("Lead")));
    ASSERT_TRUE(TableExtension::writeCell(native.context(), at, 1, 0, QStringLiteral("Bo")));
    const QString expected = QStringLiteral("Team\nName\tRole\nAnn\tLead\nBo\t\nThanks");
    EXPECT_EQ(native.body(), expected) << native.storage().string().toStdString();
    EXPECT_EQ(native.bodyOfRichForm(), expected);
}

// The page's copy gets the same plain flavour as the body.
TEST(WebCopy, PutsThePlainFormOfTheCopiedHTMLOnTheClipboard) {
    VirtualScheduler scheduler;
    test::FakeEditorPage* page = nullptr;
    WebEditorHost host{[&page] {
                           auto made = std::make_unique<test::FakeEditorPage>();
                           page = made.get();
                           return made;
                       },
                       scheduler, std::chrono::seconds(20)};
    QString copied;
    WebEditorState state;
    WebEditorCollaborators collaborators;
    collaborators.scheduler = &scheduler;
    collaborators.copyEditorContent = [&](const QString&, const QString& text) { copied = text; };
    WebRichTextEditorCoordinator coordinator(host, state, nullptr, collaborators);
    host.prewarm();
    coordinator.attach();
    page->ready();
    scheduler.runPending();
    page->post(QStringLiteral("copyIntercept"),
               QJsonObject{{"html", "<ul><li><p>one</p></li><li><p>two</p></li></ul>"},
                           {"text", "one\n\ntwo"}});
    EXPECT_EQ(copied, QStringLiteral("• one\n• two"));
    // An HTML the reader refuses leaves the page's own text.
    page->post(QStringLiteral("copyIntercept"), QJsonObject{{"html", ""}, {"text", "just text"}});
    EXPECT_EQ(copied, QStringLiteral("just text"));
}

} // namespace
} // namespace penwick
