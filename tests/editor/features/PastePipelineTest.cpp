// The paste pipeline as the user meets it: a live text view with the full preset (offscreen),
// the clipboard holding each kind of content another program or this one puts there.
#include "editor/core/EditorClipboard.h"
#include "editor/features/ClipboardExtension.h"
#include "editor/features/PasteboardReader.h"
#include "editor/interchange/RunDescription.h"
#include "editor/view/EditorViewAssembly.h"
#include "foundation/VirtualScheduler.h"
#include "support/LogCapture.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

using namespace penwick;

namespace {

QByteArray slackCustomData(const QString& delta) {
    const auto string = [](const QString& text) {
        QByteArray bytes(4, '\0');
        qToLittleEndian(quint32(text.size()), bytes.data());
        bytes += QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        return text.size() % 2 ? bytes + QByteArray(2, '\0') : bytes;
    };
    QByteArray payload(4, '\0');
    qToLittleEndian(quint32(1), payload.data());
    payload += string("slack/texty") + string(delta);
    QByteArray header(4, '\0');
    qToLittleEndian(quint32(payload.size()), header.data());
    return header + payload;
}

// What a word processor copies: a large first paragraph over body text, in RTF only.
QByteArray wordProcessorRtf() {
    TextAttributes big = EditorContext::defaultTypingAttributes();
    big.insert(TextKey::Font, QVariant::fromValue(TextFont{"Liberation Serif", 26}));
    TextAttributes body = EditorContext::defaultTypingAttributes();
    body.insert(TextKey::Font, QVariant::fromValue(TextFont{"Liberation Serif", 12}));
    body.insert(TextKey::ForegroundColor, QVariant::fromValue(QColor(Qt::red)));
    AttributedText text("Report\n", big);
    text.append(QStringLiteral("body"), body);
    return *PlatformRichTextCodec().writeRtf(text);
}

// A document of this editor: a heading over a bulleted item.
AttributedText ownDocument() {
    AttributedText text(QString::fromUtf8("Own\n• item"), EditorContext::defaultTypingAttributes());
    text.addAttribute(TextKey::Heading, 1, {0, 4});
    text.addAttribute(TextKey::ListLevel, 1, {4, 6});
    text.addAttribute(TextKey::ListType, QStringLiteral("bullet"), {4, 6});
    return text;
}

struct PipelineCase {
    const char* name;
    ExtensionCatalogue::Preset preset;
    std::function<QMimeData*()> clipboard;
    QString text;      // what the document holds after pasting over "x"
    QString structure; // the editor structure of its first character ("" for none)
};

void PrintTo(const PipelineCase& value, std::ostream* out) {
    *out << value.name;
}

class PastePipeline : public testing::TestWithParam<PipelineCase> {};

QString structureAt(const AttributedText& text, qsizetype index) {
    const TextAttributes a = text.attributesAt(index);
    if (a.contains(TextKey::Heading))
        return "h" + a.value(TextKey::Heading).toString();
    if (a.contains(TextKey::ListLevel))
        return a.value(TextKey::ListType).toString();
    return {};
}

TEST_P(PastePipeline, ReadsInterpretsAndSanitises) {
    test::LogCapture log;
    VirtualScheduler scheduler;
    EditorViewAssembly editor({scheduler, scheduler, std::make_shared<PlatformRichTextCodec>()},
                              GetParam().preset);
    WickTextView& view = editor.view();
    view.storage().setAttributedText(AttributedText("x", EditorContext::defaultTypingAttributes()));
    view.storage().setSelectedRange({0, 1});
    view.removeAllUndoActions();
    QApplication::clipboard()->setMimeData(GetParam().clipboard());
    view.paste();
    // A large paste goes in a part a turn.
    scheduler.runUntilIdle();

    const AttributedText after = view.storage().attributedText();
    EXPECT_TRUE(after.string() == GetParam().text) << after.string().left(80).toStdString();
    EXPECT_EQ(structureAt(after, 0), GetParam().structure)
        << test::describe(after.mid(0, 40)).toStdString();
    after.enumerateRuns(after.fullRange(), [&](TextRange run, const TextAttributes& a) {
        EXPECT_FALSE(a.contains(TextKey::PasteSource)) << run.location;
        EXPECT_FALSE(a.contains(TextKey::PreAnnotated)) << run.location;
        if (const QVariant link = a.value(TextKey::Link); link.isValid()) {
            EXPECT_EQ(link.toUrl().scheme(), "https");
        }
        return true;
    });
    view.undo();
    EXPECT_EQ(view.storage().string(), "x") << "one undo step";
}

QMimeData* html(const char* markup) {
    auto* data = new QMimeData;
    data->setHtml(QString::fromUtf8(markup));
    data->setText("fallback");
    return data;
}

QMimeData* plain(const QString& text) {
    auto* data = new QMimeData;
    data->setText(text);
    return data;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PastePipeline,
    testing::Values(
        PipelineCase{"OwnType", ExtensionCatalogue::Preset::full,
                     [] {
                         const PlatformRichTextCodec codec;
                         return ClipboardExtension::mimeData(ownDocument(), &codec);
                     },
                     QString::fromUtf8("Own\n• item"), "h1"},
        PipelineCase{"Rtf", ExtensionCatalogue::Preset::full,
                     [] {
                         auto* data = new QMimeData;
                         data->setData(ClipboardFormat::Rtf, wordProcessorRtf());
                         data->setText("Report\nbody");
                         return data;
                     },
                     "Report\nbody", "h1"},
        PipelineCase{"Html", ExtensionCatalogue::Preset::full,
                     [] {
                         return html("<h2>Title</h2><p><a href=\"javascript:alert(1)\">x</a> "
                                     "<a href=\"https://a.example\">y</a></p>");
                     },
                     "Title\nx y", "h2"},
        PipelineCase{"PlainMarkdown", ExtensionCatalogue::Preset::full,
                     [] { return plain("# Notes\n- item"); }, QString::fromUtf8("Notes\n• item"),
                     "h1"},
        PipelineCase{"PlainText", ExtensionCatalogue::Preset::full,
                     [] { return plain("just words"); }, "just words", ""},
        PipelineCase{"SlackDelta", ExtensionCatalogue::Preset::full,
                     [] {
                         auto* data = new QMimeData;
                         data->setData(ClipboardFormat::WebCustomData,
                                       slackCustomData(R"j({"ops":[{"insert":"Hi"},
                                           {"insert":"\n","attributes":{"header":1}},
                                           {"insert":"there"}]})j"));
                         data->setText("Hi\nthere");
                         return data;
                     },
                     "Hi\nthere", "h1"},
        // Formatting nested past what the readers take: its words, as plain text.
        PipelineCase{"HtmlNestedTooDeep", ExtensionCatalogue::Preset::full,
                     [] {
                         auto* data = new QMimeData;
                         data->setHtml(QString("<div>").repeated(10000) + "hello &amp; deep" +
                                       QString("</div>").repeated(10000));
                         return data;
                     },
                     "hello & deep", ""},
        PipelineCase{"RtfNestedTooDeep", ExtensionCatalogue::Preset::full,
                     [] {
                         auto* data = new QMimeData;
                         data->setData(ClipboardFormat::Rtf,
                                       "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}" +
                                           QByteArray("{").repeated(100000) + "deep\\par text" +
                                           QByteArray("}").repeated(100000) + "}");
                         return data;
                     },
                     "deep\ntext", ""},
        PipelineCase{"RtfNeverClosed", ExtensionCatalogue::Preset::full,
                     [] {
                         auto* data = new QMimeData;
                         data->setData(ClipboardFormat::Rtf,
                                       "{\\rtf1\\ansi " + QByteArray("{\\b ").repeated(100000) +
                                           "unclosed \\u8212? text");
                         return data;
                     },
                     QString::fromUtf8("unclosed \u2014 text"), ""},
        PipelineCase{"Oversized", ExtensionCatalogue::Preset::full,
                     [] { return plain(QString(MaxPasteLength + 10, 'a')); },
                     QString(MaxPasteLength, 'a'), ""},
        PipelineCase{"MinimalEditorStillDropsScriptLinks", ExtensionCatalogue::Preset::minimal,
                     [] {
                         AttributedText linked("x y", EditorContext::defaultTypingAttributes());
                         linked.addAttribute(TextKey::Link, QUrl("javascript:alert(1)"), {0, 1});
                         linked.addAttribute(TextKey::Link, QUrl("file:///etc/passwd"), {2, 1});
                         auto* data = new QMimeData;
                         data->setData(ClipboardFormat::Rtf,
                                       *PlatformRichTextCodec().writeRtf(linked));
                         return data;
                     },
                     "x y", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// What a paste leaves out is said above the text: the part past the size cap, a formatting that
// could not be read (whether a plain flavour stood in or the rich one's own words did).
TEST(PastePipelineNotices, WhatAPasteLeftOutIsSaid) {
    struct Case {
        const char* name;
        std::function<QMimeData*()> clipboard;
        QString says;
    };
    const QString deep =
        QString("<div>").repeated(1000) + "deep" + QString("</div>").repeated(1000);
    const std::vector<Case> cases = {
        {"plain", [] { return plain("words"); }, ""},
        {"too long", [] { return plain(QString(MaxPasteLength + 10, 'a')); },
         QStringLiteral("Only the first %1 characters of %2 were pasted")
             .arg(QLocale().toString(qint64(MaxPasteLength)),
                  QLocale().toString(qint64(MaxPasteLength + 10)))},
        {"deep HTML alone",
         [&] {
             auto* data = new QMimeData;
             data->setHtml(deep);
             return data;
         },
         "Its formatting could not be read, so the text was pasted without it."},
        {"deep HTML beside its plain text",
         [&] {
             auto* data = new QMimeData;
             data->setHtml(deep);
             data->setText("deep");
             return data;
         },
         "Its formatting could not be read, so the text was pasted without it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualScheduler scheduler;
        EditorViewAssembly editor({scheduler, scheduler, std::make_shared<PlatformRichTextCodec>()},
                                  ExtensionCatalogue::Preset::full);
        QApplication::clipboard()->setMimeData(c.clipboard());
        editor.view().paste();
        scheduler.runUntilIdle();
        if (c.says.isEmpty()) {
            EXPECT_TRUE(editor.view().pasteNotice().text().isEmpty());
        } else {
            EXPECT_TRUE(editor.view().pasteNotice().text().contains(c.says))
                << editor.view().pasteNotice().text().toStdString();
        }
    }
}

// A paste too large for one turn goes in a part a turn: the view takes no typing meanwhile, the
// whole is one undo step, and Cancel stops it between parts with what is in kept (and undoable).
TEST(PasteInParts, ALargePasteGoesInAPartATurnAsOneUndoStepAndStopsOnCancel) {
    QString lines;
    for (int n = 0; lines.size() < 300'000; ++n)
        lines += QString("Line %1 of a long letter, with enough words in it.\n").arg(n);
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "to the end");
        VirtualScheduler scheduler;
        EditorViewAssembly editor({scheduler, scheduler, std::make_shared<PlatformRichTextCodec>()},
                                  ExtensionCatalogue::Preset::full);
        WickTextView& view = editor.view();
        view.storage().setAttributedText(
            AttributedText("x", EditorContext::defaultTypingAttributes()));
        view.storage().setSelectedRange({1, 0});
        view.removeAllUndoActions();
        QApplication::clipboard()->setMimeData(plain(lines));
        view.paste();
        ASSERT_TRUE(view.isPasting());
        EXPECT_TRUE(view.isReadOnly()) << "no typing into a paste under way";
        EXPECT_TRUE(view.pasteNotice().offersCancel());
        EXPECT_LE(view.storage().length(), 1 + 2 * WickTextView::PastePartLength)
            << "one part in the first turn";
        if (cancel) {
            scheduler.advance(std::chrono::milliseconds(1));
            EXPECT_TRUE(view.isPasting()) << "a part a turn";
            view.pasteNotice().press();
        }
        scheduler.runUntilIdle();
        EXPECT_FALSE(view.isPasting());
        EXPECT_FALSE(view.isReadOnly());
        const QString text = view.storage().string();
        if (cancel) {
            EXPECT_LT(text.size(), lines.size());
            EXPECT_TRUE(view.pasteNotice().text().startsWith("Paste stopped"));
        } else {
            QString expected = "x" + lines;
            while (expected.endsWith('\n'))
                expected.chop(1);
            QString got = text;
            while (got.endsWith('\n'))
                got.chop(1);
            EXPECT_EQ(got, expected) << "every part, in order";
            EXPECT_TRUE(view.pasteNotice().text().isEmpty());
        }
        EXPECT_TRUE(lines.startsWith(text.mid(1)));
        view.undo();
        EXPECT_EQ(view.storage().string(), "x") << "one undo step";
    }
}

// Sanitising gives pasted rich text the editor's font and colour.
TEST(PastePipelineLook, ForeignRtfTakesTheEditorsLook) {
    VirtualScheduler scheduler;
    EditorViewAssembly editor({scheduler, scheduler, std::make_shared<PlatformRichTextCodec>()},
                              ExtensionCatalogue::Preset::full);
    auto* data = new QMimeData;
    data->setData(ClipboardFormat::Rtf, wordProcessorRtf());
    QApplication::clipboard()->setMimeData(data);
    editor.view().paste();
    const TextAttributes body = editor.view().storage().attributesAt(8);
    EXPECT_EQ(TextAttr::font(body), EditorContext::defaultFont());
    EXPECT_EQ(TextAttr::color(body, TextKey::ForegroundColor), EditorContext::defaultTextColor());
}

} // namespace
