#pragma once

#include "platform/text/AttributedText.h"

#include <QDateTime>
#include <QObject>
#include <QProperty>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace penwick {

// The observable state of the floating sample-collector panel: the captured samples grouped into
// channel buckets, the page shown (collecting, or the result of finishing), the last capture's
// error, the accessibility hint, and the callbacks the panel's controls call. The coordinator fills
// the callbacks; a callback that is not set does nothing. An equal write notifies nobody. Main
// thread only.
class StyleSampleCollectorState final : public QObject {
    Q_OBJECT

public:
    struct Phase {
        enum class Kind { collecting, success, error };
        Kind kind = Kind::collecting;
        qint64 stylesCreated = 0;
        qint64 samplesAdded = 0;
        QString message;

        static Phase collecting() { return {}; }
        static Phase success(qint64 styles, qint64 samples) {
            return {Kind::success, styles, samples, {}};
        }
        static Phase error(QString message) { return {Kind::error, 0, 0, std::move(message)}; }
        friend bool operator==(const Phase&, const Phase&) = default;
    };

    // A sample of the target style, shown while adding to it; equal by id.
    struct ExistingSample {
        QUuid id;
        AttributedText attributed;
        friend bool operator==(const ExistingSample& a, const ExistingSample& b) {
            return a.id == b.id;
        }
    };

    struct Mode {
        enum class Kind { creatingNew, addingTo };
        Kind kind = Kind::creatingNew;
        QString styleName;
        std::vector<ExistingSample> existing;

        static Mode creatingNew() { return {}; }
        static Mode addingTo(QString styleName, std::vector<ExistingSample> existing) {
            return {Kind::addingTo, std::move(styleName), std::move(existing)};
        }
        friend bool operator==(const Mode&, const Mode&) = default;
    };

    // One capture; equal by id.
    struct CapturedSample {
        QUuid id;
        // The channel: the application id, or "web." and the site's host.
        QString bundleId;
        QString displayName;
        // The icon shown with the sample: an icon asset name, or the application's icon name.
        std::optional<QString> appIcon;
        AttributedText attributed;
        QDateTime capturedAt;
        // The browser tab's address, for website captures.
        std::optional<QUrl> sourceURL;

        friend bool operator==(const CapturedSample& a, const CapturedSample& b) {
            return a.id == b.id;
        }
    };

    struct ChannelBucket {
        QString id;
        QString displayName;
        std::optional<QString> appIcon;
        std::vector<CapturedSample> samples;
    };

    explicit StyleSampleCollectorState(QObject* parent = nullptr);
    ~StyleSampleCollectorState() override;

    Phase phase() const { return m_phase; }
    void setPhase(const Phase& value) { m_phase = value; }
    Mode mode() const { return m_mode; }
    void setMode(const Mode& value) { m_mode = value; }
    const std::vector<CapturedSample>& samples() const { return m_samples.value(); }
    void setSamples(const std::vector<CapturedSample>& value) { m_samples = value; }
    std::optional<QString> captureError() const { return m_captureError; }
    void setCaptureError(const std::optional<QString>& value) { m_captureError = value; }
    bool isCapturing() const { return m_isCapturing; }
    void setIsCapturing(bool value) { m_isCapturing = value; }
    bool showingDiscardConfirmation() const { return m_showingDiscardConfirmation; }
    void setShowingDiscardConfirmation(bool value) { m_showingDiscardConfirmation = value; }
    std::optional<QString> automationHintMessage() const { return m_automationHintMessage; }
    void setAutomationHintMessage(const std::optional<QString>& value) {
        m_automationHintMessage = value;
    }

    QBindable<Phase> bindablePhase() { return &m_phase; }
    QBindable<Mode> bindableMode() { return &m_mode; }
    QBindable<std::vector<CapturedSample>> bindableSamples() { return &m_samples; }
    QBindable<std::optional<QString>> bindableCaptureError() { return &m_captureError; }
    QBindable<bool> bindableIsCapturing() { return &m_isCapturing; }
    QBindable<bool> bindableShowingDiscardConfirmation() { return &m_showingDiscardConfirmation; }
    QBindable<std::optional<QString>> bindableAutomationHintMessage() {
        return &m_automationHintMessage;
    }

    // Appends `sample` (always announced) and clears the capture error.
    void appendSample(const CapturedSample& sample);
    // Removes every sample with `id`; announced even when none matched.
    void removeSample(const QUuid& id);

    // The samples by channel, channels in the order of their first sample; a bucket takes its
    // name and icon from its channel's first sample.
    std::vector<ChannelBucket> buckets() const;
    // "Collecting samples", or "Adding to <style name>" ("Untitled" for an empty name).
    QString headerTitle() const;
    // "Save" / "Save N" for N >= 2 channels; "Add" / "Add N" for N >= 2 samples.
    QString finishButtonTitle() const;

    // The panel's controls; each does nothing while unset.
    std::function<void()> onCapture;
    std::function<void()> onFinish;
    std::function<void()> onCancel;
    std::function<void()> onConfirmDiscard;
    std::function<void()> onKeepCollecting;
    std::function<void()> onAcknowledge;
    std::function<void()> onDismissAutomationHint;
    // The hint's button: turns the session's accessibility switch on.
    std::function<void()> onOpenAutomationSettings;

    // Calls `callback` when it is set.
    static void invoke(const std::function<void()>& callback) {
        if (callback) {
            callback();
        }
    }

Q_SIGNALS:
    void phaseChanged();
    void modeChanged();
    void samplesChanged();
    void captureErrorChanged();
    void isCapturingChanged();
    void showingDiscardConfirmationChanged();
    void automationHintMessageChanged();

private:
    Q_OBJECT_BINDABLE_PROPERTY(StyleSampleCollectorState, Phase, m_phase,
                               &StyleSampleCollectorState::phaseChanged)
    Q_OBJECT_BINDABLE_PROPERTY(StyleSampleCollectorState, Mode, m_mode,
                               &StyleSampleCollectorState::modeChanged)
    Q_OBJECT_BINDABLE_PROPERTY(StyleSampleCollectorState, std::vector<CapturedSample>, m_samples,
                               &StyleSampleCollectorState::samplesChanged)
    Q_OBJECT_BINDABLE_PROPERTY(StyleSampleCollectorState, std::optional<QString>, m_captureError,
                               &StyleSampleCollectorState::captureErrorChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(StyleSampleCollectorState, bool, m_isCapturing, false,
                                         &StyleSampleCollectorState::isCapturingChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(
        StyleSampleCollectorState, bool, m_showingDiscardConfirmation, false,
        &StyleSampleCollectorState::showingDiscardConfirmationChanged)
    Q_OBJECT_BINDABLE_PROPERTY(StyleSampleCollectorState, std::optional<QString>,
                               m_automationHintMessage,
                               &StyleSampleCollectorState::automationHintMessageChanged)
};

} // namespace penwick
