#include "platform/audio/AudioError.h"

extern "C" {
#include <libavutil/error.h>
}

namespace penwick {

AudioError::AudioError(Code code, QString message)
    : Error(QStringLiteral("com.vantu.penwick.audio"), code, std::move(message)) {}

AudioError AudioError::fromAv(Code code, const QString& what, int errnum) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(errnum, text, sizeof text);
    return AudioError(code, what + QStringLiteral(": ") + QString::fromUtf8(text));
}

} // namespace penwick
