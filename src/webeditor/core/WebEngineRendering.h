#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace penwick::WebEngineRendering {

// Whether the engine's own flags ("QTWEBENGINE_CHROMIUM_FLAGS") keep it off the GPU.
bool gpuDisabled(const QByteArray& engineFlags);

// The engine's flags with "--disable-gpu" among them, the others kept as they were.
QByteArray withGpuDisabled(const QByteArray& engineFlags);

// Whether a GL renderer string names a software rasteriser (Mesa's llvmpipe and the like).
bool isSoftwareRenderer(const QString& glRenderer);

// Whether the page's frames are composed by Qt Quick's software renderer rather than through GL.
// Without the GPU the engine draws its frames in software anyway; composing them through GL then
// costs a texture upload per frame and a GL-composed window, which a software rasteriser (Xvfb,
// virtual machines, remote X) makes the slowest part of opening an editor. `glRenderer` is the
// renderer of the program's shared GL context, none without one.
bool composeInSoftware(const QByteArray& engineFlags, const std::optional<QString>& glRenderer);

// What the machine says of its GPU, read without loading a GL driver.
struct GpuFacts {
    // A GPU's device node is there: a DRM render node or NVIDIA's control device.
    bool gpuDevice = false;
    // Whether the X server offers its clients GL on a GPU (DRI3, DRI2 or NVIDIA's GLX); none off
    // X, where only the device counts.
    std::optional<bool> serverOffersGpu;
    // The GL library is told to rasterise in software ("LIBGL_ALWAYS_SOFTWARE").
    bool softwareForced = false;
};

// Whether the engine surely has no GPU here. GL could then only be a software rasteriser, which
// costs the process the GL driver and its compiler (LLVM) for frames the engine draws faster in
// software itself; so the engine is kept off GL and nothing of GL is loaded.
bool noGpu(const QByteArray& engineFlags, const GpuFacts& facts);

// Whether `devRoot` ("/dev") holds a GPU's device node.
bool hasGpuDevice(const QString& devRoot);

// Whether a value of "LIBGL_ALWAYS_SOFTWARE" turns software rasterising on, as the GL library
// reads it.
bool softwareForcedBy(const QByteArray& value);

} // namespace penwick::WebEngineRendering
