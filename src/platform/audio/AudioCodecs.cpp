#include "platform/audio/AudioCodecs.h"

#include "foundation/ProgramModule.h"
#include "platform/audio/AudioCodecModule.h"

namespace penwick::AudioCodecs {

namespace {

// Encoders run on workers: the first use may come from any thread.
ProgramModule<AudioCodecModule>& codecs() {
    static ProgramModule<AudioCodecModule> module(ModuleName);
    return module;
}

} // namespace

void provide(AudioCodecModule* linked) {
    codecs().provide(linked);
}

AudioCodecModule* module(QString* why) {
    return codecs().get(why);
}

AudioCodecModule& required(AudioError::Code failure) {
    QString why;
    if (AudioCodecModule* codecs = module(&why))
        return *codecs;
    throw AudioError(failure, QStringLiteral("The audio codecs could not be loaded (%1). "
                                             "Reinstall Penwick.")
                                  .arg(why));
}

} // namespace penwick::AudioCodecs
