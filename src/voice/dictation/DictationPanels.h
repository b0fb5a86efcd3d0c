#pragma once

#include "foundation/Scheduler.h"
#include "platform/windows/ApplicationIdentity.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace penwick {

class TranscribeState;
class VoiceModeState;

// What the dictation front ends need of the screens that show them. The screens (the floating
// dictation panel, the voice-mode panel, the dimming windows) implement these; the front ends
// hold nothing but these interfaces, so they run and are tested without widgets.

// The floating dictation panel of one quick dictation. It shows the state and calls its
// callbacks from its controls; a failure stays on it until the user retries or dismisses it. It
// never takes the keyboard focus.
class TranscribePanel {
public:
    virtual ~TranscribePanel() = default;
    // Sizes the panel to its content and shows it centred horizontally at `topFraction` of the
    // target screen's height from the top.
    virtual void showCentered(double topFraction) = 0;
    virtual void orderOut() = 0;
    // Set by the front end; the panel calls it when its own controls or the user dismiss it.
    std::function<void()> onDismiss;
};

using TranscribePanelFactory = std::function<std::unique_ptr<TranscribePanel>(
    TranscribeState& state, std::optional<ApplicationIdentity> sourceApp)>;

// A panel without widgets, for quick dictation until the dictation screens hand in theirs.
class HeadlessTranscribePanel final : public TranscribePanel {
public:
    void showCentered(double topFraction) override;
    void orderOut() override;
    bool isShown() const { return m_shown; }

    static TranscribePanelFactory factory();

private:
    bool m_shown = false;
};

// The voice-mode panel: shows a VoiceModeState, calls its callbacks, and calls the close
// callback it was made with when the user closes it.
class VoiceModePanel {
public:
    virtual ~VoiceModePanel() = default;
    virtual void showCentered(double topFraction) = 0;
    virtual void resizeToFitContent() = 0;
    virtual void dismissPanel() = 0;
};

using VoiceModePanelFactory = std::function<std::unique_ptr<VoiceModePanel>(
    VoiceModeState& state, std::function<void()> onClose)>;

// The translucent windows behind voice mode's panel, one per screen.
class DimmingWindows {
public:
    virtual ~DimmingWindows() = default;
    virtual void showAll() = 0;
    virtual void dismissAll() = 0;
};

// Escape while a dictation runs: in this program (where it is swallowed) and in any other
// application (observed only).
class EscapeMonitor {
public:
    virtual ~EscapeMonitor() = default;
    // `onEscape` runs on the main thread, once per press, until remove().
    virtual void install(std::function<void()> onEscape) = 0;
    virtual void remove() = 0;
    virtual bool isInstalled() const = 0;
};

} // namespace penwick
