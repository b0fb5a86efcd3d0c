#include "webeditor/core/WebEngineRendering.h"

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

} // namespace
} // namespace penwick
