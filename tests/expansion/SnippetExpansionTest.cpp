// Snippet expansion through the service, on the virtual clock, with a fake target application:
// the keys that reach the observation, the sequences posted, the clipboard saved and put back,
// keys typed while an expansion runs, suggestions, the smart trigger and the service's states.
#include "expansion/SnippetTestSupport.h"

#include "platform/accessibility/AccessibilityReader.h"
#include "platform/input/InputError.h"
#include "platform/windows/FrontmostApplicationSource.h"
#include "settings/Preferences.h"
#include "settings/RecordingAnalytics.h"
#include "templates/TemplateStore.h"

#include <QBuffer>
#include <QImage>

using namespace penwick;
using namespace std::chrono_literals;
using Tap = RecordingKeyInjector::Tap;

namespace {

const KeyChord backspace{VirtualKey::Delete, {}};
const KeyChord paste{VirtualKey::V, InputModifier::Command};

QByteArray png() {
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class SnippetExpansionTest : public test::SnippetTest {
protected:
    void SetUp() override {
        sig = addTemplate("Signature", "Kind regards, Ann", "sig");
        startService();
        userClipboard.setString("user text");
        userClipboard.set(PasteboardType::Png, png());
        userClipboard.set(PasteboardType::Html, "<b>user</b>");
        pasteboard().putFromElsewhere(userClipboard);
        targetText = "Hello ";
    }

    // The first key sequence posted, once the hold has begun (its marker comes back through
    // the observation first).
    Tap firstTap() {
        scheduler.advance(3ms);
        return injector().taps().value(0);
    }

    std::shared_ptr<Template> sig;
    PasteboardItem userClipboard;
};

TEST_F(SnippetExpansionTest, ReplacesTheKeywordAndPutsEveryClipboardFlavourBackAfterTheFetch) {
    type(";sig ");
    EXPECT_TRUE(service().expander().isExpanding());
    EXPECT_EQ(pasteboard().string(), "Kind regards, Ann") << "on the clipboard before deleting";
    settle();
    EXPECT_EQ(injector().taps(), (QList<Tap>{{backspace, 5}, {paste, 1}}));
    EXPECT_EQ(targetText, "Hello Kind regards, Ann");
    EXPECT_EQ(pasteboard().contents(), userClipboard) << "text, image and HTML are all back";
    EXPECT_FALSE(service().expander().isExpanding());
    EXPECT_FALSE(service().tapState().isExpanding());
    EXPECT_EQ(test::usageCountOf(*sig), 0) << "no template store configured to count in";
    EXPECT_TRUE(log.contains("Snippet expanded successfully {template="));
    EXPECT_FALSE(log.contains("Signature")) << "the template's title stays off the log";
    EXPECT_FALSE(log.contains("keyword=")) << "keywords are logged by their length only";
    EXPECT_FALSE(log.contains("Paste target did not fetch"));

    // With the em dash as the trigger the keyword still takes one backspace per character.
    service().updateTriggerPrefix(QString(QChar(0x2014)));
    EXPECT_TRUE(log.contains("Snippet trigger prefix updated {code=0x2014"));
    EXPECT_EQ(service().tapState().triggerCharCode(), 0x2014);
    injector().clear();
    type(QString(QChar(0x2014)) + "sig ");
    EXPECT_EQ(firstTap(), (Tap{backspace, 5}));
    settle();
    EXPECT_EQ(targetText, "Hello Kind regards, AnnKind regards, Ann");
}

// An X11 program under XWayland reads a Wayland clipboard through the compositor's bridge: the
// keyword's Backspaces and the paste key go once the bridge has taken the template, still in one
// posting.
TEST_F(SnippetExpansionTest, UnderXWaylandThePasteWaitsForTheBridgeToTakeTheTemplate) {
    pasteboard().bridgeToX11();
    static_cast<InMemoryFrontmostApplication&>(*platform.frontmost)
        .setFrontmost(ApplicationIdentity{"mousepad", "Mousepad", {}, 0x600020, 7});
    type(";sig ");
    scheduler.advance(100ms);
    EXPECT_TRUE(injector().taps().isEmpty());
    EXPECT_EQ(targetText, "Hello ;sig ");
    pasteboard().bridgeTakes(X11Selection::clipboard);
    settle();
    EXPECT_EQ(injector().taps(), (QList<Tap>{{backspace, 5}, {paste, 1}}));
    EXPECT_EQ(targetText, "Hello Kind regards, Ann");
    EXPECT_EQ(pasteboard().contents(), userClipboard);
    EXPECT_TRUE(log.contains("Snippet expanded successfully"));
}

TEST_F(SnippetExpansionTest, AKeywordTypedFasterThanTheMainThreadHandlesKeysStillExpands) {
    // Every key reaches the observation before the main thread has handled the trigger.
    type(";sig ", false);
    settle();
    EXPECT_EQ(targetText, "Hello Kind regards, Ann");
}

TEST_F(SnippetExpansionTest, TheClipboardStaysOursUntilTheTargetItselfFetches) {
    targetFetchesPaste = false;
    type(";sig ");
    scheduler.advance(400ms);
    EXPECT_EQ(pasteboard().string(), "Kind regards, Ann") << "not fetched yet: not restored";
    // A clipboard manager reads every new content first: that is no paste.
    pasteboard().fetchAsManager(PasteboardType::Plain);
    scheduler.advance(400ms);
    EXPECT_EQ(pasteboard().string(), "Kind regards, Ann");
    pasteboard().fetch(PasteboardType::Plain);
    scheduler.advance(PasteService::PasteSettleWait + 20ms);
    EXPECT_EQ(pasteboard().contents(), userClipboard) << "restored once the target fetched";
    EXPECT_TRUE(log.contains("Snippet expanded successfully"));

    // Something the user copies meanwhile is not overwritten by the old content.
    targetFetchesPaste = true;
    type(";sig ");
    PasteboardItem fresh;
    fresh.setString("copied meanwhile");
    pasteboard().putFromElsewhere(fresh);
    settle();
    EXPECT_EQ(pasteboard().contents(), fresh);
}

// Typing the keyword again puts back what the user typed whatever the template holds; the
// template is on the clipboard for a paste by hand.
TEST_F(SnippetExpansionTest, ATargetThatNeverFetchesGetsTheKeywordBackAndIsNoSuccess) {
    QStringList told;
    services->pasteService->tellUser = [&](const QString& notice) { told.append(notice); };
    ApplicationIdentity editor;
    editor.wmInstance = "mousepad";
    editor.wmClass = "Mousepad";
    static_cast<InMemoryFrontmostApplication&>(*platform.frontmost).setFrontmost(editor);
    targetFetchesPaste = false;
    type(";sig ");
    settle();
    EXPECT_EQ(targetText, "Hello ;sig ");
    EXPECT_FALSE(service().expander().isExpanding());
    EXPECT_EQ(pasteboard().string(), "Kind regards, Ann");
    EXPECT_FALSE(log.contains("Snippet expanded successfully"));
    EXPECT_TRUE(log.contains("Snippet was not pasted", "snippets"));
    EXPECT_EQ(told, QStringList{"Couldn't paste into Mousepad: the text is on the clipboard"});

    // The keyword typed again is no new expansion; the next one fails quietly for the user.
    type("x;sig ");
    settle();
    EXPECT_EQ(targetText, "Hello ;sig x;sig ");
    EXPECT_EQ(told.size(), 1);

    // Keys typed meanwhile stay after the keyword.
    targetText = "";
    type(";sig ");
    type("ab");
    settle();
    EXPECT_EQ(targetText, ";sig ab");
}

TEST_F(SnippetExpansionTest, AFailedPostingErasesNothingAndRestoresTheClipboard) {
    // The backspaces and the paste key go out in one posting, which fails: none of it is posted.
    injector().failNextTap(InputError(InputError::ConnectionFailed, "gone"));
    type(";sig ");
    settle();
    EXPECT_TRUE(log.contains("Snippet expansion failed"));
    EXPECT_EQ(targetText, "Hello ;sig ") << "the keyword stays, and is not typed again";
    EXPECT_EQ(pasteboard().contents(), userClipboard);
    EXPECT_FALSE(service().expander().isExpanding());
    EXPECT_FALSE(service().tapState().isExpanding());
    EXPECT_FALSE(log.contains("Snippet expanded successfully"));

    // The next keyword expands normally.
    targetText = "";
    type(";sig ");
    settle();
    EXPECT_EQ(targetText, "Kind regards, Ann");
}

TEST_F(SnippetExpansionTest, KeysTypedDuringTheExpansionFollowTheTemplateInTheOrderTyped) {
    // "x" and "Y" reach the target after the terminator, before the hold begins: they are
    // erased with the keyword and typed again after the template.
    type(";sig xY", false);
    settle();
    EXPECT_EQ(targetText, "Hello Kind regards, AnnxY");
    EXPECT_EQ(injector().taps(), (QList<Tap>{{backspace, 7}, {paste, 1}}));
    EXPECT_EQ(injector().releases().value(0).size(), 2);
    EXPECT_FALSE(log.contains("xY"));

    // Keys typed once the hold has begun reach the target only after the template.
    targetText = "";
    injector().clear();
    type(";sig ");
    type("z");
    EXPECT_FALSE(targetText.contains("z")) << "held";
    settle();
    EXPECT_EQ(targetText, "Kind regards, Annz");
    EXPECT_EQ(injector().taps(), (QList<Tap>{{backspace, 5}, {paste, 1}}));
    EXPECT_FALSE(service().expander().isExpanding());
}

// Firefox has the keyword (and the keys that reached it after the keyword) selected for the
// paste to replace, never more; where a line end lies among them, Backspaces take them, and a
// paste that never lands has the keyword typed back over the selection.
TEST_F(SnippetExpansionTest, FirefoxHasTheKeywordSelectedForThePasteToReplace) {
    static_cast<InMemoryFrontmostApplication&>(*platform.frontmost)
        .setFrontmost(ApplicationIdentity{"Navigator", "firefox-esr", {}, 0x600020, 7});
    const KeyChord select{VirtualKey::LeftArrow, InputModifier::Shift};
    type(";sig xY", false);
    settle();
    EXPECT_EQ(injector().taps(), (QList<Tap>{{select, 7}, {paste, 1}}));
    EXPECT_EQ(targetText, "Hello Kind regards, AnnxY");
    EXPECT_TRUE(log.contains("Snippet expanded successfully"));

    // A Return among them: the keyword is on the line before.
    injector().clear();
    type(";sig \rz", false);
    settle();
    EXPECT_EQ(injector().taps().value(0), (Tap{backspace, 7}));

    targetText = "Hello ";
    injector().clear();
    log.clear();
    targetFetchesPaste = false;
    type(";sig ");
    settle();
    EXPECT_EQ(injector().taps().value(0), (Tap{select, 5}));
    EXPECT_EQ(targetText, "Hello ;sig ");
    EXPECT_TRUE(log.contains("Snippet was not pasted"));
}

// However fast the user types after a keyword, every keyword expands, in order: the keys held
// during a paste go through the matcher as they are typed again, and the keyword they end expands
// after the one before, whether the keyboard stays held for it or (an injector that cannot keep
// it) the keys after it reached the target and are erased and typed again with it.
TEST_F(SnippetExpansionTest, KeywordsTypedDuringAnExpansionExpandInOrderAfterIt) {
    addTemplate("Address", "1 Main St", "adr");
    service().store().rebuildCache();
    struct Case {
        bool holdsOn;
        // Typed before the first expansion's hold begins (reaching the target), then held.
        QString before;
        QString held;
        QString expected;
        QList<Tap> taps;
    };
    const QString sig = "Kind regards, Ann";
    const QString adr = "1 Main St";
    for (const Case& c : {
             Case{true,
                  ";sig ",
                  "a;adr b;sig c",
                  "a" + adr + "b" + sig + "c",
                  {{backspace, 5},
                   {paste, 1},
                   {backspace, 5},
                   {paste, 1},
                   {backspace, 5},
                   {paste, 1}}},
             Case{false,
                  ";sig ",
                  "a;adr b;sig c",
                  "a" + adr + "b" + sig + "c",
                  {{backspace, 5},
                   {paste, 1},
                   {backspace, 12},
                   {paste, 1},
                   {backspace, 6},
                   {paste, 1}}},
             // The next keyword began before the hold: erased with the first, typed again, and
             // expanded once its terminator comes.
             Case{true,
                  ";sig ;ad",
                  "r x",
                  adr + "x",
                  {{backspace, 8}, {paste, 1}, {backspace, 5}, {paste, 1}}},
             // A keyword that is none stays as typed, and one after it still expands.
             Case{true,
                  ";sig ",
                  ";nope ;adr x",
                  ";nope " + adr + "x",
                  {{backspace, 5}, {paste, 1}, {backspace, 5}, {paste, 1}}},
         }) {
        SCOPED_TRACE(c.held.toStdString());
        injector().setHoldsOn(c.holdsOn);
        injector().clear();
        targetText = "";
        type(c.before, false);
        scheduler.runPending();
        type(c.held);
        settle();
        EXPECT_EQ(targetText, sig + c.expected);
        EXPECT_EQ(injector().taps(), c.taps);
        EXPECT_FALSE(service().expander().isExpanding());
        EXPECT_FALSE(injector().isHolding());
        EXPECT_EQ(log.lines().filter("Snippet expanded successfully").size(), c.taps.size() / 2);
        log.clear();
    }
    // The next keyword typed after all that expands as ever.
    targetText = "";
    type(";adr ");
    settle();
    EXPECT_EQ(targetText, adr);
}

// Keys that reach the target while an expansion winds up (its hold over, the task not yet
// finished) wait for the matcher instead of being dropped: a keyword among them expands.
TEST_F(SnippetExpansionTest, AKeywordTypedAsTheHoldEndsStillExpands) {
    addTemplate("Address", "1 Main St", "adr");
    service().store().rebuildCache();
    bool typed = false;
    injector().setOnMarker([&](const InputEvent& marker) {
        observer->deliver(marker);
        if (!typed && injector().holdMarkers().value(injector().holdMarkers().size() - 1) ==
                          KeyInjector::KeyDestination::ended) {
            typed = true;
            type(" ;adr ", false);
        }
    });
    type(";sig ");
    settle();
    EXPECT_EQ(targetText, "Hello Kind regards, Ann 1 Main St");
    EXPECT_EQ(injector().taps(),
              (QList<Tap>{{backspace, 5}, {paste, 1}, {backspace, 5}, {paste, 1}}));
}

// The keys tell what the target holds, and its own description (AT-SPI, slow in a busy program)
// is asked for only when the trigger came through a keycode mapped for a moment, or was composed
// from a dead key or Compose sequence (which the target composes itself, and may not have): then
// a trigger the target does not show is not erased. The hold's grab takes the focus from the
// target's field, and a toolkit may then report no element focused: the field found before the
// hold still describes its text. A target that answers before it handled the keyword's last keys
// is asked again.
TEST_F(SnippetExpansionTest, OnlyARemappedOrComposedTriggerAsksTheTargetWhatItHolds) {
    auto& reader = static_cast<InMemoryAccessibilityReader&>(*platform.accessibility);
    defaults.setValue(PreferenceKeys::snippetShowSuggestionPanel.toString(), false);
    bool holdTakesFocus = false;
    injector().setOnMarker([&](const InputEvent& marker) {
        if (holdTakesFocus && marker.kind == InputEvent::Kind::KeyboardGrabRequest)
            reader.setFocusLost(true);
        if (marker.kind == InputEvent::Kind::KeyboardUngrabRequest)
            reader.setFocusLost(false);
        observer->deliver(marker);
    });
    enum class Typed { plainly, remapped, composed };
    struct Case {
        Typed trigger;
        // What the trigger's keys typed in the target.
        QString targetGot;
        bool holdTakesFocus;
        // The target's first answer, given before it handled the keyword's last keys.
        QString staleAnswer;
        int backspaces;
        bool asked;
    };
    using enum Typed;
    for (const Case& c :
         {Case{plainly, ";", false, {}, 5, false}, Case{remapped, ";", false, {}, 5, true},
          Case{remapped, "", false, {}, 4, true}, Case{remapped, "", true, {}, 4, true},
          Case{remapped, ";", true, {}, 5, true}, Case{remapped, "", false, "Hello sig", 4, true},
          Case{remapped, "", true, "Hello ", 4, true}, Case{composed, ";", true, {}, 5, true},
          // The target did not compose: the keys made other characters there, which are
          // the user's and stay.
          Case{composed, "--", false, {}, 4, true}}) {
        SCOPED_TRACE(testing::Message() << int(c.trigger) << c.targetGot.toStdString()
                                        << c.holdTakesFocus << c.staleAnswer.toStdString());
        holdTakesFocus = c.holdTakesFocus;
        targetText = "Hello ";
        injector().clear();
        InputEvent trigger = test::keyEvent(";");
        trigger.remappedKeycode = c.trigger == remapped;
        trigger.composed = c.trigger == composed;
        apply(c.targetGot);
        observer->deliver(trigger);
        scheduler.runPending();
        FocusedElement field;
        field.hasText = true;
        field.textBeforeCaret = targetText + "sig ";
        reader.setFocused(field);
        if (!c.staleAnswer.isEmpty())
            reader.answerNextWith(c.staleAnswer);
        const int queriesBefore = reader.queryCount();
        type("sig ");
        settle();
        EXPECT_EQ(reader.queryCount() > queriesBefore, c.asked);
        EXPECT_EQ(injector().taps().value(0), (Tap{backspace, c.backspaces}));
        const QString userText = c.targetGot == ";" ? QString() : c.targetGot;
        EXPECT_EQ(targetText, "Hello " + userText + "Kind regards, Ann");
    }
}

TEST_F(SnippetExpansionTest, KeysThatChangedTheKeywordBeforeTheHoldCancelTheExpansion) {
    // Erased into the keyword, or moved the caret: nothing is erased or pasted, and what waited
    // is typed as it was.
    for (const QString& after : {QStringLiteral("\b"), QStringLiteral("x\b\b")}) {
        SCOPED_TRACE(after.size());
        targetText = "";
        injector().clear();
        type(";sig " + after, false);
        type("q");
        settle();
        EXPECT_TRUE(injector().taps().isEmpty());
        EXPECT_EQ(targetText, ";sigq");
        EXPECT_FALSE(service().expander().isExpanding());
    }
    // A click may have moved the caret: the same.
    targetText = "";
    type(";sig ", false);
    InputEvent click;
    click.kind = InputEvent::Kind::ButtonDown;
    observer->deliver(click);
    settle();
    EXPECT_TRUE(injector().taps().isEmpty());
    EXPECT_EQ(targetText, ";sig ");
    EXPECT_TRUE(log.contains("The keyword changed before it was replaced — not expanding"));
    EXPECT_FALSE(log.contains("Snippet expanded successfully"));
    EXPECT_EQ(pasteboard().contents(), userClipboard);

    // A Return that reached a terminal sent the keyword's line on: backspaces would erase
    // nothing of it, and the template would land on the next line.
    static_cast<InMemoryFrontmostApplication&>(*platform.frontmost)
        .setFrontmost(ApplicationIdentity{"xterm", "XTerm", {}, 0x600010, 7});
    targetText = "";
    type(";sig \r", false);
    type("q");
    settle();
    EXPECT_TRUE(injector().taps().isEmpty());
    EXPECT_EQ(targetText, ";sig q");
    EXPECT_FALSE(log.contains("Snippet expanded successfully"));
}

TEST_F(SnippetExpansionTest, WithTheKeyboardHeldElsewhereKeysLandAsTypedAndNothingMoreIsErased) {
    injector().setKeyboardTaken(true);
    type(";sig x", false);
    settle();
    EXPECT_EQ(targetText, "Hello Kind regards, Annx") << "x erased and typed again";
    EXPECT_EQ(injector().taps().value(0), (Tap{backspace, 6}));
    EXPECT_TRUE(log.contains("The keyboard is held by another program"));
}

TEST_F(SnippetExpansionTest, ARichTemplateArrivesAsItsPlainFormAndItsOldBodyIsMended) {
    // Stored by an earlier version: the web page's padded text as the plain body.
    auto note =
        addTemplate("Note", "Best regards, Ann\n\n\n\n\nfirst point\n\n\n\nsecond point", "note");
    test::setRichBodyHTML(context(), *note,
                          "<p>Best regards, <strong>Ann</strong></p><ul><li><p>first "
                          "point</p></li><li><p>second point</p></li></ul>");
    auto templates = test::makeTemplateStore(context(), std::nullopt, defaults, notifications);
    service().store().configure(&context(), std::nullopt, templates);
    const QString plain = "Best regards, Ann\n• first point\n• second point";

    type(";note ");
    settle();
    EXPECT_EQ(targetText, "Hello " + plain) << "a plain-text target gets what the template shows";
    EXPECT_EQ(test::usageCountOf(*note), 1);
    EXPECT_EQ(test::bodyOf(*note), plain) << "the stored body is mended by the use";
    scheduler.advance(1s);
    EXPECT_EQ(matcher().cache.value("note").body, plain) << "and the keyword cache follows";
}

// A field an input method types into, where no paste key reaches (a program whose text-input
// the compositor relays): a rich template is typed as its text, the clipboard never touched.
TEST_F(SnippetExpansionTest, ARichTemplateIsTypedWhereNoPasteKeyReaches) {
    auto note = addTemplate("Note", "Best regards, Ann", "note");
    test::setRichBodyHTML(context(), *note, "<p>Best regards, <strong>Ann</strong></p>");
    auto templates = test::makeTemplateStore(context(), std::nullopt, defaults, notifications);
    service().store().configure(&context(), std::nullopt, templates);
    injector().setCommitsText(true);
    type(";note ");
    settle();
    EXPECT_TRUE(injector().committed().isEmpty()) << "pasted, with its formatting";
    EXPECT_EQ(injector().taps(), (QList<Tap>{{backspace, 6}, {paste, 1}}));
    injector().clear();
    injector().setPastesByKey(false);
    type(";note ");
    settle();
    EXPECT_EQ(injector().committed(), QStringList{"Best regards, Ann"});
    EXPECT_EQ(injector().taps(), (QList<Tap>{{backspace, 6}}));
    EXPECT_EQ(pasteboard().contents(), userClipboard);
    EXPECT_TRUE(log.contains("through=input method"));
}

TEST_F(SnippetExpansionTest, CopyOnlyModeLeavesTheKeywordAndCopies) {
    defaults.setValue("snippetExpansionMode", "copy_only");
    int toasts = 0;
    service().expander().showCopiedToast = [&] { ++toasts; };
    type(";sig ");
    settle();
    EXPECT_EQ(targetText, "Hello ;sig ");
    EXPECT_TRUE(injector().taps().isEmpty());
    EXPECT_EQ(pasteboard().string(), "Kind regards, Ann");
    EXPECT_EQ(toasts, 1);
    EXPECT_TRUE(log.contains("Snippet copied to clipboard {template="));
    EXPECT_FALSE(log.contains("Signature"));

    // Where keys cannot be posted, auto mode falls back to a copy.
    defaults.setValue("snippetExpansionMode", "auto_expand");
    injector().setAvailable(false);
    type(";sig ");
    EXPECT_EQ(toasts, 2);
    EXPECT_TRUE(
        log.contains("Keys cannot be sent to other programs (the session allows none, or the key "
                     "injector is unavailable) — falling back to copy-only"));
}

TEST_F(SnippetExpansionTest, TheSuggestionPanelFollowsTheKeywordAndTheKeyboardPicksARow) {
    addTemplate("Sales", "Dear customer", "sales");
    addTemplate("Second sig", "S2", "sig2");
    addTemplate("Sixty", "60", "s60");
    service().store().rebuildCache();
    SnippetExpander& expander = service().expander();

    type(";s");
    EXPECT_FALSE(expander.suggestionPanel().isVisible()) << "only from the second character";
    EXPECT_TRUE(panelKeys().grabbedChords().isEmpty());
    type("i");
    ASSERT_TRUE(expander.suggestionPanel().isVisible());
    EXPECT_TRUE(service().tapState().panelVisible());
    EXPECT_EQ(panelKeys().grabbedChords().size(), 5) << "Return, Tab, Escape, Up and Down taken";
    QStringList rows;
    for (const auto& row : expander.currentSuggestions())
        rows << row.keyword;
    EXPECT_EQ(rows, QStringList({"sig", "sig2"}));

    press(VirtualKey::UpArrow);
    EXPECT_EQ(expander.selectedSuggestionIndex(), 1) << "Up on the first row wraps";
    press(VirtualKey::DownArrow);
    press(VirtualKey::DownArrow);
    EXPECT_EQ(expander.selectedSuggestionIndex(), 1);
    EXPECT_EQ(targetText, "Hello ;si") << "the panel keys never reached the target";
    press(VirtualKey::Return);
    EXPECT_FALSE(expander.suggestionPanel().isVisible());
    EXPECT_TRUE(panelKeys().grabbedChords().isEmpty());
    EXPECT_EQ(firstTap(), (Tap{backspace, 3})) << "';si', no terminator";
    settle();
    EXPECT_EQ(targetText, "Hello S2");

    // Escape dismisses and ends the keyword; a space afterwards is an ordinary key.
    injector().clear();
    type(";sa");
    ASSERT_TRUE(expander.suggestionPanel().isVisible());
    press(VirtualKey::Escape);
    EXPECT_FALSE(expander.suggestionPanel().isVisible());
    EXPECT_FALSE(matcher().isCollecting);
    type("les ");
    settle();
    EXPECT_TRUE(injector().taps().isEmpty());

    // An application switch hides the panel even with no keyword being collected.
    type(";si");
    ASSERT_TRUE(expander.suggestionPanel().isVisible());
    static_cast<InMemoryFrontmostApplication&>(*platform.frontmost)
        .setFrontmost(ApplicationIdentity{"other", "Other", {}, 9, 9});
    EXPECT_FALSE(expander.suggestionPanel().isVisible());

    // Switched off in the settings, no panel shows.
    defaults.setValue("snippetShowSuggestionPanel", false);
    type(";si");
    EXPECT_FALSE(expander.suggestionPanel().isVisible());
}

// The grab takes the panel's keys only without modifiers, so a window manager's Alt+Tab never
// makes it fail; a key another program holds even so reaches the application, where it is typed
// and ends the keyword, and the log says so once.
TEST_F(SnippetExpansionTest, PanelKeysTheGrabCannotHaveReachTheApplicationAsTyped) {
    addTemplate("Second sig", "S2", "sig2");
    service().store().rebuildCache();
    EXPECT_EQ(SnippetExpander::panelChords().size(), 5);
    for (const KeyChord& chord : SnippetExpander::panelChords()) {
        EXPECT_FALSE(chord.anyModifiers);
        EXPECT_EQ(chord.modifiers, InputModifiers());
    }
    panelKeys().setTakenElsewhere({KeyChord{VirtualKey::Tab, {}}});
    SnippetExpander& expander = service().expander();

    type(";sig");
    ASSERT_TRUE(expander.suggestionPanel().isVisible());
    EXPECT_EQ(panelKeys().grabbedChords().size(), 4);
    EXPECT_EQ(log.count("Suggestion key Tab could not be taken"), 1);
    EXPECT_TRUE(log.contains("error=BadAccess: another program holds it, key=Tab"));
    // Tab reaches the target and the observation takes it as the keyword's end.
    press(VirtualKey::Tab);
    EXPECT_FALSE(expander.suggestionPanel().isVisible());
    EXPECT_EQ(firstTap(), (Tap{backspace, 5})) << "';sig' and the typed Tab";
    settle();
    EXPECT_EQ(targetText, "Hello Kind regards, Ann");

    // Alt+Tab, the window manager's, is no panel key: it switches away and ends the keyword.
    injector().clear();
    type(";si");
    ASSERT_TRUE(expander.suggestionPanel().isVisible());
    press(VirtualKey::Tab, InputModifier::Option);
    EXPECT_FALSE(expander.suggestionPanel().isVisible());
    EXPECT_FALSE(matcher().isCollecting);
    EXPECT_EQ(log.count("Suggestion key Tab could not be taken"), 1) << "said once";
    EXPECT_TRUE(injector().taps().isEmpty());
}

TEST_F(SnippetExpansionTest, SmartTriggerExpandsACompleteKeywordWithoutATerminator) {
    defaults.setValue("snippetTriggerMode", "smart");
    addTemplate("Second sig", "S2", "sig2");
    service().store().rebuildCache();

    type(";sig");
    scheduler.advance(900ms);
    EXPECT_TRUE(injector().taps().isEmpty()) << "sig2 extends it: wait a second";
    type("2");
    EXPECT_EQ(firstTap(), (Tap{backspace, 5})) << "unique now: at once";
    settle();
    EXPECT_EQ(targetText, "Hello S2");

    injector().clear();
    type(";sig");
    scheduler.advance(1s);
    EXPECT_EQ(firstTap(), (Tap{backspace, 4}));
    settle();

    injector().clear();
    type(";sigx");
    scheduler.advance(2s);
    EXPECT_TRUE(injector().taps().isEmpty()) << "x cancelled the wait";

    // Manual mode never expands without a terminator.
    defaults.setValue("snippetTriggerMode", "manual");
    type(";sig2");
    scheduler.advance(2s);
    EXPECT_TRUE(injector().taps().isEmpty());
}

TEST_F(SnippetExpansionTest, ModifiersClicksAndNonCharacterKeysEndTheKeyword) {
    type(";si");
    press(VirtualKey::C, InputModifier::Command);
    EXPECT_FALSE(matcher().isCollecting);
    EXPECT_TRUE(log.contains("Collection reset — modifier key"));

    // Shift is no modifier that ends it, and its own press is no key.
    type(";s");
    press(VirtualKey::Shift);
    type("IG ");
    EXPECT_EQ(firstTap(), (Tap{backspace, 5}));
    settle();

    injector().clear();
    type(";si");
    press(VirtualKey::LeftArrow);
    EXPECT_FALSE(matcher().isCollecting);
    EXPECT_TRUE(log.contains("Collection abandoned — non-character key {keyCode=123}"));

    type(";si");
    InputEvent click;
    click.kind = InputEvent::Kind::ButtonDown;
    click.button = 1;
    observer->deliver(click);
    scheduler.runPending();
    EXPECT_FALSE(matcher().isCollecting) << "a click moves the caret away from the keyword";
}

TEST_F(SnippetExpansionTest, PausingStopsExpansionAndAPauseWhileStoppedDoesNotLinger) {
    service().pause();
    EXPECT_TRUE(service().isPaused());
    type(";sig ");
    settle();
    EXPECT_TRUE(injector().taps().isEmpty());
    service().start();
    EXPECT_FALSE(service().isPaused());
    type(";sig ");
    settle();
    EXPECT_EQ(injector().taps().size(), 2);

    // Turned off while stopped, then started: the started service handles keys.
    service().stop();
    service().stop();
    EXPECT_EQ(log.lines().filter("SnippetService stopped").size(), 1);
    EXPECT_FALSE(service().eventTapActive());
    service().pause();
    EXPECT_FALSE(service().isPaused());
    service().start();
    ASSERT_TRUE(service().isRunning());
    EXPECT_FALSE(service().isPaused());
    injector().clear();
    type(";sig ");
    settle();
    EXPECT_EQ(injector().taps().size(), 2) << "keys are handled after the start";

    // With the preference off, start does nothing.
    service().stop();
    defaults.setValue("snippetExpansionEnabled", false);
    service().start();
    EXPECT_FALSE(service().isRunning());
    EXPECT_TRUE(log.contains("Snippet expansion disabled in settings — not starting"));
}

TEST_F(SnippetExpansionTest, WhatTheUserTypesIsNeverLogged) {
    type(";hunter2 \b\b");
    type(";zq9secret ");
    settle();
    for (const QString& line : log.lines()) {
        EXPECT_FALSE(line.contains("hunter")) << line.toStdString();
        EXPECT_FALSE(line.contains("secret")) << line.toStdString();
    }
    EXPECT_TRUE(injector().taps().isEmpty());
}

TEST_F(SnippetExpansionTest, TheExpandedEventNamesTheTemplateAsTheLibraryDoes) {
    type(";sig ");
    settle();
    ASSERT_EQ(analytics.events().size(), 1u);
    const auto& [name, properties] = analytics.events().front();
    EXPECT_EQ(name, "Snippet Expanded");
    ASSERT_TRUE(properties.has_value());
    EXPECT_EQ(properties->value("template_id").toString(), TemplateStore::analyticsId(*sig))
        << "one template, one identifier, whichever subsystem reports it";
    EXPECT_EQ(properties->value("keyword_length").toInt(), 3) << "the keyword, not its trigger";
}

TEST(SnippetServiceSessionTest, StaysOffWithoutCrossApplicationInput) {
    test::LogCapture log;
    VirtualScheduler scheduler;
    UserDefaults defaults;
    PlatformRichTextCodec codec;
    CrossApplicationPlatform platform = CrossApplicationPlatform::inMemory(false);
    ExpansionServices services = makeExpansionServices(
        {platform, defaults, scheduler, codec, defaultHtmlConverters(), nullptr});
    services.snippetService->start();
    EXPECT_FALSE(services.snippetService->isRunning());
    EXPECT_TRUE(log.contains("snippet expansion stays off"));
}

} // namespace
