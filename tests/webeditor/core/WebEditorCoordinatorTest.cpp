// The host and the coordinator against a fake page on the virtual clock.
#include "FakeEditorPage.h"

#include "editor/core/DocumentAnnotations.h"
#include "editor/core/RichTextCodec.h"
#include "editor/features/EditorState.h"
#include "editor/interchange/PlainBody.h"
#include "foundation/Error.h"
#include "foundation/VirtualScheduler.h"
#include "support/LogCapture.h"
#include "webeditor/core/WebEditorBridge.h"
#include "webeditor/core/WebEditorCoordinatorRef.h"
#include "webeditor/core/WebEditorHost.h"
#include "webeditor/core/WebEditorState.h"
#include "webeditor/core/WebRichTextEditorCoordinator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace penwick {
namespace {

using test::FakeEditorPage;

const QString P = QStringLiteral("window.PWEditor && window.PWEditor.");

QJsonObject payloadOf(const QString& mountScript) {
    const QString prefix = P + QStringLiteral("mount(");
    EXPECT_TRUE(mountScript.startsWith(prefix)) << mountScript.toStdString();
    return QJsonDocument::fromJson(
               mountScript.mid(prefix.size(), mountScript.size() - prefix.size() - 2).toUtf8())
        .object();
}

QJsonObject change(const QString& html, const QString& text, QJsonValue json = QJsonValue()) {
    QJsonObject body{{"html", html}, {"text", text}};
    if (!json.isUndefined() && !json.isNull()) {
        body.insert("json", json);
    }
    return body;
}

// One editor screen's worth of objects around one shared page.
struct Editor {
    WebEditorState state;
    EditorState editorState;
    WebRichTextEditorCoordinator coordinator;
    Editor(WebEditorHost& host, VirtualScheduler& scheduler, WebEditorCollaborators c)
        : editorState(scheduler), coordinator(host, state, &editorState, std::move(c)) {}
};

class WebEditorCoordinatorTest : public ::testing::Test {
protected:
    VirtualScheduler scheduler;
    PlatformRichTextCodec codec;
    FakeEditorPage* page = nullptr;
    WebEditorHost host{[this] {
                           auto made = std::make_unique<FakeEditorPage>();
                           page = made.get();
                           return made;
                       },
                       scheduler, std::chrono::seconds(20)};

