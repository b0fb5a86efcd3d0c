#pragma once

#include "kit/PWFloatingPanelBase.h"
#include "ui/dictation/VoiceModeLayout.h"
#include "voice/dictation/DictationPanels.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QPropertyAnimation;
class QScrollArea;

namespace penwick {

class FrontmostApplicationSource;

// Voice mode's level as a row of bars, tallest in the middle.
class VoiceModeWaveform : public QWidget {
    Q_OBJECT
public:
    explicit VoiceModeWaveform(int barCount, QWidget* parent = nullptr);
    void setAmplitude(float amplitude);
    float amplitude() const { return m_amplitude; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    float m_amplitude = 0;
    int m_barCount;
};

// The voice-mode card: one page per status of the state (recording with its timer, level and
// live text; the wait for the transcript; the transcript with Record Again and Insert; a failure
// with Retry; the request for microphone access). It keeps nothing of its own: it reads the state
// and calls the state's callbacks. Its controls never take the keyboard focus, so the keys reach
// the panel, which asks handleKey() first.
class VoiceModeView : public QWidget {
    Q_OBJECT
public:
    explicit VoiceModeView(VoiceModeState& state, QWidget* parent = nullptr);

    VoiceModeLayout::Page page() const { return m_page; }
    // The card's size for the current page: 280 wide, as tall as the page needs.
    QSize fittingSize();
    // Return and Escape as the current page's buttons take them; true when taken.
    bool handleKey(int key, Qt::KeyboardModifiers modifiers);

Q_SIGNALS:
    // The page or the height of its content changed: the panel measures itself again.
    void contentChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildStreaming();
    QWidget* buildTranscribing();
    QWidget* buildStopped();
    QWidget* buildFailed();
    QWidget* buildPermission();
    void render();
    void renderLiveText(bool scroll);
    void fitScrollArea(QScrollArea* area, QLabel* text, int maxHeight);

    QPointer<VoiceModeState> m_state;
    VoiceModeLayout::Page m_page = VoiceModeLayout::Page::streaming;
    QWidget* m_streaming = nullptr;
    QWidget* m_transcribing = nullptr;
    QWidget* m_stopped = nullptr;
    QWidget* m_failed = nullptr;
    QWidget* m_permission = nullptr;
    QWidget* m_streamingHeader = nullptr;
    QLabel* m_timer = nullptr;
    VoiceModeWaveform* m_wave = nullptr;
    QWidget* m_liveBox = nullptr;
    QScrollArea* m_liveScroll = nullptr;
    QLabel* m_liveText = nullptr;
    QPropertyAnimation* m_liveScrollAnimation = nullptr;
    QScrollArea* m_resultScroll = nullptr;
    QLabel* m_result = nullptr;
    QLabel* m_failure = nullptr;
    QLabel* m_keptNote = nullptr;
    QPushButton* m_retry = nullptr;
    bool m_liveShown = false;
};

// Voice mode's floating window: frameless above other windows, on every desktop, it takes the
// keyboard focus for its session (Return and Escape act on its pages) and dismisses itself on
// Escape or when another window takes the focus. While it shows a finished transcript the focus
// loss leaves it in place, so a click elsewhere never throws the transcript away; the same holds
// for a failure whose recording is kept for Retry. Escape and Cancel still do. Its dismissal first
// lifts the dimming behind it.
class PWVoiceModePanel : public PWFloatingPanelBase {
    Q_OBJECT
public:
    struct Options {
        Scheduler& scheduler;
        // Gives the panel the focus with a fresh server time; none: Qt's own request.
        FrontmostApplicationSource* windows = nullptr;
        // The backdrop the owner shows behind the panel; lifted first on a dismissal.
        DimmingWindows* dimming = nullptr;
    };

    PWVoiceModePanel(const Options& options, VoiceModeState& state,
                     std::function<void()> onDismiss);
    ~PWVoiceModePanel() override;

    VoiceModeView& view() { return *m_view; }

    // Sizes the panel to its card and shows it under the pointer, `topFraction` down the screen.
    void showCentered(double topFraction);
    // Re-fits to the card keeping the top edge and the horizontal centre (animated).
    void resizeToFitContent();
    // Lifts the dimming, then fades out and reports the dismissal once.
    void dismissPanel();
    // Hides at once, reporting nothing: the owner is ending voice mode itself.
    void shutDown();
    bool isAnimating() const;

    // Maps the window and only then asks for the focus: a request that reached the window
    // manager before the window would be refused, leaving the keys with the other program.
    void present() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void statusChanged();

    VoiceModeView* m_view;
    QPropertyAnimation* m_refit;
    DimmingWindows* m_dimming;
    QPointer<VoiceModeState> m_state;
    bool m_wasActive = false;
};

// The factory voice mode takes: each panel lives in a handle whose dismissal hides the window at
// once and whose end deletes it on the next turn of the event loop (voice mode ends from inside
// the panel's own click).
VoiceModePanelFactory voiceModePanelFactory(PWVoiceModePanel::Options options);

} // namespace penwick
