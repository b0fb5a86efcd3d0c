#include "SearchTestSupport.h"
#include "editor/features/PlaceholderExtension.h"
#include "editor/features/SearchReplaceExtension.h"

using namespace penwick;
using test::FeatureEditor;

namespace {

TEST(FeaturePresets, SearchInTheFullPresetPlaceholderAlsoInTheStandardOne) {
    VirtualScheduler scheduler;
    const EditorCollaborators collaborators{scheduler, scheduler, nullptr};
    const auto names = [&](ExtensionCatalogue::Preset preset) {
        QStringList found;
        for (const auto& extension : test::featurePreset(collaborators, preset))
            found.append(extension->name());
        return found;
    };
    const QStringList full = names(ExtensionCatalogue::Preset::full);
    EXPECT_TRUE(full.contains("searchReplace"));
    EXPECT_TRUE(full.contains("placeholder"));
    const QStringList standard = names(ExtensionCatalogue::Preset::standard);
    EXPECT_FALSE(standard.contains("searchReplace"));
    EXPECT_TRUE(standard.contains("placeholder"));
    const QStringList minimal = names(ExtensionCatalogue::Preset::minimal);
    EXPECT_FALSE(minimal.contains("placeholder"));
}

TEST_F(FeatureEditor, PlaceholderFollowsTheEmptyDocument) {
    auto placeholder = context.extension<PlaceholderExtension>();
    ASSERT_TRUE(placeholder);
    EXPECT_TRUE(placeholder->isShowing()) << "a new editor over an empty document";
    EXPECT_EQ(view.accessibilityPlaceholderValue(), "Start writing...");

    QList<bool> told;
    placeholder->onPlaceholderChange = [&](bool showing) { told.append(showing); };
    view.type("h");
    EXPECT_FALSE(placeholder->isShowing());
    EXPECT_EQ(view.accessibilityPlaceholderValue(), "");
    view.type("i");
    storage().replace({0, 2}, QStringLiteral("\n"));
    EXPECT_FALSE(placeholder->isShowing()) << "a line break is not empty";
    storage().replace({0, 1}, QString());
    EXPECT_TRUE(placeholder->isShowing());
    EXPECT_EQ(told, (QList<bool>{false, true})) << "told only of changes";

    view.setAccessibilityPlaceholderValue("stale");
    context.notifyBlur();
    EXPECT_EQ(view.accessibilityPlaceholderValue(), "stale") << "blurring changes nothing";
    context.notifyFocus();
    EXPECT_EQ(view.accessibilityPlaceholderValue(), "Start writing...");
}

} // namespace
