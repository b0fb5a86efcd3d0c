#pragma once

#include "foundation/Scheduler.h"
#include "platform/windows/ApplicationIdentity.h"
#include "settings/Preferences.h"
#include "voice/dictation/TranscribeState.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

namespace penwick {

// The dictation's elapsed time as "m:ss": whole seconds, truncated; minutes are not folded into
// hours. A time that is not a finite, non-negative number reads 0:00; one beyond 9999:59 (about
// a week, far past any recording) reads 9999:59.
QString formatElapsed(double seconds);

// Where the transcription panel goes on a screen, in y-down coordinates: centred horizontally,
// its top edge `topFraction` of the available height below the available top, then kept
// `margin` above the available bottom (the bottom limit wins when the panel is too tall).
struct PanelPlacement {
    QRect rect;
    int desiredY = 0;
    // How far the bottom limit pushed the panel up; 0 when it sits where it should.
    int bottomClampDelta() const { return desiredY - rect.y(); }
    // Whether the panel pokes out of the available area (grown by one pixel on every side).
    bool escapes = false;
};
PanelPlacement placeTranscribePanel(const QRect& available, const QSize& size, double topFraction,
                                    int margin = 8);

// What Retry does on a failed page: compose the kept transcript again, send the kept recording
// again, or nothing (no Retry button).
enum class RetryOffer { none, compose, transcription };
RetryOffer retryOffer(const TranscribeState& state);

// Texts of the pages and the pill, as the user reads them.
namespace TranscribeTexts {
QString modeName(PWTranscriptionMode mode);
// The status body's main line on the expanded page; empty for recording (the stop button and
// waveform) and for the consent page.
QString pageBody(const TranscribeStatus& status);
QString pageHint(const TranscribeStatus& status, RetryOffer retry, PWDictationActivationKey key,
                 PWDictationPasteMode pasteMode, const QString& sourceAppName);
// The Retry button's accessible name and description for what it does.
QString retryName(RetryOffer retry);
QString retryDescription(RetryOffer retry);
// The pill's word and its accessibility label and identifier; empty when the status never
// minimizes.
QString pillText(const TranscribeStatus& status);
QString pillAccessibleName(const TranscribeStatus& status, PWTranscriptionMode mode);
QString pillId(const TranscribeStatus& status);
// The user-facing name of the program that gets the text; empty when nothing names it.
QString applicationName(const std::optional<ApplicationIdentity>& app);
} // namespace TranscribeTexts

// The transcription panel's logic without widgets: pill or page, width and hover delays. A
// failure always shows its page, with the reason, until the user retries or dismisses it. It never
// writes the state; it speaks through `onSizeChange` (measure the panel again) and signals
// `changed` whenever what it shows may differ.
class TranscribePanelModel : public QObject {
    Q_OBJECT
public:
    static constexpr double kHoverEnterSeconds = 0.1;
    static constexpr double kHoverLeaveSeconds = 0.48;

    TranscribePanelModel(TranscribeState& state, Scheduler& scheduler,
                         std::function<bool()> screenReaderEnabled, QObject* parent = nullptr);
    // Cancels every pending delay: a panel that goes away calls nobody.
    ~TranscribePanelModel() override;

    std::function<void()> onSizeChange;

    TranscribeState* state() const { return m_state; }
    Scheduler& scheduler() const { return m_scheduler; }
    bool isHovering() const { return m_isHovering; }
    bool canMinimize() const;
    bool isMinimized() const { return canMinimize() && !m_isHovering; }
    int panelWidth() const;
    int statusKey() const;

    // Pointer entry (true) and exit (false) over the whole panel.
    void handleHover(bool inside);
    // The screen reader was switched on or off.
    void screenReaderChanged();

Q_SIGNALS:
    void changed();

private:
    void statusMaybeChanged();
    void cancel(TimerId& id);
    void notifyIfMinimizedChanged();

    QPointer<TranscribeState> m_state;
    Scheduler& m_scheduler;
    std::function<bool()> m_screenReaderEnabled;
    bool m_isHovering = false;
    bool m_lastMinimized = true;
    int m_lastStatusKey = -1;
    TimerId m_enterTimer = 0;
    TimerId m_leaveTimer = 0;
};

} // namespace penwick
