#pragma once

#include "foundation/Scheduler.h"
#include "kit/KitStyles.h"
#include "kit/PWControl.h"
#include "kit/core/HotkeyPause.h"
#include "platform/input/PWKeyCombo.h"

#include <QPointer>

#include <functional>
#include <optional>

namespace penwick {

// A field that records one global key combination for a hotkey action. A click (or Space or
// Enter while it has the keyboard focus, or startRecording()) starts a recording: the field takes
// the focus, shows "Press shortcut", pauses every global hotkey of the manager so the current
// combination does not fire, and takes every key press of the display (a keyboard grab, so a
// combination another program holds arrives too) until the recording ends (ShortcutKeyClassifier
// decides what a key means):
// - a combination with Ctrl, Alt or Super, or F1 to F20, becomes the new combination once the
//   owner's check accepts it; a refused one beeps and shows the reason as the tool tip for two
//   seconds, and recording goes on;
// - a key without a real modifier beeps, and recording goes on;
// - Escape alone cancels, keeping the old combination; Backspace or Delete alone clears it;
// - a click released more than 3 pixels outside the field, the focus moving elsewhere by any
//   means (a click, Tab, code, a dialog, the window losing activation), hiding the field and
//   destroying it end the recording too.
// Every end resumes the hotkeys exactly once and gives up the focus. Main thread only.
class PWShortcutRecorder final : public PWControl {
    Q_OBJECT
public:
    using ComboChanged = std::function<void(const std::optional<PWKeyCombo>&)>;
    // Returns the reason for refusing a combination, or nothing to accept it.
    using Validate = std::function<std::optional<QString>(const PWKeyCombo&)>;

    static constexpr std::chrono::seconds refusalToolTipDuration{2};
    // How far outside the field a released click still counts as inside.
    static constexpr int clickSlop = 3;

    explicit PWShortcutRecorder(const ShortcutRecorderStyle& style = defaultStyle(),
                                QWidget* parent = nullptr);
    ~PWShortcutRecorder() override;

    static const ShortcutRecorderStyle& defaultStyle();

    // The stored name of the hotkey action the field records for ("toggleHelperWick"); with one,
    // an empty field shows the default combination.
    std::optional<QString> hotkeyAction() const { return m_hotkeyAction; }
    void setHotkeyAction(std::optional<QString> action);
    std::optional<PWKeyCombo> currentCombo() const { return m_currentCombo; }
    void setCurrentCombo(std::optional<PWKeyCombo> combo);
    // Told of every accepted combination, and of none when the user clears it; called before the
    // recording ends.
    void setOnComboChanged(ComboChanged callback) { m_onComboChanged = std::move(callback); }
    void setValidateCombo(Validate validate) { m_validateCombo = std::move(validate); }
    // The hotkeys paused while recording. Held weakly: hotkeys that are gone only skip pausing
    // and resuming.
    void setHotkeyManager(HotkeyPause* manager);

    // Where the refusal tool tip's time comes from (the main scheduler unless set) and what
    // sounds the refusal (the desktop's beep unless set).
    void setScheduler(Scheduler* scheduler) { m_scheduler = scheduler; }
    void setBeep(std::function<void()> beep) { m_beep = std::move(beep); }

    bool isRecording() const { return m_recording; }
    // Starts a recording; false when the field is not shown in a window. Asking again while
    // recording changes nothing.
    bool startRecording();

    // What the field shows: the combination (or nothing) and the placeholder.
    QString displayedText() const;
    QString placeholderText() const;

    QString accessibleText() const override;
    QSize sizeHint() const override;

signals:
    void recordingChanged(bool recording);

protected:
    void onActivated() override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    qreal focusRingRadius() const override { return m_style.cornerRadius; }

private:
    void endRecording();
    void handleKey(int key, Qt::KeyboardModifiers modifiers);
    void refuse(const QString& reason);
    void beep();

    const ShortcutRecorderStyle m_style;
    std::optional<QString> m_hotkeyAction;
    std::optional<PWKeyCombo> m_currentCombo;
    ComboChanged m_onComboChanged;
    Validate m_validateCombo;
    QPointer<HotkeyPause> m_hotkeyManager;
    Scheduler* m_scheduler = nullptr;
    std::function<void()> m_beep;
    bool m_recording = false;
    // A recording started from the keyboard leaves the keyboard here when it ends.
    bool m_keepsFocus = false;
};

} // namespace penwick