    WebEditorCollaborators collaborators() {
        WebEditorCollaborators c;
        c.scheduler = &scheduler;
        c.codec = &codec;
        return c;
    }
    std::unique_ptr<Editor> open(const TemplateContent& content) {
        auto editor = std::make_unique<Editor>(host, scheduler, collaborators());
        editor->coordinator.setContent(content);
        editor->coordinator.attach();
        return editor;
    }
};

TEST_F(WebEditorCoordinatorTest, EditableAndFocusWaitForTheMountAndCommandsBeforeItAreDropped) {
    host.prewarm();
    auto editor = open(TemplateContent{QStringLiteral("hi"), {}, {}, {}, {}, {}});
    auto& c = editor->coordinator;
    c.focus();
    c.setEditable(false);
    c.setEditable(true);
    c.exec(QStringLiteral("toggleBold"));
    c.undo();
    c.redo();
    EXPECT_TRUE(page->scripts.isEmpty());
    EXPECT_FALSE(editor->state.isReady());

    page->ready();
    const QStringList sent = page->take();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(payloadOf(sent[0]).value("html").toString(), "<p>hi</p>");
    EXPECT_EQ(sent[1], P + "setEditable(true);");
    EXPECT_EQ(sent[2], P + "focus();");
    EXPECT_TRUE(editor->state.isReady());

    c.exec(QStringLiteral("toggleBold"));
    EXPECT_EQ(page->take(), QStringList{P + "exec(\"toggleBold\");"});
}

TEST_F(WebEditorCoordinatorTest, ContentLoadsUntilThePageSaysItIsMountedEvenAfterAFailedMount) {
    host.prewarm();
    auto editor = open(TemplateContent{QStringLiteral("a long body"), {}, {}, {}, {}, {}});
    EXPECT_FALSE(editor->state.isLoadingContent()) << "nothing is sent before the page is ready";
    page->ready();
    EXPECT_TRUE(editor->state.isReady());
    EXPECT_TRUE(editor->state.isLoadingContent()) << "the page looks empty until it is mounted";
    page->post(QStringLiteral("mounted"), QJsonObject());
    EXPECT_FALSE(editor->state.isLoadingContent());

    // A reload (the render process ended) mounts again; a mount that fails ends the loading too.
    page->crash();
    scheduler.advance(std::chrono::milliseconds(1));
    page->ready();
    EXPECT_TRUE(editor->state.isLoadingContent());
    page->post(QStringLiteral("mountError"), QJsonObject{{"message", "bad"}});
    page->post(QStringLiteral("mounted"), QJsonObject());
    EXPECT_FALSE(editor->state.isLoadingContent());
}

TEST_F(WebEditorCoordinatorTest, APrewarmedPageWarmsUpAndItsAnswersNeverReachTheNextEditor) {
    host.prewarm();
    page->ready();
    const QStringList warmUp = page->take();
    ASSERT_EQ(warmUp.size(), 2) << warmUp.join('\n').toStdString();
    EXPECT_TRUE(payloadOf(warmUp[0]).value("warmUp").toBool());
    EXPECT_FALSE(payloadOf(warmUp[0]).value("html").toString().isEmpty());
    EXPECT_EQ(warmUp[1], P + "unmount();");

    // The editor opens before the sample's answers arrive: they leave it loading.
    auto editor = open(TemplateContent{QStringLiteral("a long body"), {}, {}, {}, {}, {}});
    scheduler.runPending();
    EXPECT_EQ(payloadOf(page->take().value(0)).value("html").toString(), "<p>a long body</p>");
    test::LogCapture logs;
    page->post(QStringLiteral("mountError"), QJsonObject{{"message", "x"}, {"warmUp", true}});
    EXPECT_FALSE(host.warmedUp());
    page->post(QStringLiteral("mounted"), QJsonObject{{"warmUp", true}});
    EXPECT_TRUE(host.warmedUp());
    EXPECT_TRUE(editor->state.isLoadingContent()) << "the sample's answer ended the loading";
    EXPECT_FALSE(logs.contains("Web editor mount error"));
    page->post(QStringLiteral("mounted"), QJsonObject());
    EXPECT_FALSE(editor->state.isLoadingContent());

    // Ready again while an editor holds the page: its content goes in, no sample.
    page->crash();
    scheduler.advance(std::chrono::milliseconds(1));
    page->ready();
    const QStringList remount = page->take();
    ASSERT_FALSE(remount.isEmpty());
    for (const QString& script : remount)
        EXPECT_FALSE(script.contains("warmUp")) << script.toStdString();
}

TEST_F(WebEditorCoordinatorTest, MountTakesTheRichestStoredForm) {
    const QByteArray json = R"({"type":"doc","content":[]})";
    const QByteArray rtf = *codec.writeRtf(AttributedText(QStringLiteral("from rtf")));
    struct Case {
        const char* name;
        TemplateContent content;
        QJsonObject payload;
        const char* log;
    };
    const Case cases[] = {
        {"json wins over html",
         {"b", rtf, json, QStringLiteral("<p>h</p>"), {}, {}},
         {{"json", QJsonDocument::fromJson(json).object()}},
         "Web editor mount: JSON path"},
        {"broken json falls back to html",
         {"b", {}, QByteArray("{nope"), QStringLiteral("<p>h</p>"), {}, {}},
         {{"html", "<p>h</p>"}},
         "Web editor mount: source HTML path"},
        {"plain text, a paragraph per line",
         {"one\n\ntwo <three>\nfour", {}, {}, {}, {}, {}},
         {{"html", "<p>one</p><p></p><p>two &lt;three&gt;</p><p>four</p>"}},
         "Web editor mount: plainText path"},
        {"empty content", {}, {}, "Web editor mount: empty path"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        test::LogCapture logs;
        WebEditorState state;
        WebRichTextEditorCoordinator c(host, state, nullptr, collaborators());
        c.setContent(k.content);
        EXPECT_EQ(c.mountPayload(), k.payload);
        EXPECT_TRUE(logs.contains(QString::fromUtf8(k.log)));
    }
    WebEditorState state;
    WebRichTextEditorCoordinator c(host, state, nullptr, collaborators());
    c.setContent({"", rtf, {}, {}, {}, {}});
    EXPECT_TRUE(c.mountPayload().value("html").toString().contains("from rtf"));
    // A plain body comes back from the page's HTML as it went in, blank lines and all.
    for (const QString plain : {"a\n\n\n\nb", "Hi,\n\nThanks & <bye>\nAnn", "one"}) {
        EXPECT_EQ(PlainBody::ofHTML(WebRichTextEditorCoordinator::plainTextToMountHTML(plain)),
                  plain);
    }
}

TEST_F(WebEditorCoordinatorTest, TwoQuickEditsRegenerateTheBodyOnceFromTheLatestHTML) {
    host.prewarm();
    page->ready();
    TemplateContent content{"old", {}, {}, {}, QByteArray("original"), {}};
    auto editor = open(content);
    scheduler.runPending();
    page->take();
    auto& c = editor->coordinator;
    QSignalSpy regenerated(&c, &WebRichTextEditorCoordinator::richBodyRegenerated);
    QSignalSpy textChanged(&c, &WebRichTextEditorCoordinator::textChanged);
    test::LogCapture logs;

    const QJsonObject json{{"type", "doc"}};
    page->post("contentChanged", change("<p>first</p>", "first", json));
    EXPECT_EQ(c.content().body, "first");
    EXPECT_EQ(c.content().richBodyHTML, QStringLiteral("<p>first</p>"));
    EXPECT_EQ(c.content().richBodyJSON, QJsonDocument(json).toJson(QJsonDocument::Compact));
    EXPECT_FALSE(c.content().richBodyOriginal);
    EXPECT_TRUE(editor->editorState.isDirty());
    EXPECT_EQ(editor->editorState.saveStatus(), EditorSaveStatus::unsaved());
    scheduler.advanceSeconds(0.3);
    page->post("contentChanged", change("<p><strong>second</strong></p>", "second", json));
    scheduler.advanceSeconds(0.49);
    EXPECT_EQ(regenerated.count(), 0);
    scheduler.advanceSeconds(0.02);
    ASSERT_EQ(regenerated.count(), 1);
    EXPECT_EQ(textChanged.count(), 2);
    EXPECT_EQ(logs.count("richBodyOriginal cleared on first user edit"), 1);
    const auto text = codec.readRtf(*c.content().richBody);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->string().trimmed(), "second");
    // The page's own edits never bounce back as a remount.
    c.setContent(c.content());
    EXPECT_TRUE(page->take().isEmpty());
}

TEST_F(WebEditorCoordinatorTest, FlushCancelsThePendingRegenerationAndAnEmptiedDocumentIsABody) {
    host.prewarm();
    page->ready();
    auto editor = open({"keep me", {}, {}, {}, {}, {}});
    scheduler.runPending();
    auto& c = editor->coordinator;
    EXPECT_FALSE(c.flushPendingRTF()) << "nothing changed since the mount";

    page->post("contentChanged", change("<p>draft</p>", "draft"));
    auto flushed = c.flushPendingRTF();
    ASSERT_TRUE(flushed);
    EXPECT_EQ(codec.readRtf(flushed->rtf)->string().trimmed(), "draft");
    QSignalSpy regenerated(&c, &WebRichTextEditorCoordinator::richBodyRegenerated);
    scheduler.advanceSeconds(1);
    EXPECT_EQ(regenerated.count(), 0);

    // The user deletes everything: the page's empty document is stored, not skipped.
    page->post("contentChanged", change("<p></p>", ""));
    flushed = c.flushPendingRTF();
    ASSERT_TRUE(flushed);
    EXPECT_TRUE(codec.readRtf(flushed->rtf)->string().isEmpty());
    EXPECT_EQ(c.content().body, "");
    EXPECT_EQ(c.content().richBody, flushed->rtf);
}

TEST_F(WebEditorCoordinatorTest, AnnotationsAreRewrittenWithEveryBody) {
    host.prewarm();
    page->ready();
    // Stale structure of an earlier body: a heading over characters that no longer exist.
    DocumentAnnotations stale;
    stale.headings.append({{0, 40}, 1});
    auto editor = open({"x", {}, {}, {}, {}, stale.encoded()});
    scheduler.runPending();
    auto& c = editor->coordinator;

    page->post("contentChanged", change("<p>plain words</p>", "plain words"));
    scheduler.advanceSeconds(0.6);
    EXPECT_FALSE(c.content().annotationsData) << "a body without structure clears them";

    page->post("contentChanged", change("<h2>Title</h2><p>body</p>", "Title\n\nbody"));
    scheduler.advanceSeconds(0.6);
    const auto annotations = DocumentAnnotations::decode(c.content().annotationsData);
    ASSERT_EQ(annotations.headings.size(), 1);
    EXPECT_EQ(annotations.headings[0].value, 2);
    EXPECT_EQ(annotations.headings[0].range.location, 0);
    EXPECT_EQ(annotations.headings[0].range.length, 5);
}

TEST_F(WebEditorCoordinatorTest, AnExternalChangeRemountsAndAnUnchangedUpdateDoesNot) {
    host.prewarm();
    page->ready();
    auto editor = open({"a", {}, {}, {}, {}, {}});
    scheduler.runPending();
    page->take();
    auto& c = editor->coordinator;
    c.update(c.content(), true);
    EXPECT_EQ(page->take(), QStringList{P + "setEditable(true);"});

    test::LogCapture logs;
    TemplateContent replaced = c.content();
    replaced.richBody = *codec.writeRtf(AttributedText(QStringLiteral("restored version")));
    c.setContent(replaced);
    const QStringList sent = page->take();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(payloadOf(sent[0]).value("html").toString().contains("restored version"));
    EXPECT_TRUE(logs.contains("Web editor: external content change detected, remounting"));
}

TEST_F(WebEditorCoordinatorTest, AReloadedPageGetsTheLatestContentBackAndNothingIsLost) {
    host.prewarm();
    page->ready();
    auto editor = open({"start", {}, {}, {}, {}, {}});
    scheduler.runPending();
    auto& c = editor->coordinator;
    c.setEditable(true);
    const QJsonObject json{{"type", "doc"}, {"content", QJsonArray{}}};
    page->post("contentChanged", change("<p>typed</p>", "typed", json));
    page->take();

    page->crash();
    EXPECT_FALSE(host.bundleReady());
    scheduler.runPending();
    EXPECT_EQ(page->loads, 2) << "the page is loaded again at once";
    c.exec(QStringLiteral("toggleBold")); // still mounted: sent, the page ignores it meanwhile
    page->take();

    page->ready();
    const QStringList sent = page->take();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(payloadOf(sent[0]), (QJsonObject{{"json", json}}));
    EXPECT_EQ(sent[1], P + "setEditable(true);");
    // Mounting again is no edit.
    EXPECT_EQ(c.content().body, "typed");
    scheduler.advanceSeconds(1);
    EXPECT_EQ(codec.readRtf(*c.content().richBody)->string().trimmed(), "typed");
}

TEST_F(WebEditorCoordinatorTest, OnlyTheHolderTalksToThePage) {
    host.prewarm();
    page->ready();
    auto first = open({"first", {}, {}, {}, {}, {}});
    scheduler.runPending();
    auto second = open({"second", {}, {}, {}, {}, {}});
    scheduler.runPending();
    page->take();

    // The displaced editor reaches nothing, whatever it asks.
    auto& a = first->coordinator;
    a.exec(QStringLiteral("toggleBold"));
    a.setEditable(true);
    a.focus();
    a.setContent({"first, changed", QByteArray("x"), {}, {}, {}, {}});
    a.applyLink("https://e.com", "e", 0, 1);
    a.insertHTMLAtSelection("<p>x</p>");
    a.detach();
    EXPECT_TRUE(page->scripts.isEmpty());
    // Nor does it hear the page.
    page->post("contentChanged", change("<p>for second</p>", "for second"));
    EXPECT_EQ(a.content().body, "first, changed");
    EXPECT_EQ(second->coordinator.content().body, "for second");

    second->coordinator.detach();
    EXPECT_EQ(page->take(), QStringList{P + "unmount();"});
    page->post("contentChanged", change("<p>late</p>", "late"));
    EXPECT_EQ(second->coordinator.content().body, "for second");
}

TEST_F(WebEditorCoordinatorTest, AnEditorOpenedAfterReadinessIsToldLaterNotDuringAcquire) {
    host.prewarm();
    EXPECT_EQ(page->loads, 1);
    host.prewarm();
    EXPECT_EQ(page->loads, 1);
    page->ready();
    auto editor = open({"x", {}, {}, {}, {}, {}});
    EXPECT_FALSE(editor->coordinator.hasMounted());
    scheduler.runPending();
    EXPECT_TRUE(editor->coordinator.hasMounted());

    // Gone before the deferred call runs: nothing is called.
    auto gone = open({"y", {}, {}, {}, {}, {}});
    gone.reset();
    page->take();
    scheduler.runPending();
    EXPECT_TRUE(page->scripts.isEmpty());
}

TEST_F(WebEditorCoordinatorTest, ColdAcquireLoadsThePage) {
    test::LogCapture logs;
    auto editor = open({"x", {}, {}, {}, {}, {}});
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->loads, 1);
    EXPECT_TRUE(logs.contains("WebEditorHost cold acquire — no prewarm available"));
    scheduler.runPending();
    EXPECT_FALSE(editor->coordinator.hasMounted());
    page->ready();
    EXPECT_TRUE(editor->coordinator.hasMounted());
}

