#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace penwick::WebEngineRendering {

// Whether the engine's own flags ("QTWEBENGINE_CHROMIUM_FLAGS") keep it off the GPU.
bool gpuDisabled(const QByteArray& engineFlags);

// Whether a GL renderer string names a software rasteriser (Mesa's llvmpipe and the like).
bool isSoftwareRenderer(const QString& glRenderer);

// Whether the page's frames are composed by Qt Quick's software renderer rather than through GL.
// Without the GPU the engine draws its frames in software anyway; composing them through GL then
// costs a texture upload per frame and a GL-composed window, which a software rasteriser (Xvfb,
// virtual machines, remote X) makes the slowest part of opening an editor. `glRenderer` is the
// renderer of the program's shared GL context, none without one.
bool composeInSoftware(const QByteArray& engineFlags, const std::optional<QString>& glRenderer);

} // namespace penwick::WebEngineRendering
