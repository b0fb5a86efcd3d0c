#include "ui/dictation/TranscribePanelModel.h"

#include "platform/windows/DesktopEntry.h"

#include <QCoreApplication>

#include <cmath>

namespace penwick {

using Kind = TranscribeStatus::Kind;

QString formatElapsed(double seconds) {
    constexpr qint64 kLargestMinutes = 9999;
    qint64 whole = 0;
    if (std::isfinite(seconds) && seconds > 0)
        whole = seconds >= double(kLargestMinutes * 60 + 59) ? kLargestMinutes * 60 + 59
                                                             : qint64(seconds);
    const qint64 minutes = whole / 60;
    const qint64 secs = whole - minutes * 60;
    return QStringLiteral("%1:%2").arg(minutes).arg(secs, 2, 10, QLatin1Char('0'));
}

RetryOffer retryOffer(const TranscribeState& state) {
    if (state.canRetryCompose())
        return RetryOffer::compose;
    return state.canRetry() ? RetryOffer::transcription : RetryOffer::none;
}

PanelPlacement placeTranscribePanel(const QRect& available, const QSize& size, double topFraction,
                                    int margin) {
    PanelPlacement out;
    const int w = size.width();
    const int h = size.height();
    const int x = available.x() + (available.width() - w) / 2;
    out.desiredY = available.y() + int(std::lround(topFraction * available.height()));
    // y-down: the top limit first, then the bottom limit, so a panel too tall for the room keeps
    // its bottom margin and its top goes above the available area.
    const int bottomLimit = available.y() + available.height() - margin - h;
    int y = std::max(out.desiredY, available.y());
    y = std::min(y, bottomLimit);
    out.rect = QRect(x, y, w, h);
    out.escapes = !available.adjusted(-1, -1, 1, 1).contains(out.rect);
    return out;
}

namespace TranscribeTexts {

QString modeName(PWTranscriptionMode mode) {
    switch (mode) {
    case PWTranscriptionMode::defaultMode:
        return QCoreApplication::translate("TranscribePanel", "As-Spoken");
    case PWTranscriptionMode::styled:
        return QCoreApplication::translate("TranscribePanel", "Styled");
    case PWTranscriptionMode::reply:
        return QCoreApplication::translate("TranscribePanel", "Reply");
    }
    return {};
}

QString pageBody(const TranscribeStatus& status) {
    switch (status.kind) {
    case Kind::recording:
    case Kind::aiConsentRequired:
        return {};
    case Kind::transcribing:
        return QCoreApplication::translate("TranscribePanel", "Transcribing…");
    case Kind::retrieving:
        return QCoreApplication::translate("TranscribePanel", "Searching templates…");
    case Kind::composing:
        return QCoreApplication::translate("TranscribePanel", "Composing reply…");
    case Kind::copied:
    case Kind::stopped:
        return QCoreApplication::translate("TranscribePanel", "Done");
    case Kind::failed:
        return status.text;
    case Kind::permissionRequired:
        return QCoreApplication::translate("TranscribePanel", "Microphone access required");
    }
    return {};
}

QString pageHint(const TranscribeStatus& status, RetryOffer retry, PWDictationActivationKey key,
                 PWDictationPasteMode pasteMode, const QString& sourceAppName) {
    switch (status.kind) {
    case Kind::recording:
        return QCoreApplication::translate("TranscribePanel", "Tap %1 again to finish")
            .arg(displayName(key));
    case Kind::transcribing:
        return QCoreApplication::translate("TranscribePanel", "Converting your speech to text");
    case Kind::retrieving:
        return QCoreApplication::translate("TranscribePanel", "Looking through your templates");
    case Kind::composing:
        return QCoreApplication::translate("TranscribePanel", "Composing your reply");
    case Kind::copied:
    case Kind::stopped:
        if (pasteMode == PWDictationPasteMode::clipboardOnly)
            return QCoreApplication::translate("TranscribePanel", "Copied to clipboard");
        return QCoreApplication::translate("TranscribePanel", "Pasting into %1")
            .arg(sourceAppName.isEmpty()
                     ? QCoreApplication::translate("TranscribePanel", "the previous app")
                     : sourceAppName);
    case Kind::failed:
        switch (retry) {
        case RetryOffer::compose:
            return QCoreApplication::translate("TranscribePanel",
                                               "Click Retry to re-run with the same dictation");
        case RetryOffer::transcription:
            return QCoreApplication::translate(
                "TranscribePanel", "Your recording is kept: click Retry to send it again");
        case RetryOffer::none:
            break;
        }
        return QCoreApplication::translate("TranscribePanel", "Click Dismiss to close");
    case Kind::permissionRequired:
        // There is no system settings pane for this here: the sound server grants the input.
        return QCoreApplication::translate(
            "TranscribePanel",
            "Check that a microphone is connected and not muted in Sound settings");
    case Kind::aiConsentRequired:
        return {};
    }
    return {};
}

QString retryName(RetryOffer retry) {
    return retry == RetryOffer::transcription
               ? QCoreApplication::translate("TranscribePanel", "Retry transcription")
               : QCoreApplication::translate("TranscribePanel", "Retry compose");
}

QString retryDescription(RetryOffer retry) {
    return retry == RetryOffer::transcription
               ? QCoreApplication::translate("TranscribePanel", "Sends the kept recording again")
               : QCoreApplication::translate("TranscribePanel",
                                             "Re-runs compose with the same dictation");
}

QString pillText(const TranscribeStatus& status) {
    switch (status.kind) {
    case Kind::recording:
        return {};
    case Kind::transcribing:
        return QStringLiteral("Transcribing…");
    case Kind::retrieving:
        return QStringLiteral("Searching…");
    case Kind::composing:
        return QStringLiteral("Composing…");
    case Kind::copied:
    case Kind::stopped:
        return QStringLiteral("Done");
    case Kind::failed:
    case Kind::permissionRequired:
    case Kind::aiConsentRequired:
        return {};
    }
    return {};
}

QString pillAccessibleName(const TranscribeStatus& status, PWTranscriptionMode mode) {
    if (status.is(Kind::recording))
        return QCoreApplication::translate("TranscribePanel",
                                           "Recording in %1 mode — hover to expand")
            .arg(modeName(mode));
    return pillText(status);
}

QString pillId(const TranscribeStatus& status) {
    const QString prefix = QStringLiteral("com.vantu.penwick.transcribe.panel.minimized.");
    switch (status.kind) {
    case Kind::recording:
        return prefix + QStringLiteral("recording");
    case Kind::transcribing:
        return prefix + QStringLiteral("transcribing");
    case Kind::retrieving:
        return prefix + QStringLiteral("retrieving");
    case Kind::composing:
        return prefix + QStringLiteral("composing");
    case Kind::copied:
    case Kind::stopped:
        return prefix + QStringLiteral("done");
    case Kind::failed:
    case Kind::permissionRequired:
    case Kind::aiConsentRequired:
        return {};
    }
    return {};
}

QString applicationName(const std::optional<ApplicationIdentity>& app) {
    if (!app)
        return {};
    if (const auto id = KnownApplications::applicationIdFor(*app)) {
        for (const auto& entry : KnownApplications::entries())
            if (entry.applicationId == *id && !entry.displayName.isEmpty())
                return entry.displayName;
    }
    // The name the desktop shows for the program, from its desktop file.
    if (const std::optional<DesktopEntry> entry = desktopEntryFor(*app);
        entry && !entry->name.isEmpty())
        return entry->name;
    if (!app->wmClass.isEmpty())
        return app->wmClass;
    return app->desktopFileId;
}

} // namespace TranscribeTexts

TranscribePanelModel::TranscribePanelModel(TranscribeState& state, Scheduler& scheduler,
                                           std::function<bool()> screenReaderEnabled,
                                           QObject* parent)
    : QObject(parent), m_state(&state), m_scheduler(scheduler),
      m_screenReaderEnabled(std::move(screenReaderEnabled)) {
    m_lastMinimized = isMinimized();
    m_lastStatusKey = statusKey();
    connect(&state, &TranscribeState::statusChanged, this,
            &TranscribePanelModel::statusMaybeChanged);
    // The retry offer hangs on the kept transcript and recording as well as on the status.
    for (auto signal : {&TranscribeState::totalDurationChanged, &TranscribeState::modeChanged,
                        &TranscribeState::amplitudeChanged, &TranscribeState::isSilentChanged,
                        &TranscribeState::replyTranscriptSnapshotChanged,
                        &TranscribeState::hasKeptRecordingChanged})
        connect(&state, signal, this, &TranscribePanelModel::changed);
}

TranscribePanelModel::~TranscribePanelModel() {
    cancel(m_enterTimer);
    cancel(m_leaveTimer);
}

void TranscribePanelModel::cancel(TimerId& id) {
    if (id)
        m_scheduler.cancel(id);
    id = 0;
}

bool TranscribePanelModel::canMinimize() const {
    if (!m_state || (m_screenReaderEnabled && m_screenReaderEnabled()))
        return false;
    // These pages wait for the user; a failure shows its reason without hovering.
    const Kind kind = m_state->status().kind;
    return kind != Kind::aiConsentRequired && kind != Kind::permissionRequired &&
           kind != Kind::failed;
}

int TranscribePanelModel::panelWidth() const {
    if (isMinimized())
        return 180;
    if (m_state && m_state->status().is(Kind::aiConsentRequired))
        return 420;
    return 380;
}

int TranscribePanelModel::statusKey() const {
    return m_state ? int(m_state->status().kind) : -1;
}

void TranscribePanelModel::handleHover(bool inside) {
    if (inside) {
        cancel(m_leaveTimer);
        if (m_isHovering)
            return;
        cancel(m_enterTimer);
        m_enterTimer = m_scheduler.postAfter(seconds(kHoverEnterSeconds), [this] {
            m_enterTimer = 0;
            if (m_isHovering)
                return;
            m_isHovering = true;
            const bool minimizable = canMinimize();
            notifyIfMinimizedChanged();
            if (minimizable && onSizeChange)
                onSizeChange();
        });
        return;
    }
    cancel(m_enterTimer);
    cancel(m_leaveTimer);
    m_leaveTimer = m_scheduler.postAfter(seconds(kHoverLeaveSeconds), [this] {
        m_leaveTimer = 0;
        if (!m_isHovering)
            return;
        m_isHovering = false;
        const bool minimizable = canMinimize();
        notifyIfMinimizedChanged();
        if (minimizable && onSizeChange)
            onSizeChange();
    });
}

void TranscribePanelModel::screenReaderChanged() {
    notifyIfMinimizedChanged();
    Q_EMIT changed();
}

void TranscribePanelModel::notifyIfMinimizedChanged() {
    const bool minimized = isMinimized();
    Q_EMIT changed();
    if (minimized == m_lastMinimized)
        return;
    m_lastMinimized = minimized;
    if (onSizeChange)
        onSizeChange();
}

void TranscribePanelModel::statusMaybeChanged() {
    const int key = statusKey();
    const bool keyChanged = key != m_lastStatusKey;
    m_lastStatusKey = key;
    notifyIfMinimizedChanged();
    if (keyChanged && onSizeChange)
        onSizeChange();
}

} // namespace penwick
