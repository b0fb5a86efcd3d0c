// The toolbar, footer and header widgets without a web engine.
#include "editor/features/EditorState.h"
#include "foundation/VirtualScheduler.h"
#include "webeditor/core/EditorHeaderModel.h"
#include "webeditor/core/FakeEditorPage.h"
#include "webeditor/core/WebEditorHost.h"
#include "webeditor/core/WebEditorState.h"
#include "webeditor/view/EditorFooterBar.h"
#include "webeditor/view/EditorHeaderView.h"
#include "webeditor/view/WebEditorToolbar.h"
#include "webeditor/view/WebEngineLoader.h"
#include "webeditor/view/WebRichTextEditor.h"

#include <QJsonObject>
#include <QLabel>
#include <QPushButton>

#include <QAction>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace penwick {
namespace {

struct Toolbar {
    WebEditorState state;
    QStringList commands;
    int undos = 0, redos = 0, picks = 0;
    WebEditorToolbar bar{state,
                         {[this](const QString& c) { commands.append(c); }, [this] { ++undos; },
                          [this] { ++redos; }, [this] { ++picks; }}};
    QStringList lit() const {
        QStringList out;
        for (auto* button : bar.findChildren<ToolbarIconButton*>()) {
            if (button->isHighlighted()) {
                out.append(button->identifier());
            }
        }
        return out;
    }
};

TEST(WebEditorToolbar, ButtonsSendTheirCommandsAndOnlyThose) {
    Toolbar t;
    const QStringList expected{"toggleBold",          "toggleItalic",     "toggleUnderline",
                               "toggleStrikethrough", "toggleHighlight",  "toggleBulletList",
                               "toggleOrderedList",   "toggleBlockQuote", "insertHorizontalRule",
                               "setAlignLeft",        "setAlignCenter",   "setAlignRight",
                               "toggleLink",          "toggleCodeBlock"};
    const QStringList ids{"editor_toolbar_bold",
                          "editor_toolbar_italic",
                          "editor_toolbar_underline",
                          "editor_toolbar_strikethrough",
                          "editor_toolbar_highlight",
                          "editor_toolbar_bullet_list",
                          "editor_toolbar_numbered_list",
                          "editor_toolbar_block_quote",
                          "editor_toolbar_horizontal_rule",
                          "editor_toolbar_align_left",
                          "editor_toolbar_align_center",
                          "editor_toolbar_align_right",
                          "editor_toolbar_insert_link",
                          "editor_toolbar_code_block"};
    for (const QString& id : ids) {
        ToolbarIconButton* button = t.bar.button(id);
        ASSERT_NE(button, nullptr) << id.toStdString();
        button->activate();
    }
    EXPECT_EQ(t.commands, expected);
    t.bar.button("editor_toolbar_insert_image")->activate();
    t.bar.button("editor_toolbar_undo")->activate();
    t.bar.button("editor_toolbar_redo")->activate();
    EXPECT_EQ(t.picks, 1);
    EXPECT_EQ(t.undos, 1);
    EXPECT_EQ(t.redos, 1);
    EXPECT_EQ(t.commands.size(), expected.size());
    for (QAction* item : t.bar.headingMenu()->actions()) {
        item->trigger();
    }
    EXPECT_EQ(t.commands.mid(expected.size()),
              (QStringList{"toggleHeading1", "toggleHeading2", "toggleHeading3"}));
}

TEST(WebEditorToolbar, LightsFollowTheState) {
    Toolbar t;
    EXPECT_EQ(t.lit(), QStringList{"editor_toolbar_align_left"});
    t.state.apply({{"isHeading2", true}, {"isBold", true}, {"isCode", true}});
    QStringList lit = t.lit();
    lit.sort();
    EXPECT_EQ(lit, (QStringList{"editor_toolbar_align_left", "editor_toolbar_bold",
                                "editor_toolbar_heading"}));
    const auto items = t.bar.headingMenu()->actions();
    EXPECT_FALSE(items[0]->isChecked());
    EXPECT_TRUE(items[1]->isChecked());
    t.state.apply({{"isHeading1", true}, {"isHeading3", true}});
    EXPECT_TRUE(items[0]->isChecked());
    EXPECT_TRUE(items[2]->isChecked());
    EXPECT_TRUE(t.bar.headingButton()->isHighlighted());
    t.state.apply({});
    EXPECT_FALSE(t.bar.headingButton()->isHighlighted());
}

TEST(EditorFooterBar, ShowsCountsLimitAndStatus) {
    VirtualScheduler scheduler;
    EditorState state(scheduler);
    EditorFooterBar footer(state);
    EXPECT_EQ(footer.wordText(), "0 words");
    EXPECT_EQ(footer.charText(), "0 chars");
    EXPECT_EQ(footer.limitText(), "");
    EXPECT_EQ(footer.statusText(), "");
    state.setWordCount(3);
    state.setCharCount(17);
    footer.setCharLimit(120, 500, false);
    EXPECT_EQ(footer.wordText(), "3 words");
    EXPECT_EQ(footer.limitText(), "120/500");
    footer.setCharLimit(512, 500, true);
    EXPECT_EQ(footer.limitText(), "512/500");
    EXPECT_TRUE(footer.limitIsAlarming());
    footer.setCharLimit(5, 0, true);
    EXPECT_EQ(footer.limitText(), "");
    const std::pair<EditorSaveStatus, const char*> statuses[] = {
        {EditorSaveStatus::unsaved(), "Unsaved changes"},
        {EditorSaveStatus::saving(), "Saving..."},
        {EditorSaveStatus::saved(), "Saved just now"},
        {EditorSaveStatus::error(""), "Error: "},
        {EditorSaveStatus::error("disk full"), "Error: disk full"},
        {EditorSaveStatus::idle(), ""},
    };
    for (const auto& [status, text] : statuses) {
        state.setSaveStatus(status);
        EXPECT_EQ(footer.statusText(), QString::fromUtf8(text));
    }
}

TEST(EditorHeaderView, FieldsDriveTheModelAndCtrlSSavesWithoutClosing) {
    VirtualScheduler scheduler;
    EditorState state(scheduler);
    EditorHeaderModel model({&state, {}, {}, {}, QStringLiteral(":")}, QString(), std::nullopt);
    EditorHeaderView view(model);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QSignalSpy saveOnly(&model, &EditorHeaderModel::saveOnlyRequested);
    QSignalSpy save(&model, &EditorHeaderModel::saveRequested);
    QTest::keyClicks(view.keywordField(), "Ab-1");
    EXPECT_EQ(model.snippetKeyword(), "ab1");
    EXPECT_EQ(view.keywordField()->text(), "ab1");
    QTest::keyClicks(view.titleField(), "Hello");
    EXPECT_EQ(model.title(), "Hello");
    EXPECT_TRUE(state.isDirty());
    QTest::keyClick(view.titleField(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saveOnly.count(), 1);
    EXPECT_EQ(save.count(), 0);
    EXPECT_EQ(EditorHeaderView::keywordColors(EditorHeaderModel::KeywordState::valid).first,
              QColor(0xE8, 0xF5, 0xE9));
}

// Types `text` one character (code point) at a time, as a keyboard layout delivers letters that
// have no key code of their own.
void typeInto(QWidget* widget, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = text.at(i).isHighSurrogate() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, text.mid(i, length),
                            Qt::NoModifier);
        i += length - 1;
    }
}

