#pragma once

#include "crossapp/TextCaptureService.h"
#include "foundation/Task.h"
#include "platform/windows/ApplicationIdentity.h"
#include "styles/BrowserTabDetector.h"
#include "styles/StyleCollectorPanel.h"
#include "styles/StyleSampleCollectorState.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace penwick {

class FrontmostApplicationSource;
class Style;
class StyleNamingQueue;
class StyleStore;
class UserDefaults;

// Drives one sample collection, from the panel's opening to its closing: each capture reads the
// selection of the frontmost application and files it under its channel (the application, or
// the site in the front tab when a browser is in front); finishing stores the samples as one new
// style per channel, named by the AI service in the background, or adds them to one existing
// style (adding mode, when a target style is given). Tells its owner how the collection ended
// through onComplete or onCancel. Main thread only.
class StyleSampleCollectorCoordinator final : public QObject {
    Q_OBJECT

public:
    static constexpr int PanelMargin = 16;
    static constexpr const char* HintDismissedKey = "style_collector_automation_hint_dismissed";

    struct Collaborators {
        // The selection of the frontmost application (TextCaptureService::captureSelectedText).
        std::function<Task<std::optional<CapturedText>>()> captureSelection;
        std::shared_ptr<StyleStore> store;
        StyleNamingQueue* naming = nullptr;
        FrontmostApplicationSource* frontmost = nullptr;
        // The front tab of a browser application (BrowserTabDetector::detect).
        std::function<Task<BrowserTabDetection>(ApplicationIdentity)> detectBrowserTab;
        std::function<Task<AutomationWarmUpOutcome>()> warmUpAutomation;
        // Turns the session's accessibility switch on; false when refused.
        std::function<Task<bool>()> enableAccessibility;
        UserDefaults* defaults = nullptr;
        StyleCollectorPanelFactory makePanel;
        // This program, whose own windows are never captured from.
        QString ownApplicationId = QStringLiteral("com.vantu.penwick");
        qint64 ownProcessId = 0;
        // Set: adding mode.
        std::shared_ptr<Style> targetStyle;
    };

    static QString automationHintText();

    StyleSampleCollectorCoordinator(Collaborators collaborators, StyleSampleCollectorState& state,
                                    QObject* parent = nullptr);
    ~StyleSampleCollectorCoordinator() override;

    StyleSampleCollectorState& state() const { return m_state; }
    int automationDenialCount() const { return m_automationDenialCount; }
    bool hasPanel() const { return m_panel != nullptr; }
    // A capture or the warm-up still running.
    bool isBusy() const { return m_state.isCapturing() || m_warmingUp; }

    std::function<void()> onMaterialized;
    std::function<void(const std::vector<std::shared_ptr<Style>>&)> onComplete;
    std::function<void()> onCancel;

    // Wires the state's callbacks, shows the panel and starts the warm-up.
    void start();
    void capture();
    // Stores the samples (both modes) and shows the result page.
    void finish();
    void cancel();
    void acknowledge();
    void keepCollecting();
    void dismissAutomationHint();
    // The hint's button: turns the session's accessibility switch on.
    void openAutomationSettings();
    // Ends capture and closes the panel; the callbacks stay wired.
    void stop();

    // The attributed string without the white space at its ends, or `plainText` when there is
    // none or nothing else.
    static AttributedText trimmedAttributedText(const std::optional<AttributedText>& attributed,
                                                const QString& plainText);

private:
    struct CaptureAttribution {
        QString bundleId;
        QString displayName;
        std::optional<QString> appIcon;
        std::optional<QUrl> sourceURL;
    };

    Task<> warmUpBrowserAutomation();
    void showAutomationHintIfNeeded();
    void handleDetectionFailure(const BrowserTabDetectionError& error, const QString& browserName);
    Task<> performCapture(ApplicationIdentity application, quint64 generation);
    void appendToTargetStyle(const std::shared_ptr<Style>& target);
    void failFinish(const QString& message);

    Collaborators m_c;
    StyleSampleCollectorState& m_state;
    std::unique_ptr<StyleCollectorPanel> m_panel;
    std::vector<std::shared_ptr<Style>> m_pendingResult;
    int m_automationDenialCount = 0;
    // Moves on at every stop: a capture of an earlier generation drops its result.
    quint64 m_captureGeneration = 0;
    bool m_warmingUp = false;
};

} // namespace penwick
