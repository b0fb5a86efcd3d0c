// Every X11 suite runs under a window manager, as on a desktop: openbox with no key bindings
// (X11WindowManager.h), started before the suite's first case and ended after its last. A suite
// that starts its own window manager is built without this file (OWN_WINDOW_MANAGER).
#include "support/X11WindowManager.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class SuiteWindowManager final : public ::testing::Environment {
public:
    void SetUp() override {
        m_windowManager = std::make_unique<penwick::test::WindowManager>();
        ASSERT_TRUE(m_windowManager->isRunning()) << "openbox did not start, or frames no window: "
                                                  << m_windowManager->output().toStdString();
    }
    void TearDown() override { m_windowManager.reset(); }

private:
    std::unique_ptr<penwick::test::WindowManager> m_windowManager;
};

[[maybe_unused]] ::testing::Environment* const registered =
    ::testing::AddGlobalTestEnvironment(new SuiteWindowManager);

} // namespace
