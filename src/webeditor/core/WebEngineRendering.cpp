#include "webeditor/core/WebEngineRendering.h"

#include <QDir>
#include <QFileInfo>
#include <QList>

namespace penwick::WebEngineRendering {

namespace {
constexpr char DisableGpu[] = "--disable-gpu";
}

bool gpuDisabled(const QByteArray& engineFlags) {
    const QList<QByteArray> flags = engineFlags.simplified().split(' ');
    return flags.contains(DisableGpu);
}

QByteArray withGpuDisabled(const QByteArray& engineFlags) {
    if (gpuDisabled(engineFlags))
        return engineFlags;
    return (engineFlags.trimmed() + ' ' + DisableGpu).trimmed();
}

bool isSoftwareRenderer(const QString& glRenderer) {
    static const char* const rasterisers[] = {"llvmpipe", "softpipe", "swrast", "swiftshader",
                                              "software rasterizer"};
    for (const char* name : rasterisers) {
        if (glRenderer.contains(QLatin1String(name), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool composeInSoftware(const QByteArray& engineFlags, const std::optional<QString>& glRenderer) {
    return gpuDisabled(engineFlags) || !glRenderer || isSoftwareRenderer(*glRenderer);
}

bool noGpu(const QByteArray& engineFlags, const GpuFacts& facts) {
    return gpuDisabled(engineFlags) || facts.softwareForced || !facts.gpuDevice ||
           !facts.serverOffersGpu.value_or(true);
}

bool hasGpuDevice(const QString& devRoot) {
    const QDir dri(devRoot + QStringLiteral("/dri"));
    return !dri.entryList({QStringLiteral("renderD*")}, QDir::System | QDir::Files).isEmpty() ||
           QFileInfo::exists(devRoot + QStringLiteral("/nvidiactl"));
}

bool softwareForcedBy(const QByteArray& value) {
    const QByteArray v = value.trimmed().toLower();
    return v == "1" || v == "true" || v == "yes" || v == "y";
}

} // namespace penwick::WebEngineRendering
