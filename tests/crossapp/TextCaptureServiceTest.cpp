// Capturing another application's selection over the in-memory platform on the virtual clock:
// the tests play the other application, which answers Ctrl+C by putting its copy on the
// clipboard after a delay of its choosing (or never).
#include "crossapp/TextCaptureService.h"

#include "crossapp/CrossApplicationPlatform.h"
#include "editor/core/RichTextCodec.h"
#include "expansion/ExpansionAssembly.h"
#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"
#include "platform/accessibility/AccessibilityReader.h"
#include "platform/input/InMemoryKeyGrabber.h"
#include "platform/input/RecordingKeyInjector.h"
#include "platform/pasteboard/InMemoryPasteboard.h"
#include "platform/windows/FrontmostApplicationSource.h"
#include "support/LogCapture.h"
#include "support/TaskTestUtil.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>

using namespace penwick;
using namespace std::chrono_literals;

namespace {

QByteArray pngBytes() {
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// What the user had copied before: text, HTML and an image.
PasteboardItem usersClipboard() {
    PasteboardItem item;
    item.setString("the user's own words");
    item.set(PasteboardType::Html, "<p>the user's <b>own</b> words</p>");
    item.set(PasteboardType::Png, pngBytes());
    return item;
}

PasteboardItem copyOf(const QString& text, const QString& html = {}) {
    PasteboardItem item;
    item.setString(text);
    if (!html.isEmpty())
        item.set(PasteboardType::Html, html.toUtf8());
    return item;
}

FocusedElement fieldWithSelection(const QString& selected) {
    FocusedElement element;
    element.role = "text";
    element.hasText = true;
    element.selectedText = selected;
    element.selectedRange = FocusedElement::Range{0, selected.size()};
    return element;
}

class TextCaptureTest : public ::testing::Test {
protected:
    TextCaptureTest() {
        services = std::make_unique<ExpansionServices>(makeExpansionServices(
            {platform, defaults, scheduler, codec, defaultHtmlConverters(), nullptr}));
        ApplicationIdentity editor;
        editor.wmClass = "Gedit";
        editor.wmInstance = "gedit";
        editor.processId = 4242;
        frontmost().setFrontmost(editor);
        pasteboard().putFromElsewhere(usersClipboard());
        // A selection the field describes by its range only: the copy brings the text.
        FocusedElement field;
        field.role = "text";
        field.hasText = true;
        field.selectedRange = FocusedElement::Range{3, 14};
        accessibility().setFocused(field);
        // The other application copies its selection `copyDelay` after each Ctrl+C.
        injector().setOnTap([this](const RecordingKeyInjector::Tap& tap) {
            if (tap.chord.virtualKey != VirtualKey::C || !copyDelay)
                return;
            const PasteboardItem copy = selection;
            scheduler.postAfter(*copyDelay, [this, copy] { pasteboard().putFromElsewhere(copy); });
        });
    }

    TextCaptureService& capture() { return *services->textCapture; }
    InMemoryPasteboard& pasteboard() {
        return static_cast<InMemoryPasteboard&>(*platform.pasteboard);
    }
    RecordingKeyInjector& injector() {
        return static_cast<RecordingKeyInjector&>(*platform.injector);
    }
    InMemoryFrontmostApplication& frontmost() {
        return static_cast<InMemoryFrontmostApplication&>(*platform.frontmost);
    }
    InMemoryAccessibilityReader& accessibility() {
        return static_cast<InMemoryAccessibilityReader&>(*platform.accessibility);
    }
    // The fixture's seams, for a service of the test's own.
    TextCaptureService::Collaborators collaborators() {
        TextCaptureService::Collaborators c;
        c.pasteboard = platform.pasteboard.get();
        c.injector = platform.injector.get();
        c.frontmost = platform.frontmost.get();
        c.accessibility = platform.accessibility.get();
        c.codec = &codec;
        c.scheduler = &scheduler;
        c.crossApplicationInput = true;
        return c;
    }
    int copies() const {
        int n = 0;
        for (const auto& tap : static_cast<RecordingKeyInjector&>(*platform.injector).taps())
            n += tap.chord == KeyChord{VirtualKey::C, InputModifier::Command} ? 1 : 0;
        return n;
    }

    test::LogCapture log;
    CrossApplicationPlatform platform = CrossApplicationPlatform::inMemory();
    UserDefaults defaults;
    VirtualScheduler scheduler;
    PlatformRichTextCodec codec;
    std::unique_ptr<ExpansionServices> services;
    PasteboardItem selection = copyOf("Selected words", "<p><b>Selected</b> words</p>");
    std::optional<Duration> copyDelay = 30ms;
};

TEST_F(TextCaptureTest, ASlowCopyIsWaitedForAndTheUsersClipboardComesBackWhole) {
    copyDelay = 400ms; // far past the 100 ms a fixed wait would allow
    accessibility().setFocused(fieldWithSelection("Selected words"));
    QSignalSpy statusChanges(&capture(), &TextCaptureService::statusChanged);
    const auto outcome = test::start(capture().captureSelectedText());
    EXPECT_EQ(capture().status().kind, CaptureStatus::capturing);
    EXPECT_EQ(copies(), 1);

    scheduler.advance(300ms);
    ASSERT_FALSE(outcome->finished);
    EXPECT_EQ(pasteboard().writeCount(), 0) << "nothing is restored before the copy has landed";
    scheduler.advance(100ms);
    ASSERT_TRUE(outcome->finished);
    ASSERT_TRUE(outcome->value && *outcome->value);
    const CapturedText& captured = **outcome->value;
    EXPECT_EQ(captured.plainText, "Selected words");
    EXPECT_EQ(captured.source, CapturedText::CaptureSource::clipboardFallback);
    ASSERT_TRUE(captured.attributedString);
    EXPECT_EQ(captured.attributedString->string(), "Selected words");
    EXPECT_TRUE(captured.rtfData);
    EXPECT_EQ(captured.htmlString, "<p><b>Selected</b> words</p>");
    EXPECT_TRUE(captured.hasRichContent());

    // Text, HTML and the image, in their order; a later slow answer has nothing left to land.
    EXPECT_EQ(pasteboard().contents(), usersClipboard());
    scheduler.advance(5s);
    EXPECT_EQ(pasteboard().contents(), usersClipboard());
    EXPECT_EQ(capture().status().kind, CaptureStatus::captured);
    EXPECT_EQ(capture().lastResult()->plainText, "Selected words");
    EXPECT_EQ(statusChanges.size(), 2); // capturing, captured
    EXPECT_TRUE(log.contains("Clipboard capture succeeded {hasAttrString=true, hasRTF=true, "
                             "length=14, source=clipboardFallback}",
                             "textCapture"));
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains("Selected") || line.contains("own words")) << line.toStdString();
}

// An accessibility bus that answers after a while, as a real one does from its own thread.
class SlowAccessibilityReader final : public AccessibilityReader {
public:
    SlowAccessibilityReader(Scheduler& scheduler, FocusedElement element)
        : m_scheduler(scheduler), m_element(std::move(element)) {}
    bool isAvailable() const override { return true; }
    Task<std::optional<FocusedElement>> focusedElement(std::optional<qint64>) override {
        co_await m_scheduler.sleep(20ms);
        co_return m_element;
    }

private:
    Scheduler& m_scheduler;
    FocusedElement m_element;
};

// The clipboard is read while the accessibility answer is awaited; one that changes meanwhile
// (another program copied) is read again, so the copy is told apart from that change and the
// newer clipboard is the one put back.
TEST_F(TextCaptureTest, AClipboardChangedWhileTheAccessibilityAnswerIsAwaitedIsSavedAgain) {
    SlowAccessibilityReader slow(scheduler, fieldWithSelection("Selected words"));
    TextCaptureService service(
        {&pasteboard(), &injector(), &frontmost(), &slow, nullptr, &codec, &scheduler, true, {}});
    const auto outcome = test::start(service.captureSelectedText());
    EXPECT_EQ(copies(), 0) << "no copy before the accessibility answer";
    pasteboard().putFromElsewhere(copyOf("copied meanwhile"));

    scheduler.advance(20ms + *copyDelay);
    ASSERT_TRUE(outcome->finished);
    ASSERT_TRUE(outcome->value && *outcome->value);
    EXPECT_EQ((*outcome->value)->plainText, "Selected words");
    EXPECT_EQ(copies(), 1);
    EXPECT_EQ(pasteboard().contents().string(), std::optional<QString>("copied meanwhile"));
}

TEST_F(TextCaptureTest, ACopyThatNeverLandsGivesNothingAndLeavesTheClipboardAlone) {
    copyDelay.reset();
    const auto outcome = test::start(capture().captureSelectedText());
    scheduler.advance(TextCaptureService::CopyLandingWait - 1ms);
    EXPECT_FALSE(outcome->finished);
    scheduler.advance(1ms);
    ASSERT_TRUE(outcome->finished);
    EXPECT_EQ(*outcome->value, std::nullopt);
    EXPECT_EQ(pasteboard().writeCount(), 0);
    EXPECT_FALSE(pasteboard().ownsContents()) << "still the other program's, with all it offers";
    EXPECT_EQ(pasteboard().contents(), usersClipboard());
    EXPECT_EQ(capture().status().kind, CaptureStatus::idle);
    EXPECT_FALSE(capture().lastResult());
    EXPECT_TRUE(log.contains("Clipboard unchanged after Ctrl+C — no selection"));
}

// The second capture starts while the first waits for its copy. Taking turns, it saves the
// user's clipboard only after the first has put it back, and both restores land last.
TEST_F(TextCaptureTest, OverlappingCapturesTakeTurnsAndLeaveNoSelectionBehind) {
    copyDelay = 200ms;
    const auto first = test::start(capture().captureSelectedText());
    scheduler.advance(100ms);
    const auto second = test::start(capture().captureSelectedText());
    EXPECT_EQ(copies(), 1) << "the second waits for its turn before pressing Ctrl+C";
    scheduler.advance(100ms);
    ASSERT_TRUE(first->finished);
    EXPECT_EQ(pasteboard().contents(), usersClipboard());
    scheduler.advance(1ms);
    EXPECT_EQ(copies(), 2);
    scheduler.advance(2s);
    ASSERT_TRUE(second->finished);
    ASSERT_TRUE(*first->value && *second->value);
    EXPECT_EQ((*first->value)->plainText, "Selected words");
    EXPECT_EQ((*second->value)->plainText, "Selected words");
    EXPECT_EQ(pasteboard().contents(), usersClipboard());
    EXPECT_FALSE(pasteboard().contents().string()->contains("Selected"));
}

// The hotkey that opened the panel grabs the whole keyboard until its key is let go: a Ctrl+C
// posted before that would never reach the application with the selection.
TEST_F(TextCaptureTest, CtrlCWaitsUntilTheHotkeyIsLetGo) {
    auto& hotkeys = static_cast<InMemoryKeyGrabber&>(*services->hotkeyGrabber);
    hotkeys.setHoldsKeyboard(true);
    auto outcome = test::start(capture().captureSelectedText());
    scheduler.advance(300ms);
    EXPECT_EQ(copies(), 0) << "posted into the hotkey's grab";
    EXPECT_EQ(pasteboard().writeCount(), 0);
    hotkeys.setHoldsKeyboard(false);
    scheduler.advance(5ms);
    EXPECT_EQ(copies(), 1);
    scheduler.advance(copyDelay.value());
    ASSERT_TRUE(outcome->finished && *outcome->value);
    EXPECT_EQ((*outcome->value)->plainText, "Selected words");
    EXPECT_EQ((*outcome->value)->source, CapturedText::CaptureSource::clipboardFallback);

    // A key held on and on: the copy is tried after the longest wait all the same.
    hotkeys.setHoldsKeyboard(true);
    outcome = test::start(capture().captureSelectedText());
    scheduler.advance(TextCaptureService::HotkeyReleaseWait - 5ms);
    EXPECT_EQ(copies(), 1);
    scheduler.advance(5ms);
    EXPECT_EQ(copies(), 2);
    scheduler.advance(1s);
    EXPECT_TRUE(outcome->finished);
    EXPECT_EQ(pasteboard().contents(), usersClipboard());
}

// Over a terminal known by its application id the selection is on PRIMARY or nowhere: read at
// once, the accessibility bus never asked, and never a Ctrl+C (it would interrupt the program
// running there).
TEST_F(TextCaptureTest, ATerminalsSelectionComesFromPrimaryWithoutAskingItsAccessibility) {
    ApplicationIdentity terminal;
    terminal.wmClass = "XTerm";
    terminal.wmInstance = "xterm";
    terminal.windowId = 0x600001;
    terminal.processId = 700;
    frontmost().setFrontmost(terminal);
    // A description of its own, which cannot change what a terminal has selected.
    accessibility().setFocused(fieldWithSelection("ls -la"));
    const int queries = accessibility().queryCount();
    PasteboardItem selected;
    selected.setString("git status");

    struct Case {
        const char* name;
        std::optional<PasteTarget> primaryHolder;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"held by the terminal", PasteTarget{0x600001, 700}, QStringLiteral("git status")},
        // PRIMARY held by another program is that program's selection, not the terminal's.
        {"held by another program", PasteTarget{0x800001, 900}, std::nullopt},
        {"held by nobody", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pasteboard().selectElsewhere(c.primaryHolder ? selected : PasteboardItem(),
                                     c.primaryHolder);
        // Answered without the event loop turning: nothing is waited for.
        const auto outcome = test::start(capture().captureSelectedText());
        ASSERT_TRUE(outcome->finished);
        ASSERT_EQ(outcome->value->has_value(), c.expected.has_value());
        if (c.expected) {
            EXPECT_EQ((**outcome->value).plainText, *c.expected);
        }
    }
    EXPECT_TRUE(log.contains("Terminal selection taken from PRIMARY", "textCapture"));
    EXPECT_EQ(accessibility().queryCount(), queries);

    // The front application as the caller read it stands in for asking the window system.
    frontmost().setFrontmost(std::nullopt);
    pasteboard().selectElsewhere(selected, PasteTarget{0x600001, 700});
    const auto given = test::start(capture().captureSelectedText(terminal));
    ASSERT_TRUE(given->finished && *given->value);
    EXPECT_EQ((**given->value).plainText, "git status");
    EXPECT_EQ(accessibility().queryCount(), queries);

    // A terminal known by its accessible role only gives its selection from that description.
    FocusedElement element = fieldWithSelection("make test");
    element.role = "terminal";
    accessibility().setFocused(element);
    pasteboard().selectElsewhere(PasteboardItem(), std::nullopt);
    const auto byRole = test::start(capture().captureSelectedText());
    scheduler.advance(2s);
    ASSERT_TRUE(byRole->finished && *byRole->value);
    EXPECT_EQ((**byRole->value).plainText, "make test");
    EXPECT_EQ((**byRole->value).source, CapturedText::CaptureSource::accessibilityPlainText);

    EXPECT_EQ(copies(), 0);
    EXPECT_EQ(pasteboard().writeCount(), 0);
    EXPECT_EQ(pasteboard().contents(), usersClipboard());
}

TEST_F(TextCaptureTest, TheAccessibilityCheckDecidesWhetherToCopy) {
    // An empty selection confirmed by the element: no keystroke, clipboard untouched.
    accessibility().setFocused(fieldWithSelection(""));
    auto outcome = test::start(capture().captureSelectedText());
    ASSERT_TRUE(outcome->finished);
    EXPECT_EQ(*outcome->value, std::nullopt);
    EXPECT_EQ(copies(), 0);
    EXPECT_TRUE(
        log.contains("No text selected (AT-SPI confirmed) — skipping clipboard simulation"));

    // A selection known only by its range: copied.
    FocusedElement rangeOnly;
    rangeOnly.hasText = true;
    rangeOnly.selectedRange = FocusedElement::Range{2, 5};
    accessibility().setFocused(rangeOnly);
    outcome = test::start(capture().captureSelectedText());
    scheduler.advance(1s);
    ASSERT_TRUE(outcome->finished && *outcome->value);
    EXPECT_EQ(copies(), 1);
    EXPECT_TRUE(log.contains("AT-SPI selection confirmed via range fallback"));

    // No focused element: asked again after 50 ms, then copied anyway.
    accessibility().setFocused(std::nullopt);
    const int queries = accessibility().queryCount();
    outcome = test::start(capture().captureSelectedText());
    EXPECT_EQ(accessibility().queryCount(), queries + 1);
    EXPECT_EQ(accessibility().lastProcessHint(), 4242);
    scheduler.advance(49ms);
    EXPECT_EQ(copies(), 1);
    scheduler.advance(1ms);
    EXPECT_EQ(accessibility().queryCount(), queries + 2);
    EXPECT_EQ(copies(), 2);
    scheduler.advance(1s);
    ASSERT_TRUE(outcome->finished && *outcome->value);
    EXPECT_TRUE(
        log.contains("AT-SPI tree unavailable after retry — will attempt clipboard simulation"));
}

TEST_F(TextCaptureTest, NoSecondAccessibilityQuestionWhereItsAnswerCannotMatter) {
    // Without a reachable accessibility interface the copy goes out at once.
    InMemoryAccessibilityReader unreachable(false);
    ApplicationIdentity editor;
    editor.wmClass = "Gedit";
    editor.processId = 4242;
    frontmost().setFrontmost(editor);
    TextCaptureService alone({&pasteboard(),
                              &injector(),
                              &frontmost(),
                              &unreachable,
                              nullptr,
                              &codec,
                              &scheduler,
                              true,
                              {}});
    const auto outcome = test::start(alone.captureSelectedText());
    EXPECT_EQ(unreachable.queryCount(), 1);
    EXPECT_EQ(copies(), 1);
    scheduler.advance(1s);
    ASSERT_TRUE(outcome->finished && *outcome->value);
    EXPECT_EQ((*outcome->value)->plainText, "Selected words");
}

// A program that is not on the accessibility bus, or a focused element that offers no selection,
// answers a second question as it answered the first: the copy goes out at once. Only a program
// on the bus whose focused element was not found yet is asked again.
TEST_F(TextCaptureTest, TheAccessibilityQuestionIsAskedAgainOnlyWhereTheFocusMayArrive) {
    FocusedElement noSelection;
    noSelection.role = "push button";
    const struct {
        const char* name;
        std::optional<FocusedElement> focused;
        bool programOnBus;
        int queries;
        Duration copiedAfter;
    } cases[] = {
        {"program not on the bus", std::nullopt, false, 1, 0ms},
        {"element without a selection", noSelection, true, 1, 0ms},
        {"focus not found yet", std::nullopt, true, 2, 50ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        accessibility().setFocused(c.focused);
        accessibility().setHintedProcessAbsent(!c.programOnBus);
        const int queries = accessibility().queryCount();
        const int copiesBefore = copies();
        const MonoTime start = scheduler.now();
        const auto outcome = test::start(capture().captureSelectedText());
        while (copies() == copiesBefore && scheduler.now() - start < 1s)
            scheduler.advance(1ms);
        EXPECT_EQ(copies(), copiesBefore + 1);
        EXPECT_EQ(scheduler.now() - start, c.copiedAfter);
        EXPECT_EQ(accessibility().queryCount(), queries + c.queries);
        scheduler.advance(1s);
        ASSERT_TRUE(outcome->finished && *outcome->value);
        EXPECT_EQ((*outcome->value)->plainText, "Selected words");
    }
}

TEST_F(TextCaptureTest, TheAccessibleTextStandsInWhenTheCopyBringsNothing) {
    copyDelay.reset();
    accessibility().setFocused(fieldWithSelection("Plain selection"));
    const auto outcome = test::start(capture().captureSelectedText());
    scheduler.advance(2s);
    ASSERT_TRUE(outcome->finished && *outcome->value);
    EXPECT_EQ((*outcome->value)->plainText, "Plain selection");
    EXPECT_EQ((*outcome->value)->source, CapturedText::CaptureSource::accessibilityPlainText);
    EXPECT_EQ(copies(), 1);
}

TEST_F(TextCaptureTest, AnEmptyClipboardIsEmptyAgainAfterwards) {
    pasteboard().clear();
    const auto outcome = test::start(capture().captureSelectedText());
    scheduler.advance(1s);
    ASSERT_TRUE(outcome->finished && *outcome->value);
    EXPECT_TRUE(pasteboard().contents().isEmpty());
}

TEST_F(TextCaptureTest, WithoutCrossApplicationInputTheCaptureFailsAndTouchesNothing) {
    CrossApplicationPlatform wayland = CrossApplicationPlatform::inMemory(false);
    auto built = makeExpansionServices(
        {wayland, defaults, scheduler, codec, defaultHtmlConverters(), nullptr});
    const auto outcome = test::start(built.textCapture->captureSelectedText());
    ASSERT_TRUE(outcome->finished);
    const auto error = outcome->errorAs<CaptureError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->captureCode(), CaptureError::accessibilityDenied);
    EXPECT_EQ(error->message(), "Reading the text selected in other programs needs an X11 "
                                "session (or XWayland) whose X server offers XTEST.");
    EXPECT_EQ(built.textCapture->status(),
              CaptureStatus::failedWith(CaptureError::accessibilityDenied));
    EXPECT_TRUE(static_cast<RecordingKeyInjector&>(*wayland.injector).taps().isEmpty());
}

TEST_F(TextCaptureTest, AFailedKeystrokeCapturesNothing) {
    injector().failNextTap(InputError(InputError::Unavailable, "gone"));
    const auto outcome = test::start(capture().captureSelectedText());
    scheduler.advance(1s);
    ASSERT_TRUE(outcome->finished);
    EXPECT_EQ(*outcome->value, std::nullopt);
    EXPECT_EQ(pasteboard().contents(), usersClipboard());
    EXPECT_TRUE(log.contains("Failed to send Ctrl+C for the copy"));
}

// Images of a copied page: https ones go through the image fetch service and come back as data
// URLs; nothing of another scheme is ever fetched or kept.
// A field the input method reaches: its own selected range where its surrounding text tells one
// (an anchor apart from the cursor), else the primary selection the compositor fills from it,
// unless that is this program's own; never a Ctrl+C, never its accessibility.
TEST_F(TextCaptureTest, AnInputMethodFieldTellsItsSelectionElsePrimaryHoldsIt) {
    std::optional<TextCaptureService::InputMethodField> field;
    TextCaptureService::Collaborators c = collaborators();
    c.inputMethodField = [&field] { return field; };
    TextCaptureService service(std::move(c));
    PasteboardItem selected;
    selected.setString(QStringLiteral("from the field"));
    pasteboard().selectElsewhere(selected, std::nullopt);
    const auto captured = [&]() -> QString {
        const auto outcome = test::start(service.captureSelectedText());
        scheduler.advance(2s);
        EXPECT_TRUE(outcome->finished);
        return outcome->finished && *outcome->value ? (*outcome->value)->plainText : QString();
    };
    struct Case {
        const char* name;
        std::optional<TextCaptureService::InputMethodField> field;
        bool ownPrimary;
        QString expected;
    };
    const Case cases[] = {
        {"surrounding text", TextCaptureService::InputMethodField{"told"}, false, "told"},
        {"no range told", TextCaptureService::InputMethodField{}, false, "from the field"},
        {"PRIMARY is this program's", TextCaptureService::InputMethodField{}, true, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        field = k.field;
        if (k.ownPrimary)
            pasteboard().writePrimary(selected);
        EXPECT_EQ(captured(), k.expected);
    }
    EXPECT_EQ(copies(), 0);
    EXPECT_TRUE(log.contains("Selection read through the input method {from=primary selection, "
                             "length=14}"))
        << qPrintable(log.lines().join('\n'));
}

TEST_F(TextCaptureTest, CopiedImagesAreFetchedOverHttpsOnly) {
    QStringList fetched;
    TextCaptureService::Collaborators c = collaborators();
    c.fetchImage = [&fetched](QString address) -> Task<QString> {
        fetched.append(address);
        if (address.contains("broken"))
            throw Error("fetch", 1, "unreachable");
        co_return QString("data:image/png;base64," + pngBytes().toBase64());
    };
    TextCaptureService service(std::move(c));
    selection = copyOf("Pictures",
                       "<p>Pictures<img src=\"/logo.png\"><img src='https://cdn.example/a.png'>"
                       "<img src=\"http://plain.example/b.png\"><img src=\"file:///etc/passwd\">"
                       "<img src=\"https://broken.example/c.png\"><img src=\"javascript:x()\"></p>"
                       "<img srcset=\"https://cdn.example/a.png 2x, file:///x 1x\">"
                       "<svg><image href=\"https://cdn.example/s.png\"/></svg>");
    selection.set("org.chromium.source-url", "https://example.com/news/today.html");
    const auto outcome = test::start(service.captureSelectedText());
    scheduler.advance(1s);
    ASSERT_TRUE(outcome->finished && *outcome->value);
    EXPECT_EQ(fetched, (QStringList{"https://example.com/logo.png", "https://cdn.example/a.png",
                                    "https://broken.example/c.png", "https://cdn.example/s.png"}));
    const QString png = "data:image/png;base64," + pngBytes().toBase64();
    const CapturedText& captured = **outcome->value;
    EXPECT_EQ(captured.htmlString,
              "<p>Pictures<img src=\"" + png + "\"><img src=\"" + png +
                  "\"><img src=\"http://plain.example/b.png\"><img src=\"\">"
                  "<img src=\"https://broken.example/c.png\"><img src=\"\"></p>"
                  "<img srcset=\"" +
                  png + " 2x\"><svg><image href=\"" + png + "\"/></svg>");
    // The rich text and its container carry the two embedded pictures.
    ASSERT_TRUE(captured.attributedString);
    EXPECT_EQ(captured.attributedString->string().count(QChar(0xFFFC)), 2);
    ASSERT_TRUE(captured.rtfData);
    const auto package = codec.readRtfd(*captured.rtfData);
    ASSERT_TRUE(package);
    EXPECT_EQ(package->string().count(QChar(0xFFFC)), 2);
    EXPECT_EQ(captured.plainText, "Pictures");
    EXPECT_EQ(pasteboard().contents(), usersClipboard());
}

struct RewriteCase {
    const char* name;
    const char* html;
    std::optional<QString> page;
    const char* expected;
};

void PrintTo(const RewriteCase& value, std::ostream* out) {
    *out << value.name;
}

class ImageSources : public testing::TestWithParam<RewriteCase> {};

TEST_P(ImageSources, AreWebAddressesDataOrNothing) {
    const RewriteCase& c = GetParam();
    std::optional<QUrl> page;
    if (c.page)
        page = QUrl(*c.page);
    EXPECT_EQ(TextCaptureService::rewriteImageSources(c.html, page), QString(c.expected));
}

const QString kPage = "https://example.com/docs/page.html?x=1";

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageSources,
    testing::Values(
        RewriteCase{"RootRelative", R"(<img src="/a.png">)", kPage,
                    R"(<img src="https://example.com/a.png">)"},
        // Image tags come back written afresh from what the HTML parser read.
        RewriteCase{"PathRelative", R"(<IMG alt="x" SRC = 'img/b.png'>)", kPage,
                    R"(<img alt="x" src="https://example.com/docs/img/b.png">)"},
        RewriteCase{"SchemeRelative", R"(<img src="//cdn.example/c.png">)", kPage,
                    R"(<img src="https://cdn.example/c.png">)"},
        RewriteCase{"AmpersandEscapedOnce", R"(<img src="/i?a=1&amp;b=2">)", kPage,
                    R"(<img src="https://example.com/i?a=1&amp;b=2">)"},
        RewriteCase{"DataStays", R"(<img src="DATA:image/png;base64,AA">)", kPage,
                    R"(<img src="DATA:image/png;base64,AA">)"},
        RewriteCase{"WebStays", R"(<img src="http://other.example/d.png">)", kPage,
                    R"(<img src="http://other.example/d.png">)"},
        RewriteCase{"FileRemoved", R"(<img src="file:///home/u/.ssh/id_rsa">)", kPage,
                    R"(<img src="">)"},
        RewriteCase{"OtherSchemeRemoved", R"x(<img src=" javascript:alert(1)">)x", kPage,
                    R"(<img src="">)"},
        RewriteCase{"WindowsPathRemoved", R"(<img src="C:\x.png">)", kPage, R"(<img src="">)"},
        RewriteCase{"RelativeWithoutPageRemoved", R"(<img src="a.png">)", std::nullopt,
                    R"(<img src="">)"},
        RewriteCase{"RelativeToALocalPageRemoved", R"(<img src="a.png">)",
                    QString("file:///home/u/page.html"), R"(<img src="">)"},
        RewriteCase{"EmptyStays", R"(<img src="">)", kPage, R"(<img src="">)"},
        RewriteCase{
            "EveryImageLastToFirst", R"(<img src="/1.png"><p>t</p><img src='/2.png'>)", kPage,
            R"(<img src="https://example.com/1.png"><p>t</p><img src="https://example.com/2.png">)"},
        // Ways of writing a tag that a pattern over the text does not see through.
        RewriteCase{"UnquotedFile", R"(<img src=file:///home/x/.ssh/id_rsa>)", kPage,
                    R"(<img src="">)"},
        RewriteCase{"GreaterThanInAnEarlierAttribute",
                    R"(<img alt="a>b" src="file:///home/x/.ssh/id_rsa"> after)", kPage,
                    R"(<img alt="a&gt;b" src=""> after)"},
        RewriteCase{"EntityWrittenScheme", R"(<img src="&#102;ile:///etc/passwd">)", kPage,
                    R"(<img src="">)"},
        RewriteCase{"UnquotedValueSwallowsTheRest", "<img\nalt=x/src=\"file:///etc/passwd\"\n/>",
                    kPage, R"(<img alt="x/src=&quot;file:///etc/passwd&quot;">)"},
        // The parser moves an image out of a table; the tag is vetted where it was written.
        RewriteCase{
            "ImageMovedOutOfATable",
            R"(<table><img src="file:///x"><tr><td>a<img src=/b.png></td></tr></table>)", kPage,
            R"(<table><img src=""><tr><td>a<img src="https://example.com/b.png"></td></tr></table>)"},
        RewriteCase{"ImageTagAlias", R"(<image src="file:///etc/passwd">)", kPage,
                    R"(<img src="">)"},
        // Browsers take the first of two sources, lenient readers the last: only one stays.
        RewriteCase{"RepeatedSource",
                    R"(<img src="https://ok.example/a.png" SRC="file:///etc/passwd">)", kPage,
                    R"(<img src="https://ok.example/a.png">)"},
        // Every address a browser loads a picture from is vetted alike.
        RewriteCase{"SrcsetCandidates",
                    R"(<img src="/a.png" srcset="file:///etc/passwd 2x, /b.png 1x,c.png">)", kPage,
                    R"(<img src="https://example.com/a.png" )"
                    R"(srcset="https://example.com/b.png 1x, https://example.com/docs/c.png">)"},
        RewriteCase{"SrcsetUnquotedAndEntityWritten",
                    R"(<img srcset=&#102;ile:///home/x/.ssh/id_rsa alt="a>b">)", kPage,
                    R"(<img alt="a&gt;b">)"},
        RewriteCase{"SrcsetDataAddressKeepsItsCommas",
                    R"(<img srcset="data:image/png;base64,AA 1x, javascript:x() 2x">)", kPage,
                    R"(<img srcset="data:image/png;base64,AA 1x">)"},
        RewriteCase{"PictureSource",
                    R"(<picture><source srcset="file:///x" type="image/png"><img src="/a.png">)"
                    R"(</picture>)",
                    kPage,
                    R"(<picture><source type="image/png"><img src="https://example.com/a.png">)"
                    R"(</picture>)"},
        RewriteCase{"SvgImageHref",
                    R"(<svg><image href="file:///etc/passwd"/><text>t</text></svg>)", kPage,
                    R"(<svg><image href=""/><text>t</text></svg>)"},
        RewriteCase{
            "SvgImageXlinkHref", R"(<svg><image width="5" xlink:href="i.png"></image></svg>)",
            kPage,
            R"(<svg><image width="5" xlink:href="https://example.com/docs/i.png"></image></svg>)"},
        RewriteCase{"SvgImageRelativeToALocalPage",
                    R"(<svg><IMAGE XLINK:HREF="//127.0.0.1:8080/x.png"/></svg>)",
                    QString("file:///home/u/page.html"), R"(<svg><image xlink:href=""/></svg>)"},
        RewriteCase{"TextThatOnlyLooksLikeATag",
                    R"(<!-- <img src="file:///x"> --><p>&lt;img src="a.png"&gt;</p>)", kPage,
                    R"(<!-- <img src="file:///x"> --><p>&lt;img src="a.png"&gt;</p>)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A document the HTML parser refuses is not passed on, images unvetted.
TEST(CapturedCopy, HtmlTheParserRefusesIsDropped) {
    test::LogCapture log;
    const QString bomb = QString("<div>").repeated(20000) + "<img src=file:///etc/passwd>";
    EXPECT_EQ(TextCaptureService::rewriteImageSources(bomb, QUrl(kPage)), QString());
    EXPECT_TRUE(log.contains("Captured HTML refused by the HTML parser"));

    PasteboardItem copy;
    copy.setString("words");
    copy.set(PasteboardType::Html, bomb.toUtf8());
    const auto captured = TextCaptureService::readCopy(copy, nullptr);
    ASSERT_TRUE(captured);
    EXPECT_FALSE(captured->htmlString && captured->htmlString->contains("file:"));
}

// A program with text selected holds PRIMARY and hands out its flavours: the capture reads the
// selection there, posting no key and leaving the clipboard alone, unless the program's own
// accessibility description says the selection is gone or is another one (Qt keeps PRIMARY
// after a selection went).
TEST_F(TextCaptureTest, TheFrontProgramsPrimaryIsReadWithoutAKeyUnlessItsElementSaysOtherwise) {
    const PasteTarget editor{0, 4242};
    struct Case {
        const char* name;
        FocusedElement element;
        bool focusGone;
        std::optional<PasteTarget> holder;
        bool mayCopy;
        std::optional<QString> expected;
        bool rich;
    };
    FocusedElement rangeOnly;
    rangeOnly.role = "text";
    rangeOnly.hasText = true;
    rangeOnly.selectedRange = FocusedElement::Range{0, 14};
    FocusedElement stillSelected = fieldWithSelection("Selected words");
    FocusedElement deselected = fieldWithSelection("");
    const Case cases[] = {
        {"held by the program, the element gives a range", rangeOnly, false, editor, true,
         QStringLiteral("Selected words"), true},
        // The panel took the focus before the program answered: its windows are looked through.
        {"held, the focus gone, the text still selected there", stillSelected, true, editor, false,
         QStringLiteral("Selected words"), true},
        {"held, the focus gone, nothing selected there", deselected, true, editor, false,
         std::nullopt, false},
        {"held, the element says nothing is selected", deselected, false, editor, true,
         std::nullopt, false},
        {"held, the element has another selection now", fieldWithSelection("words"), false, editor,
         true, QStringLiteral("words"), false},
        {"held by another program, no copy allowed", fieldWithSelection("Other"), false,
         PasteTarget{0, 99}, false, QStringLiteral("Other"), false},
        {"held by nobody, no copy allowed, no text", rangeOnly, false, std::nullopt, false,
         std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        accessibility().setFocused(c.element);
        accessibility().setFocusLost(c.focusGone);
        pasteboard().selectElsewhere(selection, c.holder);
        const auto outcome =
            test::start(capture().captureSelectedText(frontmost().frontmost(), c.mayCopy));
        scheduler.advance(2s);
        ASSERT_TRUE(outcome->finished);
        ASSERT_EQ(outcome->value->has_value(), c.expected.has_value());
        if (c.expected) {
            const CapturedText& captured = **outcome->value;
            EXPECT_EQ(captured.plainText, *c.expected);
            EXPECT_EQ(captured.htmlString.has_value(), c.rich);
            if (c.rich) {
                EXPECT_TRUE(captured.attributedString->attribute(TextKey::Font, 0)
                                .value<TextFont>()
                                .isBold());
            }
        }
    }
    EXPECT_EQ(copies(), 0);
    EXPECT_EQ(pasteboard().writeCount(), 0);
    EXPECT_EQ(pasteboard().contents(), usersClipboard());
}

// Qt and Firefox keep PRIMARY after a paste replaced its text: a selection a tool's result was
// pasted over is not taken again, a new one of the same words is.
TEST_F(TextCaptureTest, ASelectionReplacedSinceIsNotCapturedAgain) {
    accessibility().setHintedProcessAbsent(true);
    const auto captureWithStamp = [&](const QByteArray& stamp) {
        PasteboardItem held = selection;
        held.set(QStringLiteral("TIMESTAMP"), stamp);
        pasteboard().selectElsewhere(held, PasteTarget{0, 4242});
        const auto outcome =
            test::start(capture().captureSelectedText(frontmost().frontmost(), false));
        scheduler.advance(2s);
        EXPECT_TRUE(outcome->finished);
        return outcome->value->has_value();
    };
    EXPECT_TRUE(captureWithStamp("\x10"));
    capture().selectionReplaced();
    EXPECT_FALSE(captureWithStamp("\x10"));
    EXPECT_TRUE(log.contains("PRIMARY holds a selection replaced since — it is not captured"));
    EXPECT_TRUE(captureWithStamp("\x20"));
    EXPECT_EQ(copies(), 0);
}

TEST_F(TextCaptureTest, ThisProgramsOwnWindowIsNeverCapturedFrom) {
    ApplicationIdentity own;
    own.wmClass = "penwick";
    own.processId = QCoreApplication::applicationPid();
    pasteboard().selectElsewhere(selection, PasteTarget{0, own.processId});
    const int queries = accessibility().queryCount();
    const auto outcome = test::start(capture().captureSelectedText(own));
    scheduler.advance(2s);
    ASSERT_TRUE(outcome->finished);
    EXPECT_FALSE(*outcome->value);
    EXPECT_EQ(copies(), 0);
    EXPECT_EQ(accessibility().queryCount(), queries);
    EXPECT_TRUE(log.contains("Penwick's own window is in front — nothing to capture"));
}

TEST(CapturedCopy, ReadsTheRichestFlavourWithItsRtfAndHtml) {
    PlatformRichTextCodec codec;
    // Rich text of the program's own making, with every flavour the paste service writes.
    PasteboardItem own;
    own.setString("Own words");
    own.set(PasteboardType::Rtf, *codec.writeRtf(AttributedText("Own words")));
    own.set(PasteboardType::Own, "{}");
    auto captured = TextCaptureService::readCopy(own, &codec);
    ASSERT_TRUE(captured);
    EXPECT_EQ(captured->plainText, "Own words");
    EXPECT_FALSE(captured->htmlString);
    ASSERT_TRUE(captured->rtfData);
    EXPECT_EQ(codec.readRtf(*captured->rtfData)->string().trimmed(), "Own words");

    // An image only: the container, whose plain text is the attachment.
    PasteboardItem image;
    image.set(PasteboardType::Png, pngBytes());
    captured = TextCaptureService::readCopy(image, &codec);
    ASSERT_TRUE(captured);
    ASSERT_TRUE(captured->rtfData);
    EXPECT_TRUE(codec.readRtfd(*captured->rtfData));

    // Nothing readable.
    PasteboardItem nothing;
    nothing.set("application/x-other", "1");
    EXPECT_FALSE(TextCaptureService::readCopy(nothing, &codec));
}

} // namespace
