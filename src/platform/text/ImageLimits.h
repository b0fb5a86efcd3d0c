#pragma once

#include "platform/text/TextAttributes.h"

#include <QByteArray>
#include <QSize>

namespace penwick {

// What an encoded image may be before anything decodes it: decoded pixels cost width × height
// × 4 bytes, so a few kilobytes of PNG can ask for gigabytes. The same limits as an image
// inserted into the editor.
struct ImageLimits {
    static constexpr qsizetype DefaultMaxBytes = 10 * 1024 * 1024;
    static constexpr int DefaultMaxPixels = 8192; // per side

    qsizetype maxBytes = DefaultMaxBytes;
    int maxPixels = DefaultMaxPixels;

    // The pixel size the image's header declares, read without decoding; invalid when the
    // header is unreadable.
    static QSize encodedSize(const QByteArray& data);
    // Within the byte cap, with a readable header whose size is within the pixel cap.
    bool allow(const QByteArray& data) const;
};

// An image attachment that was refused stays in the text as this kind: its character keeps
// the text's positions (and anything anchored to them) intact, its bytes survive a save, and,
// being no longer an image, nothing decodes it.
inline const QString RefusedImageKind = QStringLiteral("refusedImage");
TextAttachment refusedImage(TextAttachment image);

} // namespace penwick
