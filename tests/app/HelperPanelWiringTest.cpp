// The helper panel's view model as the program builds it for each opening (makeHelperViewModel,
// which the panel's coordinator calls), over the composition root's in-memory services.
#include "app/HelperPanelWiring.h"
#include "app/AppServices.h"

#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"
#include "helper/HelperWickViewModel.h"
#include "helper/SaveAsTemplateState.h"
#include "model/TemplateCategory.h"
#include "model/WorkspaceManager.h"
#include "templates/TemplateStore.h"
#include "templates/TemplatesAssembly.h"
#include "ui/helper/HelperWickPanel.h"

#include <QApplication>

#include <gtest/gtest.h>

using namespace penwick;

namespace {

class HelperPanelWiringTest : public ::testing::Test {
protected:
    // A fresh view model, as the next opening of the panel gets it, on the save-as-template form
    // for `captured`.
    SaveAsTemplateState& openSaveForm(const QString& captured) {
        model = makeHelperViewModel(services);
        EXPECT_NE(model, nullptr);
        model->setCaptured(captured, std::nullopt, std::nullopt);
        model->activateSaveAsTemplate();
        return *model->saveTemplateState();
    }

    UserDefaults defaults;
    VirtualScheduler scheduler;
    const AppEnvironment environment{defaults, scheduler, scheduler};
    AppServices services{environment, AppBackends::inMemory(environment)};
    std::shared_ptr<TemplateStore> store =
        TemplatesAssembly::currentStore(*services.workspace.manager);
    std::unique_ptr<HelperWickViewModel> model;
};

// A keyword another template owns is refused, whether the editor or the panel itself gave it, and
// with snippet expansion never started (its keyword cache then follows no change).
TEST_F(HelperPanelWiringTest, SaveAsTemplateRefusesAKeywordAnotherTemplateOwns) {
    ASSERT_NE(store, nullptr);
    ASSERT_FALSE(store->categories().empty());
    ASSERT_NE(store
                  ->addTemplate(store->categories().front(), QStringLiteral("Signature"),
                                TemplateContent{QStringLiteral("Best, Ann")}, QStringLiteral("sig"))
                  .record,
              nullptr);

    SaveAsTemplateState& taken = openSaveForm(QStringLiteral("Kind regards"));
    taken.setName(QStringLiteral("Regards"));
    taken.setSnippetKeyword(QStringLiteral("sig"));
    EXPECT_TRUE(taken.isSnippetDuplicate());
    taken.advance();
    EXPECT_NE(taken.step(), SaveAsTemplateState::kSavedStep) << "saved under a taken keyword";

    taken.setSnippetKeyword(QStringLiteral("regards"));
    EXPECT_FALSE(taken.isSnippetDuplicate());
    taken.advance();
    ASSERT_EQ(taken.step(), SaveAsTemplateState::kSavedStep);

    SaveAsTemplateState& again = openSaveForm(QStringLiteral("Warm regards"));
    again.setName(QStringLiteral("Warm"));
    again.setSnippetKeyword(QStringLiteral("regards"));
    EXPECT_TRUE(again.isSnippetDuplicate()) << "the panel's own keyword is taken at once";
    again.advance();
    EXPECT_NE(again.step(), SaveAsTemplateState::kSavedStep);
}

std::vector<HelperWickPanel*> helperPanels() {
    std::vector<HelperWickPanel*> panels;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* panel = qobject_cast<HelperWickPanel*>(widget))
            panels.push_back(panel);
    return panels;
}

// Signed in and idle, the program builds the panel ahead, unseen, and the first opening shows
// that one; before the wait, or once signed out, nothing is built.
TEST_F(HelperPanelWiringTest, SignedInThePanelIsBuiltAheadOfItsFirstOpening) {
    const auto helper = makeHelperPanel(services, {}, {}, {});
    helper->startHotkeys();
    scheduler.advance(HelperPanelWarmUpDelay / 2);
    EXPECT_TRUE(helperPanels().empty()) << "built before the program was idle";
    helper->stop();
    scheduler.advance(HelperPanelWarmUpDelay);
    EXPECT_TRUE(helperPanels().empty()) << "built after sign-out";

    helper->startHotkeys();
    scheduler.advance(HelperPanelWarmUpDelay);
    const std::vector<HelperWickPanel*> built = helperPanels();
    ASSERT_EQ(built.size(), 1u);
    EXPECT_FALSE(built.front()->isVisible());

    helper->open();
    scheduler.runUntilIdle();
    EXPECT_TRUE(helper->isShowing());
    EXPECT_EQ(helperPanels(), built) << "the first opening built another panel";
    helper->close();
    scheduler.runUntilIdle();
}

} // namespace
