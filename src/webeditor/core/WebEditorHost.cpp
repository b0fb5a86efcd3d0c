#include "webeditor/core/WebEditorHost.h"

#include "logging/Log.h"
#include "webeditor/core/EditorPage.h"
#include "webeditor/core/WebEditorBridge.h"
#include "webeditor/core/WebRichTextEditorCoordinator.h"

#include <QJsonObject>

namespace penwick {

WebEditorHost::WebEditorHost(PageFactory factory, Scheduler& scheduler, Duration readyTimeout,
                             QObject* parent)
    : QObject(parent), m_factory(std::move(factory)), m_scheduler(scheduler),
      m_readyTimeout(readyTimeout) {}

WebEditorHost::~WebEditorHost() {
    *m_alive = false;
    cancelReadyTimer();
}

QString WebEditorHost::readyTimeoutMessage() {
    return QStringLiteral("The editor took too long to start.");
}

WebRichTextEditorCoordinator* WebEditorHost::activeCoordinator() const {
    return qobject_cast<WebRichTextEditorCoordinator*>(m_active.data());
}

bool WebEditorHost::holds(const WebRichTextEditorCoordinator* coordinator) const {
    return coordinator != nullptr && m_active.data() == coordinator;
}

bool WebEditorHost::runScript(const WebRichTextEditorCoordinator* caller, const QString& script) {
    if (!m_page || !holds(caller)) {
        return false;
    }
    m_page->runScript(script);
    return true;
}

void WebEditorHost::createPage() {
    m_page = m_factory ? m_factory() : nullptr;
    if (!m_page) {
        return;
    }
    connect(m_page.get(), &EditorPage::messagePosted, this, &WebEditorHost::onMessage);
    connect(m_page.get(), &EditorPage::loadFailed, this, &WebEditorHost::onLoadFailed);
    connect(m_page.get(), &EditorPage::renderProcessTerminated, this,
            &WebEditorHost::onRenderProcessTerminated);
}

void WebEditorHost::startLoad() {
    if (!m_page) {
        fail(QStringLiteral("The editor page could not be created."));
        return;
    }
    m_bundleReady = false;
    m_warmedUp = false;
    m_loadError.reset();
    armReadyTimer();
    m_page->load();
}

void WebEditorHost::prewarm() {
    if (m_page) {
        return;
    }
    createPage();
    startLoad();
    Log::info(Log::Category::editor, QStringLiteral("WebEditorHost prewarm started"));
}

EditorPage* WebEditorHost::acquire(WebRichTextEditorCoordinator* coordinator) {
    if (!m_page) {
        createPage();
        startLoad();
        Log::info(Log::Category::editor,
                  QStringLiteral("WebEditorHost cold acquire — no prewarm available"));
    }
    m_active = coordinator;
    if (coordinator && (m_bundleReady || m_loadError)) {
        // Told after the caller has placed the view, and only if it still holds it then.
        QPointer<WebRichTextEditorCoordinator> weak(coordinator);
        m_scheduler.post([this, weak, alive = m_alive] {
            if (!*alive || !weak || !holds(weak)) {
                return;
            }
            if (m_bundleReady) {
                weak->bundleDidBecomeReady();
            } else if (m_loadError) {
                weak->pageDidFail(*m_loadError);
            }
        });
    }
    return m_page.get();
}

void WebEditorHost::release(WebRichTextEditorCoordinator* coordinator) {
    if (!m_page || !holds(coordinator)) {
        return;
    }
    m_page->runScript(WebEditorScripts::unmount());
    m_active = nullptr;
}

void WebEditorHost::retry() {
    if (!m_page) {
        prewarm();
        return;
    }
    Log::info(Log::Category::editor, QStringLiteral("WebEditorHost reloading the editor page"));
    startLoad();
}

void WebEditorHost::onMessage(const QString& name, const QJsonValue& body) {
    if (name == QLatin1String(WebEditorMessages::EditorReady)) {
        cancelReadyTimer();
        m_bundleReady = true;
        m_loadError.reset();
        Log::info(Log::Category::editor, QStringLiteral("WebEditorHost: bundle ready"));
        if (auto* active = activeCoordinator()) {
            active->bundleDidBecomeReady();
        } else {
            warmUp();
        }
        emit bundleBecameReady();
        return;
    }
    if (body.toObject().value(QStringLiteral("warmUp")).toBool()) {
        if (name == QLatin1String(WebEditorMessages::MountError))
            Log::warning(Log::Category::editor, QStringLiteral("Web editor warm-up mount failed"));
        m_warmedUp = m_warmedUp || name == QLatin1String(WebEditorMessages::Mounted);
        return;
    }
    if (auto* active = activeCoordinator()) {
        active->handleMessage(name, body);
    }
}

void WebEditorHost::warmUp() {
    static const QJsonObject sample{
        {QStringLiteral("warmUp"), true},
        {QStringLiteral("html"),
         QStringLiteral("<h2>Warm-up</h2><p>Dear <strong>reader</strong>, <em>thank</em> you."
                        "</p><ul><li><p>one</p></li></ul><ol><li><p>two</p></li></ol>")}};
    m_page->runScript(WebEditorScripts::mount(sample));
    m_page->runScript(WebEditorScripts::unmount());
}

void WebEditorHost::onLoadFailed(const QString& description, bool provisional) {
    Log::error(Log::Category::editor,
               provisional ? QStringLiteral("Web editor navigation failed")
                           : QStringLiteral("Web editor load failed"),
               LogError(QStringLiteral("WebEditor"), 0, description),
               {{QStringLiteral("error"), description}});
    fail(description);
}

void WebEditorHost::onRenderProcessTerminated() {
    Log::warning(Log::Category::editor,
                 QStringLiteral("Web editor page process ended; reloading the page"));
    m_bundleReady = false;
    // Loaded from the event loop: the engine cannot start a new render process from inside its
    // own report that the old one ended.
    m_scheduler.post([this, alive = m_alive] {
        if (*alive) {
            startLoad();
        }
    });
}

void WebEditorHost::fail(const QString& message) {
    cancelReadyTimer();
    m_bundleReady = false;
    m_loadError = message;
    if (auto* active = activeCoordinator()) {
        active->pageDidFail(message);
    }
}

void WebEditorHost::armReadyTimer() {
    cancelReadyTimer();
    m_readyTimer = m_scheduler.postAfter(m_readyTimeout, [this, alive = m_alive] {
        if (!*alive) {
            return;
        }
        m_readyTimer.reset();
        if (!m_bundleReady) {
            Log::error(Log::Category::editor,
                       QStringLiteral("Web editor page was not ready in time"));
            fail(readyTimeoutMessage());
        }
    });
}

void WebEditorHost::cancelReadyTimer() {
    if (m_readyTimer) {
        m_scheduler.cancel(*m_readyTimer);
        m_readyTimer.reset();
    }
}

} // namespace penwick