// What the keyword box shows is what is kept, also when the last letter typed is dropped.
TEST(EditorHeaderView, TheKeywordBoxShowsOnlyWhatIsKept) {
    VirtualScheduler scheduler;
    EditorState state(scheduler);
    EditorHeaderModel model({&state, {}, {}, {}, QStringLiteral(";")}, QString(), std::nullopt);
    EditorHeaderView view(model);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QList<std::pair<QString, QString>> typed{
        {QString::fromUtf8("abéß"), "ab"},
        {"Ab-1", "ab1"},
        {"ab ", "ab"},
        {QString::fromUtf8("x😀"), "x"},
    };
    for (const auto& [keys, kept] : typed) {
        view.keywordField()->clear();
        model.setSnippetKeyword(QString());
        typeInto(view.keywordField(), keys);
        EXPECT_EQ(model.snippetKeyword().toStdString(), kept.toStdString());
        EXPECT_EQ(view.keywordField()->text().toStdString(), kept.toStdString())
            << "typed " << keys.toStdString();
    }
}

// The text a button or menu item shows: Qt drops a lone "&" and shows "&&" as one.
QString shownText(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && ++i >= text.size())
            break;
        out += text[i];
    }
    return out;
}

// A collection called "R&D" is shown as it is called, on the picker and in its menu.
TEST(EditorHeaderView, ACollectionNameWithAnAmpersandIsShownAsWritten) {
    VirtualScheduler scheduler;
    EditorState state(scheduler);
    EditorHeaderModel::Collaborators c{&state, {}, {}, {}, QStringLiteral(";")};
    c.categories = [] {
        return QList<HeaderCollection>{{"rd", "R&D", "#FF9500"}, {"qa", "Q & A", "#007AFF"}};
    };
    EditorHeaderModel model(c, QString(), std::nullopt);
    model.setSelectedCategoryId(QStringLiteral("rd"));
    EditorHeaderView view(model);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto* pill = view.findChild<QPushButton*>("editor_button_collection_picker");
    ASSERT_TRUE(pill);
    EXPECT_TRUE(shownText(pill->text()).startsWith("R&D")) << pill->text().toStdString();
    EXPECT_TRUE(QKeySequence::mnemonic(pill->text()).isEmpty());

    QTest::mouseClick(pill, Qt::LeftButton);
    auto* menu = view.findChild<QMenu*>();
    ASSERT_TRUE(menu);
    QStringList shown;
    for (const QAction* action : menu->actions())
        shown << shownText(action->text());
    menu->close();
    EXPECT_EQ(shown, (QStringList{"R&D", "Q & A"}));
}

