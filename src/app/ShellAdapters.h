#pragma once

#include "app/ShellPorts.h"

#include <QMetaObject>

#include <memory>
#include <optional>

namespace penwick {

class AppServices;

// The snippet service of the app's text expansion services as the reactions drive it.
std::unique_ptr<SnippetServicePort> makeSnippetServiceAdapter(AppServices& services);

// The shell's ports over the app's real services (AppServices). Each forwards, in the order the
// port's caller decides; none keeps state beyond its observer connection.
class ShellAdapters {
public:
    explicit ShellAdapters(AppServices& services);
    ~ShellAdapters();
    ShellAdapters(const ShellAdapters&) = delete;
    ShellAdapters& operator=(const ShellAdapters&) = delete;

    AccountPort& account() const { return *m_account; }
    TelemetryPort& telemetry() const { return *m_telemetry; }
    WorkspacePort& workspace() const { return *m_workspace; }
    InfrastructurePort& infrastructure() const { return *m_infrastructure; }
    // The snippet service of the text expansion services.
    SnippetServicePort& snippets() const { return *m_snippets; }

private:
    std::unique_ptr<AccountPort> m_account;
    std::unique_ptr<TelemetryPort> m_telemetry;
    std::unique_ptr<WorkspacePort> m_workspace;
    std::unique_ptr<InfrastructurePort> m_infrastructure;
    std::unique_ptr<SnippetServicePort> m_snippets;
};

} // namespace penwick
