#pragma once

#include <QRect>
#include <QString>

#include <vector>

namespace penwick {

struct VoiceModeStatus;

// The voice-mode card's measures and the arithmetic behind them, without widgets.
namespace VoiceModeLayout {

// The card is this wide; its page is the width less the padding on both sides.
constexpr int kCardWidth = 280;
constexpr int kPadding = 16;
constexpr int kBarCount = 20;
constexpr int kBarWidth = 3;
constexpr int kBarSpacing = 2;
// The waveform's frame: shorter while live text shows below it.
constexpr int kWaveHeight = 32;
constexpr int kWaveHeightWithText = 20;
// The scroll areas stop growing here and scroll.
constexpr int kLiveTextMaxHeight = 80;
constexpr int kResultMaxHeight = 120;

// Bar `index` of `barCount` for a level `amplitude`: tallest in the middle, 40 % of the level's
// part at the edges, never under 4. The level is not capped above 1; a negative or missing level
// leaves every bar at 4.
double barHeight(float amplitude, int index, int barCount);
std::vector<double> barHeights(float amplitude, int barCount);
// How wide `barCount` bars lie side by side.
int waveformWidth(int barCount);

// The recording time as "m:ss", no hours; a time that is not a finite, non-negative number
// reads 0:00 (see formatElapsed).
QString formattedDuration(double seconds);

// The frame after a re-fit to `fitting`, in y-down screen coordinates: the top edge and the
// horizontal centre stay, so the card grows or shrinks downward and equally on both sides.
QRect refitFrame(const QRect& frame, const QSize& fitting);

// The page a status shows, by the identifier of its main button's row.
enum class Page { streaming, transcribing, stopped, failed, permission };
Page pageFor(const VoiceModeStatus& status);

} // namespace VoiceModeLayout

} // namespace penwick
