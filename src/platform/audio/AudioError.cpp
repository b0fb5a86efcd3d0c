#include "platform/audio/AudioError.h"

namespace penwick {

AudioError::AudioError(Code code, QString message)
    : Error(QStringLiteral("com.vantu.penwick.audio"), code, std::move(message)) {}

} // namespace penwick
