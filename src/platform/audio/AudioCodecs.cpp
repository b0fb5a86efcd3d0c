#include "platform/audio/AudioCodecs.h"

#include "foundation/ProgramModules.h"
#include "platform/audio/AudioCodecModule.h"

#include <QPluginLoader>

#include <mutex>

namespace penwick::AudioCodecs {

namespace {

struct Opened {
    AudioCodecModule* module = nullptr;
    QString why;
};

AudioCodecModule*& linkedCodecs() {
    static AudioCodecModule* linked = nullptr;
    return linked;
}

Opened open() {
    const QString path = ProgramModules::find(ModuleName);
    if (path.isEmpty())
        return {nullptr, QStringLiteral("%1.so is missing").arg(ModuleName)};
    // Kept for the life of the process: the encoders' code lives in it.
    auto* loader = new QPluginLoader(path);
    loader->setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (auto* codecs = qobject_cast<AudioCodecModule*>(loader->instance()))
        return {codecs, {}};
    Opened failed{nullptr, loader->errorString()};
    delete loader;
    return failed;
}

} // namespace

void provide(AudioCodecModule* linked) {
    linkedCodecs() = linked;
}

AudioCodecModule* module(QString* why) {
    if (AudioCodecModule* linked = linkedCodecs())
        return linked;
    // Encoders run on workers: the first use may come from any thread.
    static std::once_flag once;
    static Opened opened;
    std::call_once(once, [] { opened = open(); });
    if (!opened.module && why)
        *why = opened.why;
    return opened.module;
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
