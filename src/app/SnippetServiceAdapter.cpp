#include "app/AppServices.h"
#include "app/ShellAdapters.h"
#include "expansion/SnippetExpander.h"
#include "expansion/SnippetService.h"
#include "expansion/SnippetStore.h"
#include "settings/ActivationTracker.h"

#include <utility>

// In a unit of its own: the snippet service's headers bring the preference enumerations, which
// cannot be included beside the stored-model ones the other adapters use.

namespace penwick {

namespace {

class SnippetServiceAdapter final : public SnippetServicePort {
public:
    SnippetServiceAdapter(AppServices& services) : m_services(services) {}

    SnippetService& service() const { return *m_services.platform.expansion.snippetService; }

    void start() override {
        if (!m_frameDrawn) {
            m_startPending = true;
            return;
        }
        if (m_configured) {
            followOnce();
        }
        service().start();
    }
    void stop() override {
        m_startPending = false;
        service().stop();
    }
    void pause() override {
        m_startPending = false;
        service().pause();
    }
    void updateTriggerPrefix(const QString& prefix) override {
        service().updateTriggerPrefix(prefix);
    }
    void hideSuggestions() override { service().hideSuggestions(); }
    bool isRunning() const override { return m_startPending || service().isRunning(); }
    void configure() override {
        // The store follows the workspace manager from the first set-up on, so a store built
        // again for the same workspace is picked up too; following reads the library once.
        if (!m_following) {
            m_configured = true;
            if (m_frameDrawn) {
                followOnce();
            }
            return;
        }
        service().store().rebuildCache();
    }
    void firstFrameDrawn() override {
        if (m_frameDrawn) {
            return;
        }
        m_frameDrawn = true;
        if (m_configured) {
            followOnce();
        }
        if (std::exchange(m_startPending, false)) {
            start();
        }
    }

private:
    void followOnce() {
        if (!m_following) {
            m_following = true;
            service().store().followWorkspaces(*m_services.workspace.manager);
        }
    }

    AppServices& m_services;
    bool m_configured = false;
    bool m_following = false;
    bool m_frameDrawn = false;
    bool m_startPending = false;
};

} // namespace

std::unique_ptr<SnippetServicePort> makeSnippetServiceAdapter(AppServices& services) {
    return std::make_unique<SnippetServiceAdapter>(services);
}

} // namespace penwick