TEST(WebRichTextEditor, APageThatDoesNotLoadOffersRetryAndTheStandardEditor) {
    VirtualScheduler scheduler;
    test::FakeEditorPage* page = nullptr;
    WebEditorHost host(
        [&page] {
            auto made = std::make_unique<test::FakeEditorPage>();
            page = made.get();
            return made;
        },
        scheduler, std::chrono::seconds(20));
    host.prewarm();
    WebEditorState state;
    WebEditorCollaborators collaborators;
    collaborators.scheduler = &scheduler;
    WebRichTextEditor editor(host, state, nullptr, nullptr, collaborators);
    editor.resize(600, 400);
    editor.show();
    auto* loading = editor.findChild<QLabel*>("editor_loading");
    auto* error = editor.findChild<QWidget*>("editor_error");
    ASSERT_TRUE(loading && error);
    EXPECT_TRUE(loading->isVisible());
    EXPECT_FALSE(error->isVisible());

    scheduler.advanceSeconds(20);
    EXPECT_FALSE(loading->isVisible());
    EXPECT_TRUE(error->isVisible());
    const auto labels = error->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* label) {
        return label->text() == WebEditorHost::readyTimeoutMessage();
    }));

    QSignalSpy native(&editor, &WebRichTextEditor::nativeEditorRequested);
    editor.findChild<QPushButton*>("editor_error_native")->click();
    EXPECT_EQ(native.count(), 1);
    editor.findChild<QPushButton*>("editor_error_retry")->click();
    EXPECT_EQ(page->loads, 2);
    page->ready();
    EXPECT_FALSE(error->isVisible());
    EXPECT_TRUE(page->scripts.first().contains("mount("));
    // Ready, but the page looks empty until the content is in.
    EXPECT_TRUE(loading->isVisible());
    EXPECT_EQ(loading->text(), QStringLiteral("Loading template…"));
    page->post(QStringLiteral("mounted"), QJsonObject());
    EXPECT_FALSE(loading->isVisible());
}

// No module lies beside this test program: the prewarm's load must still end, on the main
// thread, or the editor's lifecycle would wait for it for ever; the module is then none.
TEST(WebEngineLoader, AMissingModuleEndsItsLoadAndOpensNothing) {
    VirtualScheduler scheduler;
    scheduler.setRunsWorkersInline(false);
    int ended = 0;
    WebEngineLoader::load(scheduler, [&ended] { ++ended; });
    ASSERT_TRUE(scheduler.runPendingUntil([&ended] { return ended > 0; }));
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(WebEngineLoader::module(), nullptr);
    WebEngineLoader::load(scheduler, [&ended] { ++ended; });
    scheduler.runPending();
    EXPECT_EQ(ended, 2) << "a load after the module was asked for must end too";
}

} // namespace
} // namespace penwick
