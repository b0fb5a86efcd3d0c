// The character limit: which edits it refuses, what it reports, and Backspace out of a text that
// is over a lowered limit, headless and in the live text view.
#include "editor/core/EditorClipboard.h"
#include "editor/core/EditorContext.h"
#include "editor/core/HeadlessTextView.h"
#include "editor/features/CharacterLimitExtension.h"
#include "editor/features/EditorAssembly.h"
#include "editor/view/EditorViewAssembly.h"
#include "foundation/VirtualScheduler.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

using namespace penwick;

namespace {

struct LimitTest : testing::Test {
    VirtualScheduler scheduler;
    EditorCollaborators collaborators{scheduler, scheduler,
                                      std::make_shared<PlatformRichTextCodec>()};
    HeadlessEditorAssembly editor{collaborators};
    EditorContext& context = editor.context();
    std::shared_ptr<CharacterLimitExtension> limiter = context.extension<CharacterLimitExtension>();
    std::vector<std::tuple<qsizetype, qsizetype, bool>> reports;

    void SetUp() override {
        ASSERT_TRUE(limiter);
        limiter->onLimitChange = [this](qsizetype count, qsizetype limit, bool reached) {
            reports.emplace_back(count, limit, reached);
        };
    }
    void load(qsizetype length) {
        editor.storage().setAttributedText(AttributedText(QString(length, 'a')));
        editor.storage().setSelectedRange({length, 0});
    }
    bool allows(TextRange range, qsizetype replacement) {
        return limiter->allowsChange(range, replacement, context);
    }
};

TEST_F(LimitTest, WithoutALimitEverythingGoesAndNothingIsReported) {
    load(100);
    for (const std::optional<qsizetype> none : {std::optional<qsizetype>(), {0}, {-3}}) {
        limiter->setLimit(none);
        EXPECT_TRUE(allows({100, 0}, 1000));
        editor.view().type("b");
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(LimitTest, EditsPastTheLimitAreRefusedWhole) {
    limiter->setLimit(10);
    load(10);
    EXPECT_FALSE(allows({10, 0}, 1)) << "one more character";
    EXPECT_TRUE(allows({3, 1}, 1)) << "one for one";
    EXPECT_TRUE(allows({9, 1}, 0)) << "deleting";
    load(8);
    EXPECT_TRUE(allows({8, 0}, 2)) << "exactly to the limit";
    EXPECT_FALSE(allows({8, 0}, 3)) << "never shortened to fit";
    EXPECT_FALSE(allows({0, 1}, 4));
}

// The limit was lowered below the text: any edit that shortens it goes, one unit at a time.
TEST_F(LimitTest, ATextOverTheLimitCanBeShortenedOneCharacterAtATime) {
    limiter->setLimit(10);
    load(12);
    EXPECT_TRUE(allows({11, 1}, 0)) << "one Backspace, leaving 11";
    EXPECT_TRUE(allows({10, 2}, 0));
    EXPECT_TRUE(allows({0, 3}, 1));
    EXPECT_FALSE(allows({12, 0}, 1)) << "never longer";
    EXPECT_FALSE(allows({0, 1}, 2));
}

TEST_F(LimitTest, ReportsAfterEveryChangeWhileALimitIsSet) {
    limiter->setLimit(5);
    load(3);
    editor.view().type("b");
    editor.view().type("c");
    editor.view().type("d");
    EXPECT_EQ(editor.storage().string(), "aaabc") << "typing stops at the limit";
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports[reports.size() - 2], std::make_tuple(qsizetype(4), qsizetype(5), false));
    EXPECT_EQ(reports.back(), std::make_tuple(qsizetype(5), qsizetype(5), true));
}

// The same in the live view, keys sent to it offscreen.
TEST(LiveCharacterLimit, BackspaceShortensAnOverLimitTextAndTypingAndPastingStop) {
    VirtualScheduler scheduler;
    EditorViewAssembly editor({scheduler, scheduler, std::make_shared<PlatformRichTextCodec>()},
                              ExtensionCatalogue::Preset::full);
    WickTextView& view = editor.view();
    const auto limiter = editor.context().extension<CharacterLimitExtension>();
    ASSERT_TRUE(limiter);
    view.storage().setAttributedText(AttributedText(QString(12, 'a')));
    view.storage().setSelectedRange({12, 0});
    limiter->setLimit(10);

    QTest::keyClick(&view, Qt::Key_Backspace);
    EXPECT_EQ(view.storage().length(), 11);
    QTest::keyClick(&view, Qt::Key_B);
    EXPECT_EQ(view.storage().length(), 11) << "no longer than it was";
    QTest::keyClick(&view, Qt::Key_Backspace);
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(view.storage().string(), QString(10, 'a'));

    auto* data = new QMimeData;
    data->setText("xy");
    QApplication::clipboard()->setMimeData(data);
    view.storage().setSelectedRange({9, 1});
    view.paste();
    EXPECT_EQ(view.storage().string(), QString(10, 'a')) << "refused whole";
    view.storage().setSelectedRange({8, 2});
    view.paste();
    EXPECT_EQ(view.storage().string(), QString(8, 'a') + "xy");
}

} // namespace
