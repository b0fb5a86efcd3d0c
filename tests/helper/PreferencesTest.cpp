#include "settings/Preferences.h"
#include "foundation/UserDefaults.h"

#include <gtest/gtest.h>

using namespace penwick;

TEST(TranslationPasteBehaviorTest, OnlyCopyOnlyTurnsOffThePaste) {
    UserDefaults defaults;
    EXPECT_EQ(Preferences::translationPasteBehavior(defaults),
              TranslationPasteBehavior::autoReplace);
    const std::pair<QVariant, TranslationPasteBehavior> cases[] = {
        {QStringLiteral("copy_only"), TranslationPasteBehavior::copyOnly},
        {QStringLiteral("auto_replace"), TranslationPasteBehavior::autoReplace},
        {QStringLiteral("COPY_ONLY"), TranslationPasteBehavior::autoReplace},
        {true, TranslationPasteBehavior::autoReplace},
    };
    for (const auto& [stored, expected] : cases) {
        defaults.setValue(QStringLiteral("translationPasteBehavior"), stored);
        EXPECT_EQ(Preferences::translationPasteBehavior(defaults), expected)
            << stored.toString().toStdString();
    }
    EXPECT_EQ(Preferences::grammarFixPasteBehavior(defaults), GrammarFixPasteBehavior::autoReplace);
}
