#include "webeditor/core/WebEngineRendering.h"

#include <QList>

namespace penwick::WebEngineRendering {

bool gpuDisabled(const QByteArray& engineFlags) {
    const QList<QByteArray> flags = engineFlags.simplified().split(' ');
    return flags.contains("--disable-gpu");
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

} // namespace penwick::WebEngineRendering
