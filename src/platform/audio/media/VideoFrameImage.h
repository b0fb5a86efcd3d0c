#pragma once

#include <QImage>

class QVideoFrame;

namespace penwick {

// A decoded video frame as a picture. The 4:2:0 YUV formats software decoding gives are
// converted on the CPU (QVideoFrame::toImage() would make a GL context for it, which costs a GL
// driver for a thumbnail-sized clip); other formats go through Qt's own conversion. Null for an
// invalid frame or one that cannot be read.
QImage videoFrameImage(const QVideoFrame& frame);

} // namespace penwick
