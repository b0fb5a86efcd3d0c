#include "webeditor/core/WebEngineRendering.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace penwick {
namespace {

struct RenderingCase {
    const char* flags;
    std::optional<QString> renderer;
    bool software;
};

TEST(WebEngineRendering, ComposesInSoftwareOnlyWhereTheEngineHasNoRealGpu) {
    const RenderingCase cases[] = {
        // The flag alone decides, whatever GL there is.
        {"--disable-gpu", QStringLiteral("AMD Radeon RX 6600 (radeonsi)"), true},
        {"--no-sandbox --disable-gpu --no-zygote", std::nullopt, true},
        // A software rasteriser, or no GL at all, gains nothing from GL composition.
        {"", QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)"), true},
        {"", QStringLiteral("softpipe"), true},
        {"", QStringLiteral("Google SwiftShader"), true},
        {"", QStringLiteral("Software Rasterizer"), true},
        {"", std::nullopt, true},
        // A real GPU keeps the engine's GL path.
        {"", QStringLiteral("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"), false},
        {"--no-sandbox", QStringLiteral("NVIDIA GeForce GTX 1080/PCIe/SSE2"), false},
        // Only the whole flag counts.
        {"--disable-gpu-rasterization", QStringLiteral("AMD Radeon RX 6600 (radeonsi)"), false},
        {"--disable-gpu-compositing", QStringLiteral("NVIDIA GeForce GTX 1080"), false},
    };
    for (const RenderingCase& c : cases) {
        EXPECT_EQ(WebEngineRendering::composeInSoftware(c.flags, c.renderer), c.software)
            << c.flags << " / " << c.renderer.value_or(QStringLiteral("no GL")).toStdString();
    }
}

struct GpuCase {
    const char* what;
    const char* flags;
    WebEngineRendering::GpuFacts facts;
    bool noGpu;
};

TEST(WebEngineRendering, KeepsTheEngineOffGlOnlyWhereNoGpuCanServeIt) {
    const GpuCase cases[] = {
        // A desktop on a GPU, over X or off it (Wayland), keeps GL.
        {"X on a GPU", "", {true, true, false}, false},
        {"off X on a GPU", "--no-sandbox", {true, std::nullopt, false}, false},
        {"a near flag only", "--disable-gpu-compositing", {true, true, false}, false},
        // Xvfb or a VNC server on a machine with a GPU: the server offers no GL on it.
        {"X without DRI", "", {true, false, false}, true},
        // No device at all (a container, a virtual machine without one), on X or off it.
        {"no device, X", "", {false, true, false}, true},
        {"no device, off X", "", {false, std::nullopt, false}, true},
        // The user's own word.
        {"the engine's flag", "--no-sandbox --disable-gpu", {true, true, false}, true},
        {"GL told to rasterise in software", "", {true, true, true}, true},
    };
    for (const GpuCase& c : cases)
        EXPECT_EQ(WebEngineRendering::noGpu(c.flags, c.facts), c.noGpu) << c.what;
}

TEST(WebEngineRendering, AddsTheGpuFlagOnceAndKeepsTheUsersFlags) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "--disable-gpu"},
        {"  --no-sandbox --lang=de ", "--no-sandbox --lang=de --disable-gpu"},
        {"--disable-gpu --no-zygote", "--disable-gpu --no-zygote"},
        {"--disable-gpu-rasterization", "--disable-gpu-rasterization --disable-gpu"},
    };
    for (const auto& [flags, expected] : cases)
        EXPECT_EQ(WebEngineRendering::withGpuDisabled(flags), QByteArray(expected)) << flags;
}

TEST(WebEngineRendering, FindsAGpuByItsRenderNodeOrNvidiasDevice) {
    const auto devWith = [](const QTemporaryDir& root, const QStringList& files) {
        for (const QString& file : files) {
            QDir(root.path()).mkpath(QFileInfo(root.filePath(file)).path());
            QFile node(root.filePath(file));
            node.open(QIODevice::WriteOnly);
        }
        return root.path();
    };
    const std::pair<QStringList, bool> cases[] = {
        {{}, false},
        // A display controller alone (a virtual machine's framebuffer) renders nothing.
        {{QStringLiteral("dri/card0")}, false},
        {{QStringLiteral("dri/card0"), QStringLiteral("dri/renderD128")}, true},
        {{QStringLiteral("nvidiactl"), QStringLiteral("nvidia0")}, true},
    };
    for (const auto& [files, gpu] : cases) {
        QTemporaryDir root;
        EXPECT_EQ(WebEngineRendering::hasGpuDevice(devWith(root, files)), gpu)
            << files.join(QLatin1Char(' ')).toStdString();
    }
}

TEST(WebEngineRendering, ReadsSoftwareRasterisingAsTheGlLibraryDoes) {
    for (const char* on : {"1", "true", "YES", "y"})
        EXPECT_TRUE(WebEngineRendering::softwareForcedBy(on)) << on;
    for (const char* off : {"", "0", "false", "no", "2"})
        EXPECT_FALSE(WebEngineRendering::softwareForcedBy(off)) << off;
}

} // namespace
} // namespace penwick
