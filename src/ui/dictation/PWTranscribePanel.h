#pragma once

#include "kit/PWFloatingPanelBase.h"
#include "ui/dictation/TranscribePanelModel.h"
#include "voice/dictation/DictationPanels.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <array>

class QLabel;
class QToolButton;
class QPushButton;
class QStackedWidget;
class QPropertyAnimation;

namespace penwick {

class PWLiveAudioWaveform;
class PWSpinnerView;
class UserDefaults;

// What a dictation panel draws: the pill while minimized, else the status page or the consent
// page. Controls never take the keyboard focus.
class TranscribePanelView : public QWidget {
    Q_OBJECT
public:
    TranscribePanelView(TranscribePanelModel& model, std::optional<ApplicationIdentity> sourceApp,
                        UserDefaults& defaults, QWidget* parent = nullptr);

    // The consent page's sentence on where the audio goes and its privacy link (hidden when
    // `privacyPolicy` is invalid).
    void setConsentNotice(const QString& recipient, const QUrl& privacyPolicy);
    // What the consent page says; for tests and the screen reader.
    QString consentNotice() const;

    // Brings every label and control up to the model's state.
    void render();
    // The height the content needs at the model's current width.
    QSize fittingSize();
    // Whether the leaving pill or page is still fading out.
    bool isCrossFading() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildPill();
    QWidget* buildPage();
    QWidget* buildConsent();
    PWLiveAudioWaveform* makeWaveform(QWidget* parent);
    void renderWaveColour();
    void renderPill(const TranscribeState& state);
    void renderPage(const TranscribeState& state);
    void chooseMode(PWTranscriptionMode mode);
    void switchTo(QWidget* target);
    void placeLeaving();

    TranscribePanelModel& m_model;
    std::optional<ApplicationIdentity> m_sourceApp;
    QString m_sourceName;
    UserDefaults& m_defaults;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_pill = nullptr;
    QWidget* m_page = nullptr;
    QWidget* m_consent = nullptr;
    QLabel* m_leaving = nullptr;
    QPropertyAnimation* m_crossFade = nullptr;
    // Pill.
    QLabel* m_pillDot = nullptr;
    PWLiveAudioWaveform* m_pillWave = nullptr;
    QLabel* m_pillTime = nullptr;
    QLabel* m_pillBadge = nullptr;
    QLabel* m_pillIcon = nullptr;
    QLabel* m_pillText = nullptr;
    std::array<PWSpinnerView*, 2> m_pillSpinners{};
    std::array<PWSpinnerView*, 2> m_pageSpinners{};
    // Page.
    QLabel* m_time = nullptr;
    QWidget* m_recordingRow = nullptr;
    PWLiveAudioWaveform* m_pageWave = nullptr;
    QWidget* m_statusRow = nullptr;
    QLabel* m_statusIcon = nullptr;
    QLabel* m_statusText = nullptr;
    QWidget* m_failureRow = nullptr;
    QLabel* m_failureText = nullptr;
    QPushButton* m_retry = nullptr;
    QList<QToolButton*> m_modeButtons;
    QLabel* m_hint = nullptr;
    QLabel* m_consentNotice = nullptr;
    QPushButton* m_privacy = nullptr;
    QLabel* m_privacyDot = nullptr;
    QUrl m_privacyPolicy;
};

// The floating window of one quick dictation: never takes the keyboard focus, sits centred near
// the bottom of the pointer's screen and keeps its top edge while the content grows or shrinks.
class PWTranscribePanel : public PWFloatingPanelBase {
    Q_OBJECT
public:
    struct Options {
        Scheduler& scheduler;
        UserDefaults& defaults;
        std::function<bool()> screenReaderEnabled = {};
        // Where the audio goes, as the consent page names it (the configured AI host), asked
        // when a panel is built; empty: no AI service is set up.
        std::function<QString()> aiRecipient = {};
        // The product's privacy policy, linked from the consent page; invalid: no link.
        QUrl privacyPolicy = {};
    };

    PWTranscribePanel(const Options& options, TranscribeState& state,
                      std::optional<ApplicationIdentity> sourceApp);
    ~PWTranscribePanel() override;

    TranscribePanelModel& model() { return *m_model; }
    TranscribePanelView& view() { return *m_view; }

    void showCentered(double topFraction);
    void refitToContent();
    // Stops every pending delay and callback; the owner then hides and deletes the window later.
    void shutDown();

    // The animations of the re-fit; tests wait for them to end.
    bool isAnimating() const;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QScreen* targetScreen() const;
    void placeView();

    TranscribePanelModel* m_model;
    TranscribePanelView* m_view;
    QPropertyAnimation* m_refit;
    QPointer<QScreen> m_screen;
    // The content's size at its current width, measured by the last show or re-fit.
    QSize m_fit;
    double m_verticalPosition = 0.78;
};

// The factory the dictation front end takes: each panel lives in a handle whose end hides the
// window and deletes it on the next turn of the event loop, since the front end ends a panel from
// inside the panel's own click.
TranscribePanelFactory transcribePanelFactory(PWTranscribePanel::Options options);

} // namespace penwick
