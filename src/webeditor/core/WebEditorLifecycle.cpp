#include "webeditor/core/WebEditorLifecycle.h"

#include "logging/Log.h"
#include "webeditor/core/WebEditorHost.h"

namespace penwick {

WebEditorLifecycle::WebEditorLifecycle(HostFactory factory, Scheduler& scheduler,
                                       Duration prewarmDelay, Duration releaseDelay,
                                       EngineLoad load, QObject* parent)
    : QObject(parent), m_factory(std::move(factory)), m_load(std::move(load)),
      m_scheduler(scheduler), m_prewarmDelay(prewarmDelay), m_releaseDelay(releaseDelay) {}

WebEditorLifecycle::~WebEditorLifecycle() {
    *m_alive = false;
    cancel(m_prewarm);
    cancel(m_release);
}

WebEditorHost* WebEditorLifecycle::host() {
    if (!m_host && !m_factoryFailed) {
        m_host = m_factory ? m_factory() : nullptr;
        m_factoryFailed = !m_host;
        if (m_host) {
            m_host->prewarm();
            emit hostChanged();
        }
    }
    return m_host.get();
}

void WebEditorLifecycle::setWindowVisible(bool visible) {
    m_visible = visible;
    update();
}

void WebEditorLifecycle::setEditorsWanted(bool wanted) {
    m_wanted = wanted;
    update();
}

void WebEditorLifecycle::shutDown() {
    cancel(m_prewarm);
    cancel(m_release);
    m_loading = false;
    if (m_host) {
        m_host.reset();
        emit hostChanged();
        emit engineIdle();
    }
}

void WebEditorLifecycle::update() {
    if (needed()) {
        cancel(m_release);
        if (!m_host && !m_prewarm && !m_loading) {
            m_prewarm = m_scheduler.postAfter(m_prewarmDelay, [this, alive = m_alive] {
                if (!*alive)
                    return;
                m_prewarm.reset();
                if (needed())
                    prewarm();
            });
        }
        return;
    }
    cancel(m_prewarm);
    if (m_host && !m_release) {
        m_release = m_scheduler.postAfter(m_releaseDelay, [this, alive = m_alive] {
            if (*alive) {
                m_release.reset();
                releaseWhenFree();
            }
        });
    }
}

void WebEditorLifecycle::prewarm() {
    if (!m_load || m_host || m_factoryFailed) {
        host();
        return;
    }
    m_loading = true;
    m_load([this, alive = m_alive] {
        if (*alive && m_loading)
            loaded();
    });
}

void WebEditorLifecycle::loaded() {
    m_loading = false;
    if (m_host)
        return; // an editor opened meanwhile, and waited for the load
    if (needed()) {
        host();
        return;
    }
    // Hidden, or editors no longer wanted, while the code loaded: nothing runs on it.
    emit engineIdle();
}

void WebEditorLifecycle::releaseWhenFree() {
    if (!m_host || needed())
        return;
    if (m_host->activeCoordinator()) {
        // An editor is still open in the hidden window; its page stays until it closes.
        update();
        return;
    }
    Log::info(Log::Category::editor, QStringLiteral("Web editor released while not needed"));
    m_host.reset();
    emit hostChanged();
    emit engineIdle();
}

void WebEditorLifecycle::cancel(std::optional<TimerId>& timer) {
    if (timer) {
        m_scheduler.cancel(*timer);
        timer.reset();
    }
}

} // namespace penwick
