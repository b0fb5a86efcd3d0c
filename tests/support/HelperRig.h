#pragma once

// The helper panel on a real X server under the suite's openbox, wired as the program wires it
// (makeHelperCoordinator): the session's windows, hotkeys, paste and text capture services, the
// fixture's view model, real time. Link penwick_app, X11::xcb and Qt6::Network to use it.

#include "app/HelperPanelWiring.h"
#include "crossapp/CrossApplicationPlatform.h"
#include "crossapp/PasteService.h"
#include "editor/core/RichTextCodec.h"
#include "expansion/ExpansionAssembly.h"
#include "foundation/QtScheduler.h"
#include "helper/HelperTestSupport.h"
#include "helper/HelperWickCoordinator.h"
#include "hotkeys/PWHotkeyManager.h"
#include "platform/windows/DisplaySession.h"
#include "support/CrossAppTestUtil.h"
#include "support/X11WindowManager.h"
#include "ui/helper/HelperWickPanel.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

namespace penwick::test {

class HelperX11Suite : public WindowManagedSuite<HelperTest> {
protected:
    // The session's platform and services; call first from SetUp.
    void startPlatform() {
        ASSERT_TRUE(windowManager().isRunning()) << "openbox did not start";
        session = DisplaySession::current();
        ASSERT_TRUE(session.allowsCrossApplicationInput()) << session.name().toStdString();
        platform = CrossApplicationPlatform::create(session, realTime);
        services = std::make_unique<ExpansionServices>(makeExpansionServices(
            {platform, defaults, realTime, codec, defaultHtmlConverters(), nullptr}));
    }

    // The coordinator over `model`, its hotkey registered; `panel` is each panel it builds.
    void wireCoordinator() {
        HelperWickCoordinator::PanelFactory panels =
            helperPanelFactory(realTime, platform.frontmost.get());
        coordinator = makeHelperCoordinator(
            {realTime, defaults, notifications, platform, *services,
             [this, panels](HelperWickViewModel& vm,
                            const HelperWickCoordinator::PanelCallbacks& calls) {
                 HelperWickCoordinator::PanelParts parts = panels(vm, calls);
                 panel = qobject_cast<HelperWickPanel*>(parts.owner.get());
                 return parts;
             }});
        coordinator->setViewModel(model.get());
    }

    void startHotkeys() { services->hotkeyManager->start(); }

    void TearDown() override {
        // A paste still settling ends before the services go: its wait is on the fixture's
        // scheduler, whose timers go with it.
        if (services) {
            EXPECT_TRUE(waitUntil([&] { return !services->pasteService->pasteTarget(); }))
                << "a paste did not end";
        }
        if (coordinator)
            coordinator->stop();
        coordinator.reset();
    }

    // The helper program with `text` in its field, `from` to `to` selected, in front.
    void focusHelper(OtherApplication& helper, const QString& text, int from, int to) {
        ASSERT_NE(helper.windowId(), 0u);
        ASSERT_TRUE(
            bringToFront(*platform.frontmost, quint32(helper.windowId()), helper.processId()));
        ASSERT_EQ(helper.ask("set " + text), "ok");
        ASSERT_EQ(helper.ask(QStringLiteral("select %1 %2").arg(from).arg(to)), "ok");
    }

    QtScheduler realTime;
    DisplaySession session;
    PlatformRichTextCodec codec;
    CrossApplicationPlatform platform;
    std::unique_ptr<ExpansionServices> services;
    std::unique_ptr<HelperWickViewModel> model;
    std::unique_ptr<HelperWickCoordinator> coordinator;
    QPointer<HelperWickPanel> panel;
};

} // namespace penwick::test
