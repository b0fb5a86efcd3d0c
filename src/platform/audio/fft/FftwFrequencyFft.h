#pragma once

#include "platform/audio/FftModule.h"

#include <QObject>

namespace penwick {

// The FFT module's root object, over FFTW. Its planner is not thread-safe, so planning and
// destroying plans happen under one process-wide lock; executing a plan needs none.
class FftwFftModule final : public QObject, public FftModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PenwickFftModule_iid)
    Q_INTERFACES(penwick::FftModule)
public:
    using QObject::QObject;
    std::unique_ptr<RealFft> makeFrequencyFft() override;
};

} // namespace penwick
