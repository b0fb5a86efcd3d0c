#pragma once

#include <QImage>

class QVideoFrame;

namespace penwick {

// A decoded video frame as a picture. The 4:2:0 YUV formats software decoding gives are
// converted on the CPU (QVideoFrame::toImage() would make a GPU context for it); other formats
// go through Qt's own conversion. Null for an invalid frame.
QImage lessonFrameImage(const QVideoFrame& frame);

} // namespace penwick