TEST_F(WebEditorCoordinatorTest, APageThatNeverBecomesReadyTimesOutAndRetryRecovers) {
    host.prewarm();
    // Nobody holds the page yet: the failure waits for the first editor.
    scheduler.advanceSeconds(20);
    ASSERT_TRUE(host.loadError());
    auto editor = open({"x", {}, {}, {}, {}, {}});
    scheduler.runPending();
    EXPECT_TRUE(editor->state.failedToLoad());
    EXPECT_EQ(editor->state.loadErrorMessage(), WebEditorHost::readyTimeoutMessage());

    host.retry();
    EXPECT_EQ(page->loads, 2);
    page->ready();
    EXPECT_TRUE(editor->state.isReady());
    EXPECT_FALSE(editor->state.failedToLoad());
    EXPECT_FALSE(editor->state.loadErrorMessage());
    scheduler.advanceSeconds(60);
    EXPECT_FALSE(editor->state.failedToLoad()) << "a ready page cancels the time-out";

    page->failLoad(QStringLiteral("Connection refused"), true);
    EXPECT_TRUE(editor->state.failedToLoad());
    EXPECT_EQ(editor->state.loadErrorMessage(), QStringLiteral("Connection refused"));
}

TEST_F(WebEditorCoordinatorTest, PageMessagesReachTheState) {
    host.prewarm();
    page->ready();
    auto editor = open({});
    scheduler.runPending();
    page->post("stateChanged", QJsonObject{{"isBold", true}, {"isAlignLeft", false}});
    EXPECT_TRUE(editor->state.isBold());
    EXPECT_FALSE(editor->state.isAlignLeft());
    page->post("stateChanged", QJsonValue("nonsense"));
    EXPECT_TRUE(editor->state.isBold());

    page->post("linkRequested", QJsonObject{{"text", "here"}, {"from", 3.7}, {"to", 7}});
    const auto request = editor->state.pendingLinkRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->text, "here");
    EXPECT_EQ(request->from, 3);
    EXPECT_EQ(request->to, 7);
    page->post("linkRequested", QJsonObject{{"text", "here"}, {"from", 3.7}, {"to", 7}});
    EXPECT_NE(editor->state.pendingLinkRequest()->id, request->id);

    test::LogCapture logs;
    page->post("mountError", QJsonObject{{"message", "bad json"}});
    EXPECT_TRUE(logs.contains("Web editor mount error {message=bad json}"));
}

