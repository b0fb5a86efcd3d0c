#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace penwick {

// An image the user picks or drops into a template body, checked before it enters the document:
// it must stay under 512,000 bytes, and its type is what its bytes hold, whatever the file is
// called (a PNG named ".jpg" is a PNG; a text file named ".png" is refused).
struct InlineImage {
    static constexpr qint64 maxBytes = 512'000;

    QByteArray data;
    QByteArray mimeType; // "image/png", "image/jpeg", …

    // "data:<type>;base64,<bytes>" — standard base64 with padding and no line breaks.
    QString dataUrl() const;
};

// Why an image was refused, in words for the user.
struct InlineImageRefusal {
    QString title;
    QString message;
};

struct InlineImageCheck {
    std::optional<InlineImage> image;
    std::optional<InlineImageRefusal> refusal; // set exactly when `image` is not
};

namespace InlineImages {

// Checks bytes already in memory; `fileName` only names the file in a message.
InlineImageCheck check(const QByteArray& data, const QString& fileName);
// Reads and checks a local file; a file at or over the limit is refused before it is read whole.
InlineImageCheck checkFile(const QString& path);
// The type of image the bytes hold ("image/png", …), nothing when they hold no image Qt reads.
std::optional<QByteArray> mimeTypeOf(const QByteArray& data);

} // namespace InlineImages

} // namespace penwick
