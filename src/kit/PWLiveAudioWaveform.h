#pragma once

#include "foundation/Scheduler.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

namespace penwick {

// How the live waveform keeps and draws its levels, without a widget.
namespace WaveformRules {
// The number of recent levels kept.
inline constexpr int maxStoredSamples = 400;

// Appends `level` and drops the oldest levels beyond `maxStored`.
void append(QList<float>& samples, float level, int maxStored = maxStoredSamples);
// Bars that fit `width` at `step` (bar width + spacing): whole steps, at least one. A step that
// is not positive gives one bar.
int barCount(qreal width, qreal step);
// The `count` values drawn left to right: the newest levels at the right end, zeros to the left
// of a short history.
QList<float> barValues(const QList<float>& samples, int count);
// A bar's height for `value`: gain applied, capped at the full `height` (a level that is not a
// number counts as full), never below `minBarHeight`.
qreal barHeight(float value, float gain, qreal height, qreal minBarHeight);
// The time between polls at `sampleRate` polls a second, truncated to whole nanoseconds; none
// for a rate that is zero, negative or not a number, which cannot be polled.
std::optional<Duration> pollInterval(double sampleRate);

struct Look {
    QColor color;
    qreal barWidth = 2;
    qreal barSpacing = 2;
    qreal minBarHeight = 2;
    float gain = 1;
};
// The bars' rectangles for `samples` on a canvas of `size`, left to right, vertically centred.
QList<QRectF> barRects(const QList<float>& samples, const QSizeF& size, const Look& look);
// Draws the bars: one rounded rectangle (radius half the bar width) each, filled in the colour.
void paint(QPainter& painter, const QList<float>& samples, const QSizeF& size, const Look& look);
} // namespace WaveformRules

// The live level display: thin, vertically centred bars following a level polled from the owner
// `sampleRate` times a second while the view is shown, scrolling from right to left. It keeps
// the last 400 levels itself. The first level is taken one interval after it is shown; hiding it
// ends the wait at once, takes one last level and stops. A rate that cannot be polled draws
// minimum-height bars and is logged once.
class PWLiveAudioWaveform final : public QWidget {
    Q_OBJECT
public:
    PWLiveAudioWaveform(std::function<float()> amplitudeProvider, const QColor& color,
                        qreal barWidth, qreal barSpacing, qreal minBarHeight, float gain,
                        double sampleRate, QWidget* parent = nullptr);
    ~PWLiveAudioWaveform() override;

    // Where polling time comes from; the application's main scheduler unless set (tests pass a
    // virtual one). Set it before the view is shown.
    void setScheduler(Scheduler* scheduler) { m_scheduler = scheduler; }

    const QList<float>& samples() const { return m_samples; }
    bool isPolling() const { return m_timer.has_value(); }
    const WaveformRules::Look& look() const { return m_look; }
    // The owner switches the colour (for instance while the microphone hears silence).
    void setColor(const QColor& color);
    // Replaces the kept levels and stops polling for good, for pictures of a given history (the
    // kit gallery).
    void showStill(QList<float> samples);

    QSize sizeHint() const override { return QSize(78, 22); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Scheduler& scheduler() const;
    void schedule();
    void tick();
    void stop();

    std::function<float()> m_provider;
    WaveformRules::Look m_look;
    double m_sampleRate;
    Scheduler* m_scheduler = nullptr;
    QList<float> m_samples;
    std::optional<TimerId> m_timer;
    bool m_still = false;
};

} // namespace penwick
