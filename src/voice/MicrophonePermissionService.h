#pragma once

#include "foundation/Task.h"
#include "settings/SettingsServiceControls.h"

#include <QObject>
#include <QProperty>

namespace penwick {

class AudioInput;

// Whether Penwick may record, for the dictation front ends. Linux desktops have no per-app
// microphone permission (a sandbox portal at most, which a native build is not under), so access
// is always granted: a missing or broken microphone is the recorder's own error
// (noInputDevice), not a permission question. requestAccess() therefore answers true without a
// prompt, and openSystemSettings() has no pane to open and only logs.
//
// Observable and confined to the main thread; an equal write of `status` notifies nobody.
class MicrophonePermissionService : public QObject, public MicrophonePermission {
    Q_OBJECT
    Q_PROPERTY(Status status READ status NOTIFY statusChanged BINDABLE bindableStatus)
public:
    enum class Status { notDetermined, authorized, denied };
    Q_ENUM(Status)

    explicit MicrophonePermissionService(QObject* parent = nullptr);

    Status status() const { return m_status; }
    QBindable<Status> bindableStatus() { return &m_status; }

    // Reads the system's answer: always authorized here.
    void refreshStatus() override;
    // Asks for access and returns the answer (granted).
    Task<bool> requestAccessGranted();
    // The settings manager's form of requestAccess(), whose answer it does not use.
    Task<void> requestAccess() override;
    // There is no microphone pane to open on Linux: logs that and does nothing more.
    void openSystemSettings();

    // A factory of fresh permission objects, for the settings manager.
    static MicrophonePermissionFactory factory();

Q_SIGNALS:
    void statusChanged();

private:
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(MicrophonePermissionService, Status, m_status,
                                         Status::notDetermined,
                                         &MicrophonePermissionService::statusChanged)
};

} // namespace penwick
