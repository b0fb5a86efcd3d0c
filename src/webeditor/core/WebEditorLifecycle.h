#pragma once

#include "foundation/Scheduler.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace penwick {

class WebEditorHost;

// Keeps the web editor's engine only while an editor may open: the host is made and its page
// loaded a moment after the main window shows with editors wanted (so the window's first frame
// does not wait for the engine), and it is released some minutes after the window hides or
// editors stop being wanted, once no editor holds the page; an editor still open then is checked
// again after the same delay. An editor that opens while there is no host makes it at once (a
// cold open), taking over a load of the engine's code still in flight.
//
// With an EngineLoad, the prewarm first has the engine's code loaded off the main thread and
// makes the host once that is done, if an editor may still open then. Main thread only.
class WebEditorLifecycle final : public QObject {
    Q_OBJECT
public:
    // Null when the web engine cannot run here.
    using HostFactory = std::function<std::unique_ptr<WebEditorHost>()>;
    // Loads the engine's code without holding the main thread up, then runs `done` on the
    // scheduler's thread; the factory is quick after. Empty: the factory loads it itself.
    using EngineLoad = std::function<void(std::function<void()> done)>;
    static constexpr Duration DefaultPrewarmDelay = std::chrono::milliseconds(500);
    static constexpr Duration DefaultReleaseDelay = std::chrono::minutes(3);

    WebEditorLifecycle(HostFactory factory, Scheduler& scheduler,
                       Duration prewarmDelay = DefaultPrewarmDelay,
                       Duration releaseDelay = DefaultReleaseDelay, EngineLoad load = {},
                       QObject* parent = nullptr);
    ~WebEditorLifecycle() override;

    // The host, made and loading now when there is none; null when the engine cannot run.
    WebEditorHost* host();
    // The host if there is one, without making it.
    WebEditorHost* currentHost() const { return m_host.get(); }

    void setWindowVisible(bool visible);
    // Whether editors can open at all (signed-in content that prefers the web engine).
    void setEditorsWanted(bool wanted);

    // Ends the host now (the quit), whoever holds it; a load in flight then makes none.
    void shutDown();

    // Whether the engine's code is being loaded for a prewarm.
    bool loading() const { return m_loading; }

signals:
    // The host was made, or released; currentHost() tells which.
    void hostChanged();
    // The engine's code is loaded and no host runs on it: the host was released, or a load ended
    // with no editor wanted any more.
    void engineIdle();

private:
    bool needed() const { return m_visible && m_wanted; }
    void update();
    void prewarm();
    void loaded();
    void cancel(std::optional<TimerId>& timer);
    void releaseWhenFree();

    HostFactory m_factory;
    EngineLoad m_load;
    Scheduler& m_scheduler;
    Duration m_prewarmDelay;
    Duration m_releaseDelay;
    std::unique_ptr<WebEditorHost> m_host;
    bool m_visible = false;
    bool m_wanted = false;
    bool m_factoryFailed = false;
    bool m_loading = false;
    std::optional<TimerId> m_prewarm;
    std::optional<TimerId> m_release;
    // Shared with callbacks posted to the scheduler, which may outlive the lifecycle.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace penwick
