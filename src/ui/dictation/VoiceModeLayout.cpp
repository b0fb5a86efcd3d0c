#include "ui/dictation/VoiceModeLayout.h"

#include "ui/dictation/TranscribePanelModel.h"
#include "voice/dictation/VoiceModeCoordinator.h"

#include <algorithm>
#include <cmath>

namespace penwick::VoiceModeLayout {

double barHeight(float amplitude, int index, int barCount) {
    if (barCount <= 0)
        return 4;
    const double a = double(amplitude);
    if (!std::isfinite(a))
        return 4;
    const double centre = barCount / 2.0;
    const double falloff = 1.0 - 0.6 * std::abs(index - centre) / centre;
    return std::max(4.0, a * 28.0 * falloff + 4.0);
}

std::vector<double> barHeights(float amplitude, int barCount) {
    std::vector<double> out;
    for (int i = 0; i < barCount; ++i)
        out.push_back(barHeight(amplitude, i, barCount));
    return out;
}

int waveformWidth(int barCount) {
    return barCount <= 0 ? 0 : barCount * kBarWidth + (barCount - 1) * kBarSpacing;
}

QString formattedDuration(double seconds) {
    return formatElapsed(seconds);
}

QRect refitFrame(const QRect& frame, const QSize& fitting) {
    // Centre in doubled units, so an odd difference rounds the same way each time.
    const int centreTwice = 2 * frame.x() + frame.width();
    const int x = (centreTwice - fitting.width()) / 2;
    return {x, frame.y(), fitting.width(), fitting.height()};
}

Page pageFor(const VoiceModeStatus& status) {
    switch (status.kind) {
    case VoiceModeStatus::Kind::streaming:
        return Page::streaming;
    case VoiceModeStatus::Kind::transcribing:
        return Page::transcribing;
    case VoiceModeStatus::Kind::stopped:
        return Page::stopped;
    case VoiceModeStatus::Kind::failed:
        return Page::failed;
    case VoiceModeStatus::Kind::permissionDenied:
        return Page::permission;
    }
    return Page::streaming;
}

} // namespace penwick::VoiceModeLayout
