#pragma once

#include "foundation/Scheduler.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace penwick {

class EditorPage;
class WebRichTextEditorCoordinator;

// Owns the one editor page of the process and lends it to one coordinator at a time.
//
// The page is made and loaded once (prewarm at start, or at the first acquire) and never
// replaced. Only the coordinator holding the page hears its messages and may run scripts in it
// (runScript checks the caller), so an editor displaced by a later acquire reaches nothing.
//
// Every "editorReady" tells the holder, which mounts its content again: a page that reloaded
// (after its render process died, or a navigation inside the scheme) starts empty. A render
// process that ends is reloaded at once. A page that is not ready within `readyTimeout` of a
// load, or fails to load, is a failure the holder shows, also when it happened during the
// prewarm with no editor open; retry() loads the page again.
//
// A page that becomes ready with no holder mounts a small sample and empties again, so that the
// first editor's mount finds the page's code compiled and its layout warm. The page tags that
// sample's answers ("mounted", "mountError"), which never reach a holder. Main thread only.
class WebEditorHost final : public QObject {
    Q_OBJECT
public:
    using PageFactory = std::function<std::unique_ptr<EditorPage>()>;
    static constexpr Duration DefaultReadyTimeout = std::chrono::seconds(20);

    WebEditorHost(PageFactory factory, Scheduler& scheduler,
                  Duration readyTimeout = DefaultReadyTimeout, QObject* parent = nullptr);
    ~WebEditorHost() override;

    // Makes the page and starts loading it, once.
    void prewarm();
    // Lends the page to `coordinator`, taking it from any earlier holder. When the page is
    // already ready (or already failed) the coordinator is told after this returns.
    EditorPage* acquire(WebRichTextEditorCoordinator* coordinator);
    // Takes the page back (and empties it) only when `coordinator` holds it.
    void release(WebRichTextEditorCoordinator* coordinator);
    // Loads the page again after a failure or a time-out.
    void retry();

    // Runs `script` in the page only for the holder; anything else is dropped.
    bool runScript(const WebRichTextEditorCoordinator* caller, const QString& script);
    bool holds(const WebRichTextEditorCoordinator* coordinator) const;

    EditorPage* page() const { return m_page.get(); }
    bool bundleReady() const { return m_bundleReady; }
    // Whether the page has mounted its warm-up sample since it last loaded.
    bool warmedUp() const { return m_warmedUp; }
    // The failure of the current load, if any.
    const std::optional<QString>& loadError() const { return m_loadError; }
    WebRichTextEditorCoordinator* activeCoordinator() const;

    static QString readyTimeoutMessage();

signals:
    // Every "editorReady", after the holder was told.
    void bundleBecameReady();

private:
    void createPage();
    void startLoad();
    void onMessage(const QString& name, const QJsonValue& body);
    void onLoadFailed(const QString& description, bool provisional);
    void onRenderProcessTerminated();
    void fail(const QString& message);
    void warmUp();
    void armReadyTimer();
    void cancelReadyTimer();

    PageFactory m_factory;
    Scheduler& m_scheduler;
    Duration m_readyTimeout;
    std::unique_ptr<EditorPage> m_page;
    bool m_bundleReady = false;
    bool m_warmedUp = false;
    std::optional<QString> m_loadError;
    QPointer<QObject> m_active;
    std::optional<TimerId> m_readyTimer;
    // Shared with callbacks posted to the scheduler, which may outlive the host.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace penwick