TEST_F(WebEditorCoordinatorTest, LinksOnlyOfSafeSchemesReachThePage) {
    host.prewarm();
    page->ready();
    auto editor = open({});
    scheduler.runPending();
    page->take();
    auto& c = editor->coordinator;
    for (const char* bad : {"javascript:alert(1)", "file:///etc/passwd", "pw-editor://app/x",
                            "data:text/html,x", "", "   "}) {
        EXPECT_FALSE(c.applyLink(QString::fromUtf8(bad), "t", 0, 1)) << bad;
    }
    EXPECT_TRUE(page->take().isEmpty());
    EXPECT_TRUE(c.applyLink(" https://example.com/a ", "t", 0, 1));
    EXPECT_TRUE(c.applyLink("mailto:me@example.com", "t", 0, 1));
    EXPECT_EQ(page->take().size(), 2);
}

TEST(WebEditorCoordinatorRef, HoldsWeaklyAndNotifiesOnlyOnChange) {
    VirtualScheduler scheduler;
    WebEditorHost host({}, scheduler);
    WebEditorState state;
    WebEditorCoordinatorRef ref;
    QSignalSpy changed(&ref, &WebEditorCoordinatorRef::coordinatorChanged);
    auto coordinator = std::make_unique<WebRichTextEditorCoordinator>(host, state, nullptr,
                                                                      WebEditorCollaborators{});
    ref.setCoordinator(coordinator.get());
    ref.setCoordinator(coordinator.get());
    EXPECT_EQ(changed.count(), 1);
    coordinator.reset();
    EXPECT_EQ(ref.coordinator(), nullptr);
}

} // namespace
} // namespace penwick
