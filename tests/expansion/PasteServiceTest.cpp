#include "expansion/PasteService.h"
#include "expansion/ExpansionAssembly.h"

#include "editor/core/RichTextCodec.h"
#include "expansion/CrossApplicationPlatform.h"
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
    EXPECT_EQ(item().data(PasteboardType::Html), content.richBodyHTML->toUtf8());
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
    // Stored RTF is written unchanged; a stored package too, with RTF made from it.
    paste().copyTemplateContentToClipboard(emptyHtml, "Title");
    EXPECT_EQ(item().data(PasteboardType::Rtf), rtf);
    EXPECT_TRUE(log.contains("hasWebHTML=true"));
    paste().copyTemplateContentToClipboard(originalWins, "Title");
    EXPECT_EQ(item().data(PasteboardType::RtfPackage), package);
    EXPECT_EQ(item().data(PasteboardType::Png), imageBytes("PNG"));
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
    EXPECT_TRUE(log.contains("Cmd+V paste simulated successfully", "helperWick"));

    ApplicationIdentity terminal;
    terminal.wmInstance = "xterm";
    terminal.wmClass = "XTerm";
    frontmost().setFrontmost(terminal);
    paste().simulatePaste();
    EXPECT_EQ(injector().taps().last().chord,
              (KeyChord{VirtualKey::V, InputModifier::Command | InputModifier::Shift}));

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
         PasteError::accessibilityDenied, "Paste simulation blocked — no Accessibility permission"},
        {"no display to post to",
         [](CrossApplicationPlatform& p) {
             static_cast<RecordingKeyInjector&>(*p.injector).setAvailable(false);
         },
         PasteError::eventSourceCreationFailed, "Failed to create CGEventSource"},
        {"keys refused",
         [](CrossApplicationPlatform& p) {
             static_cast<RecordingKeyInjector&>(*p.injector)
                 .failNextTap(InputError(InputError::KeyUnmapped, "no V"));
         },
         PasteError::eventCreationFailed, "Failed to create CGEvent for Cmd+V"},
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
              "Accessibility permission is required to paste templates into other "
              "applications.");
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

// The expander's road on the virtual clock: save the user's clipboard, put the snippet on it,
// paste, and put the saved content back once the target has fetched the snippet, or after the
// bounded wait when it never does.
TEST_F(PasteServiceTest, PasteSequenceRestoresTheClipboardOnceThePasteLanded) {
    PasteboardItem users;
    users.setString("user's text");
    users.set(PasteboardType::Html, "<i>user's</i> text");
    pasteboard().putFromElsewhere(users);

    // Named, so the captures outlive the coroutine.
    auto expand = [&](bool targetFetches) -> Task<void> {
        const PasteboardItem saved = pasteboard().contents();
        TemplateContent content;
        content.body = "snippet";
        paste().copyTemplateContentToClipboard(content, "Title");
        const qint64 before = paste().deliveryCount();
        paste().simulatePaste(SoundFeedbackTool::snippet);
        if (targetFetches) {
            scheduler.postAfter(30ms, [&] { pasteboard().fetch(PasteboardType::Plain); });
        }
        const bool landed = co_await paste().waitUntilFetched(before);
        pasteboard().write(saved);
        Log::info(Log::Category::snippets, landed ? "landed" : "not landed");
    };

    auto fetched = test::start(expand(true));
    scheduler.advance(29ms);
    EXPECT_EQ(item().string(), QString("snippet"));
    scheduler.advance(1ms);
    ASSERT_TRUE(fetched->finished);
    EXPECT_EQ(item(), users);
    EXPECT_TRUE(log.contains("landed"));

    log.clear();
    auto never = test::start(expand(false));
    scheduler.advance(PasteService::DefaultPasteLandingWait - 1ms);
    EXPECT_FALSE(never->finished);
    EXPECT_EQ(item().string(), QString("snippet"));
    scheduler.advance(1ms);
    ASSERT_TRUE(never->finished);
    EXPECT_EQ(item(), users);
    EXPECT_TRUE(log.contains("not landed"));
    EXPECT_EQ(injector().taps().size(), 2);
}

} // namespace
