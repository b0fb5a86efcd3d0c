#include "kit/PWLiveAudioWaveform.h"

#include "foundation/QtScheduler.h"
#include "logging/Log.h"

#include <QPainter>
#include <QPainterPath>

#include <atomic>
#include <cmath>

namespace penwick {

namespace WaveformRules {

void append(QList<float>& samples, float level, int maxStored) {
    samples.append(level);
    const qsizetype excess = samples.size() - std::max(0, maxStored);
    if (excess > 0)
        samples.remove(0, excess);
}

int barCount(qreal width, qreal step) {
    if (!(step > 0) || !(width > 0))
        return 1;
    const qreal count = std::floor(width / step);
    // A canvas no screen has would not fit an int; it gets as many bars as one could hold.
    if (!(count < 1e6))
        return 1000000;
    return std::max(1, int(count));
}

QList<float> barValues(const QList<float>& samples, int count) {
    QList<float> out;
    if (count <= 0)
        return out;
    out.reserve(count);
    const qsizetype have = samples.size();
    if (have >= count) {
        out.append(samples.mid(have - count));
        return out;
    }
    out.fill(0.0f, count - have);
    out.append(samples);
    return out;
}

qreal barHeight(float value, float gain, qreal height, qreal minBarHeight) {
    float a = gain * value;
    a = std::isnan(a) ? 1.0f : std::min(a, 1.0f);
    return std::max(minBarHeight, height * qreal(a));
}

std::optional<Duration> pollInterval(double sampleRate) {
    if (!(sampleRate > 0) || std::isinf(sampleRate))
        return std::nullopt;
    const double nanoseconds = std::trunc(1e9 / sampleRate);
    // Faster than a nanosecond cannot be waited for; such a rate polls as fast as time allows.
    return Duration(std::max<Duration::rep>(1, Duration::rep(nanoseconds)));
}

QList<QRectF> barRects(const QList<float>& samples, const QSizeF& size, const Look& look) {
    const qreal step = look.barWidth + look.barSpacing;
    const int count = barCount(size.width(), step);
    const QList<float> values = barValues(samples, count);
    QList<QRectF> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        const qreal h = barHeight(values.at(i), look.gain, size.height(), look.minBarHeight);
        out.append(QRectF(step * i, size.height() / 2 - h / 2, look.barWidth, h));
    }
    return out;
}

void paint(QPainter& painter, const QList<float>& samples, const QSizeF& size, const Look& look) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.color);
    const qreal radius = look.barWidth / 2;
    for (const QRectF& bar : barRects(samples, size, look))
        painter.drawRoundedRect(bar, radius, radius);
    painter.restore();
}

} // namespace WaveformRules

PWLiveAudioWaveform::PWLiveAudioWaveform(std::function<float()> amplitudeProvider,
                                         const QColor& color, qreal barWidth, qreal barSpacing,
                                         qreal minBarHeight, float gain, double sampleRate,
                                         QWidget* parent)
    : QWidget(parent), m_provider(std::move(amplitudeProvider)), m_look{color, barWidth, barSpacing,
                                                                        minBarHeight, gain},
      m_sampleRate(sampleRate) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

PWLiveAudioWaveform::~PWLiveAudioWaveform() {
    if (m_timer)
        scheduler().cancel(*m_timer);
}

Scheduler& PWLiveAudioWaveform::scheduler() const {
    return m_scheduler ? *m_scheduler : QtScheduler::main();
}

void PWLiveAudioWaveform::setColor(const QColor& color) {
    if (m_look.color == color)
        return;
    m_look.color = color;
    update();
}

void PWLiveAudioWaveform::showStill(QList<float> samples) {
    m_still = true;
    if (m_timer)
        scheduler().cancel(*m_timer);
    m_timer.reset();
    m_samples = std::move(samples);
    if (m_samples.size() > WaveformRules::maxStoredSamples)
        m_samples.remove(0, m_samples.size() - WaveformRules::maxStoredSamples);
    update();
}

void PWLiveAudioWaveform::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_timer && !m_still)
        schedule();
}

void PWLiveAudioWaveform::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    stop();
}

void PWLiveAudioWaveform::schedule() {
    const std::optional<Duration> interval = WaveformRules::pollInterval(m_sampleRate);
    if (!interval) {
        static std::atomic<bool> logged{false};
        if (!logged.exchange(true)) {
            Log::warning(Log::Category::ui,
                         QStringLiteral("Live waveform given a rate it cannot poll at; it shows "
                                        "minimum bars"),
                         {{QStringLiteral("sampleRate"), QString::number(m_sampleRate)}});
        }
        return;
    }
    m_timer = scheduler().postAfter(*interval, [this] {
        m_timer.reset();
        tick();
        if (isVisible() && !m_still)
            schedule();
    });
}

void PWLiveAudioWaveform::tick() {
    WaveformRules::append(m_samples, m_provider ? m_provider() : 0.0f);
    update();
}

void PWLiveAudioWaveform::stop() {
    if (!m_timer)
        return;
    // The wait ends at once; the level of that moment is still taken, then polling stops.
    scheduler().cancel(*m_timer);
    m_timer.reset();
    tick();
}

void PWLiveAudioWaveform::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    WaveformRules::paint(painter, m_samples, QSizeF(size()), m_look);
}

} // namespace penwick
