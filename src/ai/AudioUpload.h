#pragma once

#include "foundation/Task.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace penwick {

// Converts a recording to the upload format before it is sent for transcription. It never
// fails: when the conversion cannot be done it gives the recording back unchanged. Voice capture
// supplies the real one; without it the recording is sent as recorded.
using AudioUploadNormalizer = std::function<Task<QByteArray>(QByteArray audio)>;

// The MIME type of a recording by its first bytes: "audio/mp4" (an MPEG-4 "ftyp" box, as .m4a
// files start), "audio/wav", "audio/ogg", "audio/flac", "audio/webm", "audio/aac" (ADTS),
// "audio/mpeg" (MP3), "audio/x-caf"; "application/octet-stream" when none matches.
QString audioMimeType(const QByteArray& audio);

} // namespace penwick
