#pragma once

#include "platform/audio/AudioError.h"

#include <QString>

namespace penwick {

class AudioCodecModule;

// The audio codecs, opened on first use from their module ("penwick-audio-codecs.so" beside the
// program, ProgramModules), unless a build linked them in (provide()).
namespace AudioCodecs {

inline const QString ModuleName = QStringLiteral("penwick-audio-codecs");

// The codecs; null when they cannot be had here, and then `why` says why.
AudioCodecModule* module(QString* why = nullptr);
// The codecs, or an AudioError of `failure` saying that they could not be loaded.
AudioCodecModule& required(AudioError::Code failure);
// Codecs linked into the program (tests and benches), used instead of the module.
void provide(AudioCodecModule* linked);

} // namespace AudioCodecs

} // namespace penwick
