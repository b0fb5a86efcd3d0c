#pragma once

#include "platform/audio/MediaModule.h"

#include <QObject>

namespace penwick {

// The media module's root object, over Qt Multimedia.
class MultimediaPlugin final : public QObject, public MediaModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PenwickMediaModule_iid)
    Q_INTERFACES(penwick::MediaModule)
public:
    using QObject::QObject;
    std::unique_ptr<AudioInput> makeMicrophone() override;
    std::unique_ptr<SoundEffect> makeSoundEffect(SoundEffect::Events events) override;
    std::unique_ptr<MediaPlayback> makePlayback(bool withSound,
                                                MediaPlayback::Events events) override;
};

} // namespace penwick
