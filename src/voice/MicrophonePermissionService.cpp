#include "voice/MicrophonePermissionService.h"

#include "logging/Log.h"

namespace penwick {

MicrophonePermissionService::MicrophonePermissionService(QObject* parent) : QObject(parent) {}

void MicrophonePermissionService::refreshStatus() {
    m_status = Status::authorized;
}

Task<bool> MicrophonePermissionService::requestAccessGranted() {
    const bool granted = true;
    refreshStatus();
    // No permission to ask for: whether there is a microphone is the recorder's to tell.
    Log::info(Log::Category::voice,
              QStringLiteral("Microphone needs no permission here — the recorder checks for one"));
    co_return granted;
}

Task<void> MicrophonePermissionService::requestAccess() {
    co_await requestAccessGranted();
}

void MicrophonePermissionService::openSystemSettings() {
    Log::info(Log::Category::voice,
              QStringLiteral("No microphone permission settings on this system — nothing to open"));
}

MicrophonePermissionFactory MicrophonePermissionService::factory() {
    return []() -> std::unique_ptr<MicrophonePermission> {
        return std::make_unique<MicrophonePermissionService>();
    };
}

} // namespace penwick
