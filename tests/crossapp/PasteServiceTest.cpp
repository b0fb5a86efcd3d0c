#include "crossapp/PasteService.h"

#include "editor/core/DocumentAnnotations.h"
#include "editor/core/EditorContext.h"
#include "editor/core/HeadlessTextView.h"
#include "editor/features/EditorAssembly.h"
#include "expansion/ExpansionAssembly.h"
#include "platform/text/PlainText.h"

#include "crossapp/CrossApplicationPlatform.h"
#include "editor/core/RichTextCodec.h"
#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"
#include "logging/Log.h"
#include "platform/accessibility/AccessibilityReader.h"
#include "platform/input/InputError.h"
#include "platform/input/InputObserver.h"
#include "platform/input/KeyGrabber.h"
#include "platform/input/RecordingKeyInjector.h"
#include "platform/pasteboard/InMemoryPasteboard.h"
#include "platform/windows/FrontmostApplicationSource.h"
#include "settings/Preferences.h"
#include "support/LogCapture.h"
#include "support/TaskTestUtil.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <chrono>

using namespace penwick;
using namespace std::chrono_literals;

namespace {

class FakeSound final : public PasteFeedbackSound {
public:
    bool ready = true;
    int plays = 0;
    bool isReady() const override { return ready; }
    void playFromStart() override { ++plays; }
};

QByteArray imageBytes(const char* format) {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

AttributedText withImage(const QString& before, const QByteArray& bytes, const QString& mime) {
    AttributedText text(before);
    TextAttachment image;
    image.contents = bytes;
    image.mimeType = mime;
    image.fileName = "picture";
    text.append(QString(AttachmentCharacter), {{TextKey::Attachment, QVariant::fromValue(image)}});
    return text;
}

AttributedText bold(const QString& string) {
    TextFont font;
    font.weight = TextFont::Bold;
    return AttributedText(string, {{TextKey::Font, QVariant::fromValue(font)}});
}

class PasteServiceTest : public ::testing::Test {
protected:
    PasteServiceTest() {
        services = std::make_unique<ExpansionServices>(makeExpansionServices(
            {platform, defaults, scheduler, codec, defaultHtmlConverters(), &sound}));
    }
    PasteService& paste() { return *services->pasteService; }
    InMemoryPasteboard& pasteboard() {
        return static_cast<InMemoryPasteboard&>(*platform.pasteboard);
    }
    RecordingKeyInjector& injector() {
        return static_cast<RecordingKeyInjector&>(*platform.injector);
    }
    InMemoryFrontmostApplication& frontmost() {
        return static_cast<InMemoryFrontmostApplication&>(*platform.frontmost);
    }
    PasteboardItem item() const { return platform.pasteboard->contents(); }

    test::LogCapture log;
    CrossApplicationPlatform platform = CrossApplicationPlatform::inMemory();
    UserDefaults defaults;
    VirtualScheduler scheduler;
    PlatformRichTextCodec codec;
    FakeSound sound;
    std::unique_ptr<ExpansionServices> services;
};

TEST_F(PasteServiceTest, TemplateWithEditorHtmlWritesEveryFlavourFromIt) {
    TemplateContent content;
    content.body = "Hello world";
    content.richBodyHTML = "<p><b>Hello</b> world</p>";
    content.annotationsData = QByteArray(R"({"headings":[]})");
    paste().copyTemplateContentToClipboard(content, "Title");

    EXPECT_EQ(item().types(), (QStringList{PasteboardType::Plain, PasteboardType::Rtf,
                                           PasteboardType::Html, PasteboardType::Own}));
    EXPECT_EQ(item().string(), QString("Hello world"));
    EXPECT_EQ(item().data(PasteboardType::Html), QByteArray("<b>Hello</b> world"));
    EXPECT_EQ(item().data(PasteboardType::Own), content.annotationsData);
    const auto rtf = codec.readRtf(*item().data(PasteboardType::Rtf));
    ASSERT_TRUE(rtf);
    EXPECT_EQ(rtf->string().trimmed(), "Hello world");
    EXPECT_TRUE(log.contains(
        "copyTemplateContentToClipboard {bodyChars=11, hasOriginalRTF=false, hasRTF=false, "
        "hasWebHTML=true}",
        "helperWick"));
    EXPECT_TRUE(log.contains("Template paste — html-first branch {htmlBytes=25, wroteRTFD=false}"));
}

// A browser starts a new paragraph for a wrapping <p>: the first paragraph goes out bare, so it
// continues the line the caret is on, and the blocks after it stay blocks.
TEST_F(PasteServiceTest, TheHtmlFlavoursFirstParagraphContinuesTheTargetsLine) {
    const std::pair<QString, QByteArray> cases[] = {
        {"<p><b>Best regards</b>, Ann</p><ul><li><p>one</p></li></ul><p>See <a "
         "href=\"https://x.test/\">x</a></p>",
         "<b>Best regards</b>, Ann<ul><li><p>one</p></li></ul><p>See <a "
         "href=\"https://x.test/\">x</a></p>"},
        {"\n<p style=\"text-align:center\">a</p>\n<p>b</p>", "\na\n<p>b</p>"},
        {"<div>a</div><div>b</div>", "a<div>b</div>"},
        {"<p>a<ul><li>b</li></ul>", "a<ul><li>b</li></ul>"},
        // A text that opens with another block keeps it.
        {"<ul><li><p>one</p></li></ul><p>b</p>", "<ul><li><p>one</p></li></ul><p>b</p>"},
        {"<h1>Title</h1><p>b</p>", "<h1>Title</h1><p>b</p>"},
        {"a <p>b</p>", "a <p>b</p>"},
    };
    for (const auto& [html, served] : cases) {
        TemplateContent content;
        content.body = "text";
        content.richBodyHTML = html;
        paste().copyTemplateContentToClipboard(content, "Title");
        EXPECT_EQ(item().data(PasteboardType::Html), served) << html.toStdString();
    }

    // A tool's result, written as HTML by the program itself.
    paste().copyRichText(bold("fixed"));
    const QByteArray html = item().data(PasteboardType::Html).value_or(QByteArray());
    EXPECT_TRUE(html.contains("fixed")) << html.toStdString();
    EXPECT_FALSE(html.contains("<p")) << html.toStdString();
}

TEST_F(PasteServiceTest, TemplateWithoutUsableHtmlTakesTheStoredRichBody) {
    const QByteArray rtf = *codec.writeRtf(bold("Signed"));
    const QByteArray package = *codec.writeRtfd(withImage("Logo ", imageBytes("PNG"), "image/png"));
    struct Case {
        const char* name;
        TemplateContent content;
        QStringList types;
    };
    TemplateContent emptyHtml{"Signed", rtf, {}, QString(""), {}, {}};
    TemplateContent unreadableHtml{"Signed", rtf, {}, QString("<p></p>"), {}, QByteArray("{}")};
    TemplateContent originalWins{"Logo", rtf, {}, {}, package, {}};
    TemplateContent plainOnly{"Just text", {}, {}, {}, {}, QByteArray("{}")};
    const Case cases[] = {
        {"empty html, rtf stored",
         emptyHtml,
         {PasteboardType::Plain, PasteboardType::Rtf, PasteboardType::Html}},
        {"html that reads as nothing",
         unreadableHtml,
         {PasteboardType::Plain, PasteboardType::Rtf, PasteboardType::Own, PasteboardType::Html}},
        {"original package preferred",
         originalWins,
         {PasteboardType::Plain, PasteboardType::RtfPackage, PasteboardType::Rtf,
          PasteboardType::Html, PasteboardType::Png}},
        {"no rich body", plainOnly, {PasteboardType::Plain, PasteboardType::Own}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        paste().copyTemplateContentToClipboard(c.content, "Title");
        EXPECT_EQ(item().types(), c.types);
        EXPECT_TRUE(log.contains("Template paste — legacy rtf branch"));
    }
    // Stored RTF is written afresh for the other program, with the same text and formatting; a
    // stored package unchanged, with RTF made from it.
    paste().copyTemplateContentToClipboard(emptyHtml, "Title");
    const auto written = codec.readRtf(item().data(PasteboardType::Rtf).value_or(""));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->string().trimmed(), "Signed");
    EXPECT_TRUE(written->attribute(TextKey::Font, 0).value<TextFont>().isBold());
    EXPECT_TRUE(log.contains("hasWebHTML=true"));
    paste().copyTemplateContentToClipboard(originalWins, "Title");
    EXPECT_EQ(item().data(PasteboardType::RtfPackage), package);
    EXPECT_EQ(item().data(PasteboardType::Png), imageBytes("PNG"));
}

// What goes to another program leaves the editor's own look behind: no font face, size or text
// colour the user did not set (Writer took "sans-serif", 13 pt and #1D1D1F for every pasted
// template), while the template's bold, its link, a heading's size and a colour of its own stay.
TEST_F(PasteServiceTest, PastedRichTextCarriesNoneOfTheEditorsDefaults) {
    const TextFont editorFont = EditorContext::defaultFont();
    const QVariant editorColor = QVariant::fromValue(EditorContext::defaultTextColor());
    const QVariant editorParagraph = QVariant::fromValue(EditorContext::defaultParagraphStyle());
    AttributedText text;
    text.append("Kind regards", {{TextKey::Font, QVariant::fromValue(editorFont.withBold(true))},
                                 {TextKey::ForegroundColor, editorColor},
                                 {TextKey::ParagraphStyle, editorParagraph}});
    text.append(", Ann ", {{TextKey::Font, QVariant::fromValue(editorFont)},
                           {TextKey::ForegroundColor, editorColor},
                           {TextKey::ParagraphStyle, editorParagraph}});
    text.append("urgent",
                {{TextKey::Font, QVariant::fromValue(editorFont)},
                 {TextKey::ForegroundColor, QVariant::fromValue(QColor(0xD7, 0x00, 0x15))},
                 {TextKey::ParagraphStyle, editorParagraph}});
    text.append("\nBig", {{TextKey::Font, QVariant::fromValue(editorFont.withPointSize(24))}});

    struct Case {
        const char* name;
        std::function<void()> copy;
    };
    TemplateContent stored;
    stored.body = text.string();
    stored.richBody = codec.writeRtf(text);
    const Case cases[] = {
        {"a tool's result", [&] { paste().copyRichText(text); }},
        {"a template stored as RTF",
         [&] { paste().copyTemplateContentToClipboard(stored, "Title"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.copy();
        const QByteArray rtf = item().data(PasteboardType::Rtf).value_or("");
        EXPECT_FALSE(rtf.contains("sans-serif")) << rtf.toStdString();
        EXPECT_FALSE(rtf.contains("\\fs26")) << rtf.toStdString();
        EXPECT_FALSE(rtf.contains("\\red29\\green29\\blue31")) << rtf.toStdString();
        EXPECT_FALSE(rtf.contains("\\sa280")) << rtf.toStdString();
        EXPECT_TRUE(rtf.contains("\\b ")) << rtf.toStdString();
        EXPECT_TRUE(rtf.contains("\\red215\\green0\\blue21")) << rtf.toStdString();
        EXPECT_TRUE(rtf.contains("\\fs48")) << rtf.toStdString();
        const QByteArray html = item().data(PasteboardType::Html).value_or("");
        EXPECT_FALSE(html.contains("font-size: 13px")) << html.toStdString();
        EXPECT_TRUE(html.contains("Kind regards")) << html.toStdString();
    }
    // The program's own stored form keeps the editor's look: only a paste leaves it behind.
    EXPECT_TRUE(stored.richBody->contains("\\red29\\green29\\blue31"));
}

TEST_F(PasteServiceTest, TheTemplatesPlainFlavourIsThePlainFormOfItsRichBody) {
    // Stored by an earlier version with the web page's padded text as the body.
    TemplateContent web;
    web.body = "Thanks,\n\n\n\n\nfirst\n\n\n\nsecond";
    web.richBodyHTML = "<p>Thanks,</p><ul><li><p>first</p></li><li><p>second</p></li></ul>";
    paste().copyTemplateContentToClipboard(web, "Title");
    EXPECT_EQ(item().string(), QString("Thanks,\n• first\n• second"));

    // A body without a rich form is pasted as it was written.
    TemplateContent plain;
    plain.body = "Hi,\n\n\nBye";
    paste().copyTemplateContentToClipboard(plain, "Title");
    EXPECT_EQ(item().string(), plain.body);
}

// The native editor writes its rich form for every template, naming its own font, size, colour
// and paragraph spacing throughout: read back through the program's converters, a template with
// nothing more is typed by the input method, while bold, a link, a list, a heading, a colour or a
// size of its own keeps it on the paste route. The web editor's HTML alike; a rich form that
// cannot be read is pasted.
TEST_F(PasteServiceTest, OnlyATemplateWhoseRichFormSaysNoMoreThanItsTextIsTyped) {
    const EditorCollaborators collaborators{scheduler, scheduler,
                                            std::make_shared<PlatformRichTextCodec>()};
    // As the native editor's pane exports what was typed, then `edit` made of it.
    const auto written = [&](const std::function<void(EditorContext&, TextStorage&)>& edit) {
        HeadlessEditorAssembly editor(collaborators);
        TextStorage& storage = editor.storage();
        storage.setAttributedText(AttributedText(QStringLiteral("Kind regards, Ann\nReplies"),
                                                 EditorContext::defaultTypingAttributes()));
        storage.setTypingAttributes(EditorContext::defaultTypingAttributes());
        edit(editor.context(), storage);
        TemplateContent content;
        content.body = PlainText::of(storage.attributedText());
        content.richBody = editor.context().exportRichTextData();
        if (const DocumentAnnotations notes =
                DocumentAnnotations::extract(storage.attributedText());
            !notes.isEmpty())
            content.annotationsData = notes.encoded();
        return content;
    };
    const auto command = [](const char* name, TextRange range) {
        return [name, range](EditorContext& context, TextStorage& storage) {
            storage.setSelectedRange(range);
            ASSERT_TRUE(context.executeCommand(QString::fromLatin1(name))) << name;
        };
    };
    const auto attribute = [](const QString& key, QVariant value) {
        return [key, value](EditorContext&, TextStorage& storage) {
            storage.addAttribute(key, value, {0, 4});
        };
    };
    TextFont large = EditorContext::defaultFont();
    large.pointSize = 20;
    struct Case {
        const char* name;
        std::function<void(EditorContext&, TextStorage&)> edit;
        bool formatted;
    };
    const std::vector<Case> cases = {
        {"typed as it is", [](EditorContext&, TextStorage&) {}, false},
        {"bold", command("toggleBold", {14, 3}), true},
        {"italic", command("toggleItalic", {0, 4}), true},
        {"a bullet list", command("toggleBulletList", {0, 0}), true},
        {"a heading", command("toggleHeading", {0, 0}), true},
        {"a link", attribute(TextKey::Link, QUrl(QStringLiteral("https://help.example.com"))),
         true},
        {"a colour", attribute(TextKey::ForegroundColor, QColor(Qt::red)), true},
        {"a size", attribute(TextKey::Font, QVariant::fromValue(large)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TemplateContent content = written(c.edit);
        ASSERT_TRUE(content.richBody);
        EXPECT_EQ(paste().carriesFormatting(content), c.formatted);
    }

    const std::pair<const char*, bool> html[] = {
        {"<p>Kind regards, Ann</p><p>Replies</p>", false},
        {"<p>Kind regards, <strong>Ann</strong></p>", true},
        {"<p><a href=\"https://help.example.com\">Help</a></p>", true},
        {"<ul><li><p>Replies</p></li></ul>", true},
        {"<p><span style=\"color: #ff0000\">Ann</span></p>", true},
    };
    for (const auto& [body, formatted] : html) {
        SCOPED_TRACE(body);
        TemplateContent content;
        content.body = QStringLiteral("Kind regards, Ann");
        content.richBodyHTML = QString::fromUtf8(body);
        EXPECT_EQ(paste().carriesFormatting(content), formatted);
    }
    TemplateContent plain;
    plain.body = QStringLiteral("Kind regards");
    EXPECT_FALSE(paste().carriesFormatting(plain));
    plain.richBody = QByteArrayLiteral("not a rich form");
    EXPECT_TRUE(paste().carriesFormatting(plain));
}

TEST_F(PasteServiceTest, EmptyContentIsRefusedAndLeavesThePasteboardAlone) {
    PasteboardItem before;
    before.setString("the user's clipboard");
    pasteboard().putFromElsewhere(before);

    TemplateContent empty;
    try {
        paste().copyTemplateContentToClipboard(empty, "");
        FAIL() << "no error";
    } catch (const PasteError& error) {
        EXPECT_EQ(error.pasteCode(), PasteError::emptyContent);
        EXPECT_EQ(error.userMessage(), "Template content is empty — nothing to paste.");
    }
    EXPECT_THROW(paste().copyRichText(AttributedText()), PasteError);
    EXPECT_THROW(paste().copyPlainText(""), PasteError);
    paste().writeEditorCopy("", "");
    EXPECT_EQ(pasteboard().writeCount(), 0);
    EXPECT_EQ(item(), before);
    EXPECT_TRUE(log.contains("Attempted to copy empty template to clipboard"));
    EXPECT_TRUE(log.contains("Attempted to copy empty rich content to clipboard"));
    EXPECT_TRUE(log.contains("Attempted to copy empty content to clipboard"));

    // The title stands in for an empty body.
    paste().copyTemplateContentToClipboard(empty, "Title");
    EXPECT_EQ(item().types(), QStringList{PasteboardType::Plain});
    EXPECT_EQ(item().string(), QString("Title"));
}

TEST_F(PasteServiceTest, RichTextKeepsLineSeparatorsOutOfThePlainFlavourOnly) {
    AttributedText text = bold(QString("one") + QChar::LineSeparator + "two");
    paste().copyRichText(text);
    EXPECT_EQ(item().types(), (QStringList{PasteboardType::Plain, PasteboardType::Rtf,
                                           PasteboardType::Own, PasteboardType::Html}));
    EXPECT_EQ(item().string(), QString("one\ntwo"));
    const auto rtf = codec.readRtf(*item().data(PasteboardType::Rtf));
    ASSERT_TRUE(rtf);
    EXPECT_TRUE(rtf->string().contains(QChar::LineSeparator));
    EXPECT_EQ(item().data(PasteboardType::Own), DocumentAnnotations().encoded());
    EXPECT_TRUE(log.contains("Copied rich content to clipboard {hasAnnotations=false, "
                             "storageLength=7}"));

    // An image: the package and a PNG join, a JPEG becomes PNG, the plain text has no
    // placeholder character.
    paste().copyRichText(withImage("Logo ", imageBytes("JPG"), "image/jpeg"));
    EXPECT_EQ(item().types(),
              (QStringList{PasteboardType::Plain, PasteboardType::RtfPackage, PasteboardType::Rtf,
                           PasteboardType::Png, PasteboardType::Own, PasteboardType::Html}));
    EXPECT_EQ(item().string(), QString("Logo "));
    QImage png;
    ASSERT_TRUE(png.loadFromData(*item().data(PasteboardType::Png), "PNG"));
    EXPECT_EQ(png.size(), QSize(4, 3));
}

TEST_F(PasteServiceTest, PlainTextAndEditorCopies) {
    paste().copyPlainText("plain ✓");
    EXPECT_EQ(item().types(), QStringList{PasteboardType::Plain});
    EXPECT_TRUE(log.contains("Template content placed on clipboard {length=7}"));

    paste().writeEditorCopy("<p><i>web</i> copy</p>", "web copy");
    EXPECT_EQ(item().types(),
              (QStringList{PasteboardType::Plain, PasteboardType::Html, PasteboardType::Rtf}));
    EXPECT_TRUE(log.contains("Editor copy: clean clipboard written {html_bytes=22, text_chars=8}",
                             "editor"));
    paste().writeEditorCopy("<p>only html</p>", "");
    EXPECT_EQ(item().types(), (QStringList{PasteboardType::Html, PasteboardType::Rtf}));
}

TEST_F(PasteServiceTest, PastePostsCtrlVOrCtrlShiftVInTerminalsAndPlaysTheSoundAfterwards) {
    defaults.setValue(userDefaultsKey(SoundFeedbackTool::snippet), true);
    const KeyChord ctrlV{VirtualKey::V, InputModifier::Command};
    int playsWhenPosted = -1;
    injector().setOnTap([&](const RecordingKeyInjector::Tap&) { playsWhenPosted = sound.plays; });

    paste().simulatePaste(SoundFeedbackTool::snippet);
    EXPECT_EQ(injector().taps(), (QList<RecordingKeyInjector::Tap>{{ctrlV, 1}}));
    EXPECT_EQ(sound.plays, 0) << "the sound plays after the call returns";
    scheduler.runPending();
    EXPECT_EQ(playsWhenPosted, 0);
    EXPECT_EQ(sound.plays, 1);
    EXPECT_TRUE(log.contains("Paste key simulated successfully", "helperWick"));

    // The key each program pastes with, by its WM_CLASS.
    struct Case {
        const char* instance;
        const char* wmClass;
        KeyChord key;
    };
    const KeyChord shiftInsert{VirtualKey::Help, InputModifier::Shift};
    const KeyChord ctrlShiftV{VirtualKey::V, InputModifier::Command | InputModifier::Shift};
    const Case cases[] = {
        {"xterm", "XTerm", shiftInsert},
        {"urxvt", "URxvt", shiftInsert},
        {"st-256color", "st-256color", shiftInsert},
        {"uxterm", "UXTerm", shiftInsert},
        {"xfce4-terminal", "Xfce4-terminal", ctrlShiftV},
        {"konsole", "konsole", ctrlShiftV},
        {"kitty", "kitty", ctrlShiftV},
        {"Alacritty", "Alacritty", ctrlShiftV},
        {"mousepad", "Mousepad", ctrlV},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wmClass);
        ApplicationIdentity program;
        program.wmInstance = c.instance;
        program.wmClass = c.wmClass;
        frontmost().setFrontmost(program);
        paste().copyPlainText(c.wmClass);
        paste().simulatePaste();
        EXPECT_EQ(injector().taps().last().chord, c.key);
        // Shift+Insert pastes PRIMARY, which then holds what was copied.
        EXPECT_EQ(pasteboard().primaryContents().string() == QString(c.wmClass),
                  c.key == shiftInsert);
    }
    // No kind, a kind switched off, a sound not warmed up: silence.
    defaults.setValue(userDefaultsKey(SoundFeedbackTool::dictation), false);
    paste().simulatePaste(SoundFeedbackTool::dictation);
    sound.ready = false;
    paste().simulatePaste(SoundFeedbackTool::snippet);
    scheduler.runPending();
    EXPECT_EQ(sound.plays, 1);
}

TEST_F(PasteServiceTest, PasteFailuresPostNothingAndQueueNoSound) {
    struct Case {
        const char* name;
        std::function<void(CrossApplicationPlatform&)> setUp;
        PasteError::Code code;
        QString logLine;
    };
    const Case cases[] = {
        {"session without cross-application input",
         [](CrossApplicationPlatform& p) { p = CrossApplicationPlatform::inMemory(false); },
         PasteError::accessibilityDenied,
         "Paste blocked — this session lets no program send keys to another"},
        {"no display to post to",
         [](CrossApplicationPlatform& p) {
             static_cast<RecordingKeyInjector&>(*p.injector).setAvailable(false);
         },
         PasteError::eventSourceCreationFailed, "Cannot send keys: the X server offers no XTEST"},
        {"keys refused",
         [](CrossApplicationPlatform& p) {
             static_cast<RecordingKeyInjector&>(*p.injector)
                 .failNextTap(InputError(InputError::KeyUnmapped, "no V"));
         },
         PasteError::eventCreationFailed, "Failed to send the paste key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CrossApplicationPlatform local = CrossApplicationPlatform::inMemory();
        c.setUp(local);
        ExpansionServices built =
            makeExpansionServices({local, defaults, scheduler, codec, {}, &sound});
        try {
            built.pasteService->simulatePaste(SoundFeedbackTool::snippet);
            ADD_FAILURE() << "no error";
        } catch (const PasteError& error) {
            EXPECT_EQ(error.pasteCode(), c.code);
        }
        EXPECT_TRUE(static_cast<RecordingKeyInjector&>(*local.injector).taps().isEmpty());
        EXPECT_EQ(built.pasteService->canPasteIntoOtherApplications(),
                  c.code == PasteError::eventCreationFailed);
        EXPECT_TRUE(log.contains(c.logLine, "helperWick"));
        scheduler.runPending();
        EXPECT_EQ(sound.plays, 0);
    }
    EXPECT_EQ(PasteError(PasteError::accessibilityDenied).userMessage(),
              "Pasting into other programs needs an X11 session (or XWayland) whose X "
              "server offers XTEST.");
}

TEST(CrossApplicationPlatform, UnderWaylandTheFeaturesAreOffAndSayWhy) {
    test::LogCapture log;
    VirtualScheduler scheduler;
    const DisplaySession wayland{DisplaySession::Kind::wayland};
    CrossApplicationPlatform platform = CrossApplicationPlatform::create(wayland, scheduler);
    EXPECT_EQ(platform.backend, "unavailable");
    EXPECT_TRUE(log.contains("Cross-application backend chosen {backend=unavailable, "
                             "session=wayland}",
                             "app"));
    EXPECT_TRUE(log.contains(wayland.unavailableMessage(), "app"));
    EXPECT_FALSE(platform.injector->isAvailable());
    EXPECT_FALSE(platform.accessibility->isAvailable());
    EXPECT_EQ(platform.makeKeyGrabber()->grab({VirtualKey::Space, InputModifier::Option}),
              KeyGrabber::GrabResult::unavailable);
    EXPECT_THROW(platform.makeInputObserver("tap")->start([](const InputEvent&) {}), InputError);

    // Copying still works: only the paste into another program is refused.
    UserDefaults defaults;
    PlatformRichTextCodec codec;
    ExpansionServices services =
        makeExpansionServices({platform, defaults, scheduler, codec, {}, nullptr});
    services.pasteService->copyPlainText("copy only");
    EXPECT_EQ(platform.pasteboard->string(), QString("copy only"));
    EXPECT_THROW(services.pasteService->simulatePaste(), PasteError);
}

ApplicationIdentity program(const QString& instance, const QString& wmClass, quint32 window) {
    ApplicationIdentity identity;
    identity.wmInstance = instance;
    identity.wmClass = wmClass;
    identity.windowId = window;
    identity.processId = window / 16;
    return identity;
}

// A paste on the virtual clock: the user's clipboard saved, the content pasted, and the saved
// content put back once the target itself fetched it; a clipboard manager's fetch is no paste.
TEST_F(PasteServiceTest, APasteLandsOnlyWhenTheTargetFetchesIt) {
    PasteboardItem users;
    users.setString("user's text");
    users.set(PasteboardType::Html, "<i>user's</i> text");
    pasteboard().putFromElsewhere(users);
    QStringList told;
    paste().tellUser = [&](const QString& notice) { told.append(notice); };
    const ApplicationIdentity editor = program("mousepad", "Mousepad", 0x400010);
    frontmost().setFrontmost(editor);

    // `fetch`: who fetches the content 30 ms after the paste key.
    auto pasteOnce = [&](std::function<void()> fetch, AfterPaste after) {
        const quint64 ticket = paste().beginPaste();
        paste().copyPlainText("snippet");
        paste().simulatePaste();
        if (fetch)
            scheduler.postAfter(30ms, fetch);
        return test::start(paste().finishPaste(ticket, after));
    };

    auto landed =
        pasteOnce([&] { pasteboard().fetch(PasteboardType::Plain); }, AfterPaste::restoreClipboard);
    EXPECT_EQ(pasteboard().pasteTarget(), (PasteTarget{0x400010, 0x40001}));
    scheduler.advance(30ms);
    // A second flavour right after is part of the same paste.
    scheduler.advance(100ms);
    pasteboard().fetch(PasteboardType::Html);
    EXPECT_EQ(item().string(), QString("snippet")) << "still fetching: not put back yet";
    scheduler.advance(PasteService::PasteSettleWait);
    ASSERT_TRUE(landed->finished);
    EXPECT_TRUE(*landed->value);
    EXPECT_EQ(item(), users);
    EXPECT_EQ(pasteboard().pasteTarget(), std::nullopt) << "no target once it ended";

    // The manager fetches, the target never does: a failure, and the content stays to paste by
    // hand; the user hears of it once per program.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto never = pasteOnce([&] { pasteboard().fetchAsManager(PasteboardType::Plain); },
                               AfterPaste::restoreClipboard);
        scheduler.advance(PasteService::DefaultPasteLandingWait - 1ms);
        EXPECT_FALSE(never->finished);
        scheduler.advance(1ms);
        ASSERT_TRUE(never->finished);
        EXPECT_FALSE(*never->value);
        EXPECT_EQ(item().string(), QString("snippet"));
    }
    EXPECT_TRUE(log.containsAt(Log::systemLogType(Log::Level::warning),
                               "Paste target did not fetch the content in time — it stays on "
                               "the clipboard {pid=262145, target=Mousepad, window=0x400010, "
                               "wmClass=Mousepad}",
                               "helperWick"));
    EXPECT_EQ(told, QStringList{"Couldn't paste into Mousepad: the text is on the clipboard"});

    // The helper panel's template stays on the clipboard once pasted.
    pasteboard().putFromElsewhere(users);
    auto kept =
        pasteOnce([&] { pasteboard().fetch(PasteboardType::Plain); }, AfterPaste::keepOnClipboard);
    scheduler.advance(1s);
    ASSERT_TRUE(kept->finished && *kept->value);
    EXPECT_EQ(item().string(), QString("snippet"));
}

// A terminal that asks before it takes text of several lines (its question reads the text once
// to show it): the text stays on offer while the question is in front, and the paste lands only
// when the terminal takes it after the user agreed, by fetching it again (Tilix) or by pasting
// the text it showed from a clipboard of its own making (xfce4-terminal). Answered No, the paste
// is refused, said so, and the text stays on the clipboard.
TEST_F(PasteServiceTest, ATerminalsQuestionIsPartOfThePaste) {
    PasteboardItem users;
    users.setString("user's text");
    QStringList told;
    paste().tellUser = [&](const QString& notice) { told.append(notice); };
    const ApplicationIdentity terminal = program("xfce4-terminal", "Xfce4-terminal", 0x400010);
    ApplicationIdentity question = terminal;
    question.windowId = 0x400090;
    const PasteTarget target{terminal.windowId, terminal.processId};
    int shown = 0;
    const auto connection =
        QObject::connect(&paste(), &PasteService::confirmationShown, [&](quint64) { ++shown; });

    enum class Answer { fetchAgain, ownClipboard, no };
    struct Case {
        const char* name;
        Answer answer;
        bool landed;
    };
    const Case cases[] = {{"agreed, fetched again", Answer::fetchAgain, true},
                          {"agreed, pasted from its own clipboard", Answer::ownClipboard, true},
                          {"refused", Answer::no, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pasteboard().putFromElsewhere(users);
        frontmost().setFrontmost(terminal);
        const quint64 ticket = paste().beginPaste();
        paste().copyPlainText("Line one\nLine two\n- an item");
        paste().simulatePaste();
        auto outcome = test::start(paste().finishPaste(ticket, AfterPaste::restoreClipboard));
        // The question reads the text and shows it.
        scheduler.advance(20ms);
        pasteboard().fetch(PasteboardType::Plain);
        scheduler.advance(200ms);
        frontmost().setFrontmost(question);
        // The user reads it for a while; nothing is taken back meanwhile.
        scheduler.advance(30s);
        EXPECT_FALSE(outcome->finished);
        EXPECT_EQ(item().string(), QString("Line one\nLine two\n- an item"));
        frontmost().setFrontmost(terminal);
        if (c.answer == Answer::fetchAgain) {
            scheduler.advance(10ms);
            pasteboard().fetch(PasteboardType::Plain);
        } else if (c.answer == Answer::ownClipboard) {
            PasteboardItem shownText;
            shownText.setString("Line one\nLine two\n- an item");
            pasteboard().putFromElsewhere(shownText, target);
        }
        scheduler.advance(2s);
        ASSERT_TRUE(outcome->finished);
        EXPECT_EQ(*outcome->value, c.landed);
        // Back once the terminal took it; refused, the text stays to paste by hand.
        EXPECT_EQ(item().string(),
                  c.landed ? QString("user's text") : QString("Line one\nLine two\n- an item"));
    }
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(told, QStringList{"The paste into Xfce Terminal was cancelled: the text is on the "
                                "clipboard"});
    EXPECT_TRUE(log.contains("Paste refused in the target's confirmation — nothing was pasted, "
                             "the text stays on the clipboard {target=Xfce Terminal}"));
    EXPECT_FALSE(log.contains("did not fetch the content in time"));

    // One line: nothing to ask, the paste ends once it settled.
    pasteboard().putFromElsewhere(users);
    const quint64 ticket = paste().beginPaste();
    paste().copyPlainText("one line");
    paste().simulatePaste();
    auto single = test::start(paste().finishPaste(ticket, AfterPaste::restoreClipboard));
    scheduler.advance(20ms);
    pasteboard().fetch(PasteboardType::Plain);
    scheduler.advance(PasteService::PasteSettleWait + 1ms);
    ASSERT_TRUE(single->finished && *single->value);

    // Several lines into xterm, which never asks: no wait for a question (it held the user's
    // typing back a second after every expansion).
    frontmost().setFrontmost(program("xterm", "XTerm", 0x600010));
    const quint64 toXterm = paste().beginPaste();
    paste().copyPlainText("Line one\nLine two");
    paste().simulatePaste();
    auto xterm = test::start(paste().finishPaste(toXterm, AfterPaste::restoreClipboard));
    scheduler.advance(20ms);
    pasteboard().fetch(PasteboardType::Plain, true);
    scheduler.advance(PasteService::PasteSettleWait + 1ms);
    ASSERT_TRUE(xterm->finished && *xterm->value);
    EXPECT_EQ(item().string(), QString("user's text"));
    EXPECT_EQ(shown, 3);
    QObject::disconnect(connection);
}

TEST_F(PasteServiceTest, TheXtermFamilyGetsPrimaryTooAndItComesBack) {
    frontmost().setFrontmost(program("xterm", "XTerm", 0x600010));
    PasteboardItem selection;
    selection.setString("selected elsewhere");
    pasteboard().selectElsewhere(selection, PasteTarget{0x800010, 7});
    const quint64 ticket = paste().beginPaste();
    paste().copyPlainText("for xterm");
    EXPECT_EQ(pasteboard().primaryContents().string(), QString("for xterm"));
    paste().simulatePaste();
    EXPECT_EQ(injector().taps().last().chord, (KeyChord{VirtualKey::Help, InputModifier::Shift}));
    auto landed = test::start(paste().finishPaste(ticket, AfterPaste::restoreClipboard));
    pasteboard().fetch(PasteboardType::Plain, true);
    scheduler.advance(1s);
    ASSERT_TRUE(landed->finished && *landed->value);
    EXPECT_EQ(pasteboard().primaryContents().string(), QString("selected elsewhere"));

    // Nothing was selected before: PRIMARY is left to nobody, not to the pasted text.
    pasteboard().selectElsewhere({}, std::nullopt);
    const quint64 second = paste().beginPaste();
    paste().copyPlainText("again");
    paste().simulatePaste();
    auto again = test::start(paste().finishPaste(second, AfterPaste::restoreClipboard));
    pasteboard().fetch(PasteboardType::Plain, true);
    scheduler.advance(1s);
    ASSERT_TRUE(again->finished && *again->value);
    EXPECT_FALSE(pasteboard().ownsPrimary());
    EXPECT_TRUE(pasteboard().primaryContents().isEmpty());
}

// Under XWayland a Wayland clipboard reaches X11 programs once the compositor's bridge has taken
// the selection they paste from: the paste key waits for that, at most X11SelectionWait; Wayland
// programs and X11's own clipboard do not wait.
TEST_F(PasteServiceTest, AnXWaylandProgramWaitsForTheBridgeToTakeTheSelectionItPastes) {
    const auto other = [](X11Selection selection) {
        return selection == X11Selection::primary ? X11Selection::clipboard : X11Selection::primary;
    };
    frontmost().setFrontmost(program("xterm", "XTerm", 0x600010));
    paste().copyPlainText("on X11's own clipboard");
    EXPECT_TRUE(test::start(paste().waitForPasteSelection())->finished);

    pasteboard().bridgeToX11();
    struct Case {
        ApplicationIdentity target;
        std::optional<X11Selection> reads;
    };
    const Case cases[] = {
        {program("xterm", "XTerm", 0x600010), X11Selection::primary},
        {program("mousepad", "Mousepad", 0x600020), X11Selection::clipboard},
        {ApplicationIdentity{}, std::nullopt}, // a Wayland program's field
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.wmClass.toStdString());
        frontmost().setFrontmost(c.target);
        const quint64 ticket = paste().beginPaste();
        // Taken before the write, or the other selection taken after it: neither is the paste's.
        pasteboard().bridgeTakes(X11Selection::primary);
        pasteboard().bridgeTakes(X11Selection::clipboard);
        paste().copyPlainText("for " + c.target.wmClass);
        if (c.reads)
            pasteboard().bridgeTakes(other(*c.reads));
        auto ready = test::start(paste().waitForPasteSelection());
        EXPECT_EQ(ready->finished, !c.reads);
        if (c.reads) {
            scheduler.advance(100ms);
            EXPECT_FALSE(ready->finished);
            pasteboard().bridgeTakes(*c.reads);
            EXPECT_TRUE(ready->finished);
        }
        paste().abandonPaste(ticket);
    }

    // A bridge that never takes it costs the wait, no more, and is told.
    frontmost().setFrontmost(program("xterm", "XTerm", 0x600010));
    const quint64 ticket = paste().beginPaste();
    paste().copyPlainText("never bridged");
    auto ready = test::start(paste().waitForPasteSelection());
    scheduler.advance(PasteService::X11SelectionWait - 1ms);
    EXPECT_FALSE(ready->finished);
    scheduler.advance(1ms);
    EXPECT_TRUE(ready->finished);
    EXPECT_TRUE(log.contains("XWayland did not take the clipboard in time"));
    paste().abandonPaste(ticket);

    // A Wayland program, known or not, gets its paste key once the compositor took the write
    // (and has told the program of it); a compositor that never answers costs the bound.
    for (const ApplicationIdentity& target :
         {ApplicationIdentity{"foot", "foot", {}, 0, 0}, ApplicationIdentity{}}) {
        frontmost().setFrontmost(target);
        pasteboard().holdWrites(true);
        auto waiting = test::start(paste().waitForPasteSelection());
        scheduler.advance(50ms);
        EXPECT_FALSE(waiting->finished);
        pasteboard().holdWrites(false);
        scheduler.advance(1ms);
        EXPECT_TRUE(waiting->finished);
    }
    pasteboard().holdWrites(true);
    auto unanswered = test::start(paste().waitForPasteSelection());
    scheduler.advance(PasteService::WaylandWriteWait);
    EXPECT_TRUE(unanswered->finished);
    pasteboard().holdWrites(false);
}

TEST_F(PasteServiceTest, APasteBegunWhileAnotherRunsKeepsTheUsersClipboard) {
    PasteboardItem users;
    users.setString("the user's");
    pasteboard().putFromElsewhere(users);
    frontmost().setFrontmost(program("mousepad", "Mousepad", 0x400010));
    const quint64 first = paste().beginPaste();
    paste().copyPlainText("first");
    auto firstDone = test::start(paste().finishPaste(first, AfterPaste::restoreClipboard));
    const quint64 second = paste().beginPaste();
    paste().copyPlainText("second");
    auto secondDone = test::start(paste().finishPaste(second, AfterPaste::restoreClipboard));
    pasteboard().fetch(PasteboardType::Plain);
    scheduler.advance(1s);
    ASSERT_TRUE(firstDone->finished && secondDone->finished);
    EXPECT_EQ(item(), users) << "not the first paste's content";

    // A paste whose key never went leaves the user's clipboard as it was.
    const quint64 third = paste().beginPaste();
    paste().copyPlainText("third");
    paste().abandonPaste(third);
    EXPECT_EQ(item(), users);
}

// The keyword goes before the paste key in the same posting: by Backspaces, or in Firefox, for
// which each Backspace is an edit of the page's, selected for the paste to replace, but only
// where a selection of as many characters is the keyword's (no line end among them).
TEST_F(PasteServiceTest, AKeywordIsErasedByBackspacesOrSelectedWhereThatServesTheTarget) {
    const KeyChord back{VirtualKey::Delete, {}};
    const KeyChord select{VirtualKey::LeftArrow, InputModifier::Shift};
    const KeyChord ctrlV{VirtualKey::V, InputModifier::Command};
    struct Case {
        const char* name;
        ApplicationIdentity target;
        PasteErasing erasing;
        QList<std::pair<KeyChord, int>> keys;
    };
    const Case cases[] = {
        {"Firefox ESR, within a line",
         program("Navigator", "firefox-esr", 0x500010),
         {5, true},
         {{select, 5}, {ctrlV, 1}}},
        {"Firefox, within a line",
         program("Navigator", "firefox", 0x500010),
         {6, true},
         {{select, 6}, {ctrlV, 1}}},
        {"Firefox over a line end",
         program("Navigator", "firefox-esr", 0x500010),
         {5, false},
         {{back, 5}, {ctrlV, 1}}},
        {"another editor",
         program("mousepad", "Mousepad", 0x400010),
         {5, true},
         {{back, 5}, {ctrlV, 1}}},
        {"a terminal",
         program("xfce4-terminal", "Xfce4-terminal", 0x600010),
         {5, true},
         {{back, 5}, {{VirtualKey::V, InputModifier::Command | InputModifier::Shift}, 1}}},
        {"nothing to erase",
         program("Navigator", "firefox-esr", 0x500010),
         {0, true},
         {{ctrlV, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frontmost().setFrontmost(c.target);
        injector().clear();
        paste().copyPlainText("snippet");
        paste().simulatePaste(std::nullopt, c.erasing);
        QList<std::pair<KeyChord, int>> posted;
        for (const auto& tap : injector().taps())
            posted.append({tap.chord, tap.count});
        EXPECT_EQ(posted, c.keys);
    }
}

TEST_F(PasteServiceTest, TkGetsItsSelectionDeletedBeforeAResultReplacesIt) {
    ApplicationIdentity tk = program("notes.tcl", "Notes.tcl", 0x700010);
    tk.isTk = true;
    frontmost().setFrontmost(tk);
    const KeyChord del{VirtualKey::Delete, {}};
    PasteboardItem selection;
    selection.setString("teh text");
    struct Case {
        const char* name;
        std::optional<PasteTarget> holder;
        QString selected;
        bool tk;
        bool deletes;
    };
    const Case cases[] = {
        {"still selected", PasteTarget{0x700010, 0x70001}, "teh text", true, true},
        {"selection gone elsewhere", PasteTarget{0x900010, 3}, "teh text", true, false},
        {"another text selected now", PasteTarget{0x700010, 0x70001}, "other", true, false},
        {"a toolkit whose paste replaces", PasteTarget{0x700010, 0x70001}, "teh text", false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tk.isTk = c.tk;
        pasteboard().selectElsewhere(selection, c.holder);
        injector().clear();
        const quint64 ticket = paste().beginPaste(tk);
        EXPECT_EQ(paste().deleteSelectionBeforePaste(c.selected), c.deletes);
        EXPECT_EQ(injector().taps().contains(RecordingKeyInjector::Tap{del, 1}), c.deletes);
        paste().abandonPaste(ticket);
    }
}

} // namespace
