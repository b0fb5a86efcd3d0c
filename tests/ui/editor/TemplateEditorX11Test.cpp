// The template editor on a real display over a seeded library in a store file: a template opened
// from its card in the library is edited by typing in the native editor and saved with "Save";
// after a restart (a new store over the same file) the edit is there and shows again in the
// editor. "New Template" opens a new one whose first save lands in the library. On the virtual
// clock: typed edits reach the store file by the autosave alone, Bold clicked in the formatting
// row writes bold and lights with the caret, and personal data typed into a pane that detects it
// is listed in its strip and replaced in one undo step, and Escape closes the find bar before the
// editor. Screenshots are written beside the test
// for a look.

#include "editor/core/EditorContext.h"
#include "editor/features/SearchReplaceBarModel.h"
#include "editor/view/SearchReplaceBar.h"
#include "editor/view/WickTextView.h"
#include "foundation/Clock.h"
#include "foundation/NotificationCenter.h"
#include "foundation/QtScheduler.h"
#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"
#include "kit/KeyboardFocus.h"
#include "kit/PWNewItemButton.h"
#include "model/Template.h"
#include "model/TemplateCategory.h"
#include "model/WorkspaceManager.h"
#include "platform/store/ModelContainer.h"
#include "platform/store/ModelContext.h"
#include "support/LibraryFileSuite.h"
#include "support/X11Pointer.h"
#include "support/X11TestUtil.h"
#include "templates/TemplateStore.h"
#include "ui/editor/FormattingToolbar.h"
#include "ui/editor/NativeTemplatePane.h"
#include "ui/editor/PIIDetectionPanel.h"
#include "ui/editor/TemplateEditorLayer.h"
#include "ui/templates/LibraryGridView.h"
#include "ui/templates/LibraryPainters.h"
#include "ui/templates/TemplateGridPage.h"
#include "ui/templates/TemplatesScreen.h"
#include "webeditor/view/WebEditorToolbar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

using namespace penwick;
using penwick::test::clickAt;
using penwick::test::clickOn;
using penwick::test::waitUntil;
using penwick::test::xdotool;

namespace {

void clickWidget(QWidget* widget) {
    clickOn(widget);
}

void typeText(const QString& text) {
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
}

class TemplateEditorX11Test : public test::LibraryFileSuite {
protected:
    TemplateEditorX11Test() : LibraryFileSuite(QStringLiteral(PENWICK_EDITOR_SHOTS)) {}

    void closeWindows() override { m_layer.reset(); }

    // The library screen in a window, with the editor layer over it as the main window has.
    // Clicks the screen's "New Template" button once it shows.
    void clickNewTemplate(TemplatesScreen& screen) {
        PWNewItemButton* button = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (auto* candidate : screen.findChildren<PWNewItemButton*>()) {
                if (candidate->isVisible())
                    button = candidate;
            }
            return button != nullptr;
        }));
        clickWidget(button);
    }
    TemplatesScreen& show() {
        newLibraryWindow(m_scheduler);
        m_layer = std::make_unique<TemplateEditorLayer>(
            TemplateEditorLayer::Services{[this] { return m_store; }, &m_scheduler,
                                          &SystemClock::instance(), &m_defaults},
            m_window.get());
        QObject::connect(m_screen, &TemplatesScreen::openTemplate, m_layer.get(),
                         [this](const PersistentIdentifier& id) { m_layer->openTemplate(id); });
        QObject::connect(m_screen, &TemplatesScreen::createTemplate, m_layer.get(),
                         [this](const std::shared_ptr<TemplateCategory>& category) {
                             m_layer->createTemplate(category);
                         });
        showWindow();
        waitUntil([] { return false; }, 300);
        return *m_screen;
    }

    void shot(const QString& name) {
        waitUntil([] { return false; }, 300);
        m_window->grab().save(shotsDir() + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    QtScheduler m_scheduler;
    std::unique_ptr<TemplateEditorLayer> m_layer;
};

TEST_F(TemplateEditorX11Test, AnEditTypedInTheNativeEditorIsSavedAndFoundAfterARestart) {
    TemplatesScreen& screen = show();
    const auto greetings = named(QStringLiteral("Greetings"));
    ASSERT_TRUE(greetings);
    m_store->setSelectedCategory(greetings);
    ASSERT_TRUE(waitUntil([&] { return screen.templateGrid() != nullptr; }));
    LibraryGridView* grid = screen.templateGrid()->grid();
    ASSERT_TRUE(waitUntil([&] { return grid->isVisible() && grid->itemRect(0).isValid(); }));

    // A click opens the card's overlay; its Edit pill opens the editor.
    const QRect card = grid->itemRect(0);
    clickAt(grid->viewport()->mapToGlobal(card.center()));
    waitUntil([] { return false; }, 300);
    const QPoint edit =
        card.topLeft() + LibraryPainters::cardEditButton(card.size()).center().toPoint();
    clickAt(grid->viewport()->mapToGlobal(edit));
    ASSERT_TRUE(waitUntil([&] { return m_layer->editor() != nullptr; }));
    TemplateEditorView& editor = *m_layer->editor();
    ASSERT_FALSE(editor.model().mode().isCreate());
    const auto item = editor.model().mode().item;
    const QString title = item->title();
    const QString before = item->body();
    ASSERT_FALSE(before.isEmpty());
    EXPECT_EQ(editor.pane().textView().storage().string(), before);
    EXPECT_FALSE(editor.model().state().isDirty()) << "loading is no edit";

    WickTextView& text = editor.pane().textView();
    clickWidget(&text);
    ASSERT_TRUE(waitUntil([&] { return text.hasFocus(); }));
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+End")});
    typeText(QStringLiteral(" Typed here."));
    ASSERT_TRUE(waitUntil([&] { return text.storage().string().endsWith(" Typed here."); }));
    EXPECT_TRUE(editor.model().state().isDirty());
    shot(QStringLiteral("native-editor"));

    auto* save = editor.findChild<QAbstractButton*>(QStringLiteral("editor_button_save"));
    ASSERT_TRUE(save);
    clickWidget(save);
    ASSERT_TRUE(waitUntil([&] { return m_layer->editor() == nullptr; })) << "Save closes";

    restart();
    show();
    std::shared_ptr<Template> reloaded;
    for (const auto& candidate : named(QStringLiteral("Greetings"))->templates()) {
        if (candidate->title() == title)
            reloaded = candidate;
    }
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(reloaded->body(), before + QStringLiteral(" Typed here."));
    ASSERT_TRUE(m_layer->openTemplate(reloaded->persistentModelID()));
    EXPECT_EQ(m_layer->editor()->pane().textView().storage().string(),
              before + QStringLiteral(" Typed here."));
}

TEST_F(TemplateEditorX11Test, NewTemplateCreatesOneTemplateOnItsFirstSave) {
    TemplatesScreen& screen = show();
    const auto greetings = named(QStringLiteral("Greetings"));
    m_store->setSelectedCategory(greetings);
    const auto count = greetings->templates().size();
    ASSERT_NO_FATAL_FAILURE(clickNewTemplate(screen));
    ASSERT_TRUE(waitUntil([&] { return m_layer->editor() != nullptr; }));
    TemplateEditorView& editor = *m_layer->editor();
    EXPECT_TRUE(editor.model().mode().isCreate());
    // A new template's editor gives the body the focus a moment after it opens.
    ASSERT_TRUE(waitUntil([&] { return editor.pane().textView().hasFocus(); }));

    auto* title = editor.findChild<QLineEdit*>(QStringLiteral("editor_field_title"));
    ASSERT_TRUE(title);
    clickWidget(title);
    ASSERT_TRUE(waitUntil([&] { return title->hasFocus(); }));
    typeText(QStringLiteral("Brand new"));
    WickTextView& text = editor.pane().textView();
    clickWidget(&text);
    ASSERT_TRUE(waitUntil([&] { return text.hasFocus(); }));
    typeText(QStringLiteral("Fresh words"));
    ASSERT_TRUE(waitUntil([&] { return text.storage().string() == "Fresh words"; }));
    shot(QStringLiteral("new-template"));

    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+s")});
    ASSERT_TRUE(waitUntil([&] { return greetings->templates().size() == count + 1; }));
    EXPECT_FALSE(editor.model().mode().isCreate()) << "Ctrl+S keeps it open, now editing";
    typeText(QStringLiteral(" more"));
    ASSERT_TRUE(waitUntil([&] { return text.storage().string() == "Fresh words more"; }));
    auto* save = editor.findChild<QAbstractButton*>(QStringLiteral("editor_button_save"));
    clickWidget(save);
    ASSERT_TRUE(waitUntil([&] { return m_layer->editor() == nullptr; }));
    EXPECT_EQ(greetings->templates().size(), count + 1) << "no second copy";
    std::shared_ptr<Template> created;
    for (const auto& candidate : greetings->templates()) {
        if (candidate->title() == QStringLiteral("Brand new"))
            created = candidate;
    }
    ASSERT_TRUE(created);
    EXPECT_EQ(created->body(), QStringLiteral("Fresh words more"));
}

// The name field clicked as the editor opens and typed into at once keeps the keyboard: the
// body takes it only where the user has not put it anywhere yet.
TEST_F(TemplateEditorX11Test, ANameTypedAsTheNewTemplateOpensStaysInTheNameField) {
    TemplatesScreen& screen = show();
    m_store->setSelectedCategory(named(QStringLiteral("Greetings")));
    ASSERT_NO_FATAL_FAILURE(clickNewTemplate(screen));
    ASSERT_TRUE(waitUntil([&] { return m_layer->editor() != nullptr; }));
    TemplateEditorView& editor = *m_layer->editor();
    auto* title = editor.findChild<QLineEdit*>(QStringLiteral("editor_field_title"));
    ASSERT_TRUE(title);
    // As a click there as soon as the editor shows; the typing lasts longer than the moment
    // after which a new template's body takes the keyboard.
    title->setFocus(Qt::MouseFocusReason);
    typeText(QStringLiteral("A name typed at once by a quick hand"));
    EXPECT_TRUE(waitUntil([&] { return title->text() == "A name typed at once by a quick hand"; }))
        << title->text().toStdString();
    EXPECT_TRUE(title->hasFocus());
    EXPECT_TRUE(editor.pane().textView().storage().string().isEmpty())
        << editor.pane().textView().storage().string().toStdString();
}

TEST_F(TemplateEditorX11Test, TabAndShiftTabStayInsideTheEditorOverTheLibrary) {
    // The library's search field, buttons and cards lie under the backdrop: the keyboard must
    // not reach them while the editor is open, or a key pressed there acts behind the editor.
    TemplatesScreen& screen = show();
    m_store->setSelectedCategory(named(QStringLiteral("Greetings")));
    ASSERT_TRUE(waitUntil([&] { return screen.templateGrid() != nullptr; }));
    const auto item = named(QStringLiteral("Greetings"))->templates().front();
    ASSERT_TRUE(m_layer->openTemplate(item->persistentModelID()));
    TemplateEditorView& editor = *m_layer->editor();
    auto* title = editor.findChild<QLineEdit*>(QStringLiteral("editor_field_title"));
    ASSERT_TRUE(title);
    for (const char* key : {"shift+Tab", "Tab"}) {
        clickWidget(title);
        ASSERT_TRUE(waitUntil([&] { return title->hasFocus(); }));
        for (int i = 0; i < 24; ++i) {
            xdotool({QStringLiteral("key"), QString::fromLatin1(key)});
            QCoreApplication::processEvents();
            QWidget* focused = QApplication::focusWidget();
            ASSERT_TRUE(focused && (focused == &editor || editor.isAncestorOf(focused)))
                << key << " " << i << " reached "
                << (focused ? focused->metaObject()->className() : "nothing") << " "
                << (focused ? focused->objectName().toStdString() : std::string());
        }
    }
}

// By keys alone: a card's Edit opens the editor, Tab goes from the name through the collection
// and the keyword straight into the text (where Tab is the text's; the formatting row comes after
// it), Shift+Tab goes back, and closing gives the keyboard back to the card it came from.
TEST_F(TemplateEditorX11Test, TabGoesFromTheFieldsToTheTextAndClosingGivesTheKeyboardBack) {
    TemplatesScreen& screen = show();
    m_store->setSelectedCategory(named(QStringLiteral("Greetings")));
    ASSERT_TRUE(waitUntil([&] { return screen.templateGrid() != nullptr; }));
    LibraryGridView* grid = screen.templateGrid()->grid();
    grid->setFocus(Qt::TabFocusReason);
    grid->setKeyboardRow(0);
    ASSERT_TRUE(waitUntil([&] { return grid->hasFocus(); }));
    xdotool({QStringLiteral("key"), QStringLiteral("Return")}); // the card's Edit and Copy
    xdotool({QStringLiteral("key"), QStringLiteral("Return")}); // Edit
    ASSERT_TRUE(waitUntil([&] { return m_layer->editor() != nullptr; }));
    TemplateEditorView& editor = *m_layer->editor();
    auto* title = editor.findChild<QLineEdit*>(QStringLiteral("editor_field_title"));
    ASSERT_TRUE(title);
    title->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return title->hasFocus(); }));
    QStringList reached;
    for (const char* key : {"Tab", "Tab", "Tab", "shift+Tab"}) {
        xdotool({QStringLiteral("key"), QString::fromLatin1(key)});
        waitUntil([] { return false; }, 100);
        QWidget* focused = QApplication::focusWidget();
        reached << (focused == &editor.pane().textView()
                        ? QStringLiteral("text")
                        : (focused ? focused->objectName() : QStringLiteral("nothing")));
    }
    EXPECT_EQ(reached.join(u'|').toStdString(),
              "editor_button_collection_picker|editor_field_keyword|text|editor_field_keyword");
    auto* toolbar = editor.findChild<QWidget*>(QStringLiteral("editor_formattingToolbar"));
    ASSERT_TRUE(toolbar);
    const QList<QWidget*> stops = KeyboardFocus::tabStops(editor);
    const qsizetype text = stops.indexOf(&editor.pane().textView());
    ASSERT_GE(text, 0);
    for (qsizetype i = 0; i < stops.size(); ++i)
        EXPECT_EQ(toolbar->isAncestorOf(stops.at(i)), i > text)
            << stops.at(i)->objectName().toStdString();

    // Closed with no change made.
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(waitUntil([&] { return m_layer->editor() == nullptr; }));
    EXPECT_TRUE(waitUntil([&] { return grid->hasFocus() && grid->currentIndex().row() == 0; }));
}

TEST_F(TemplateEditorX11Test, ReturnContinuesAndEndsAListTypedInTheEditor) {
    show();
    ASSERT_TRUE(m_layer->createTemplate(named(QStringLiteral("Greetings"))));
    WickTextView& text = m_layer->editor()->pane().textView();
    clickWidget(&text);
    ASSERT_TRUE(waitUntil([&] { return text.hasFocus(); }));
    // The editor window takes the keyboard a moment after it shows.
    waitUntil([] { return false; }, 300);
    // xdotool reads a text starting with "-" as standard input, so the dash is a key of its own.
    xdotool({QStringLiteral("key"), QStringLiteral("minus")});
    typeText(QStringLiteral(" one"));
    ASSERT_TRUE(waitUntil([&] { return text.storage().string() == QStringLiteral("\u2022 one"); }));
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    typeText(QStringLiteral("two"));
    const QString bullet = QStringLiteral("\u2022 ");
    ASSERT_TRUE(waitUntil([&] {
        return text.storage().string() == bullet + "one\n" + bullet + "two";
    })) << text.storage().string().toStdString();
    xdotool({QStringLiteral("key"), QStringLiteral("Return"), QStringLiteral("Return")});
    typeText(QStringLiteral("plain"));
    ASSERT_TRUE(waitUntil([&] {
        return text.storage().string() == bullet + "one\n" + bullet + "two\nplain";
    })) << text.storage().string().toStdString();
    // What follows the list is an ordinary paragraph: copied or expanded, no further bullet.
    const qsizetype plain = text.storage().string().indexOf(QStringLiteral("plain"));
    EXPECT_FALSE(text.storage().attribute(TextKey::ListType, plain).isValid());
    EXPECT_FALSE(text.storage().attribute(TextKey::ListLevel, plain).isValid());
    shot(QStringLiteral("list-return"));
}

// The same screens on the virtual clock: the editor's timers (autosave, export, the personal-data
// scan, input rules) move only when the test advances it, while the keys come through the X server.
class TemplateEditorClockX11Test : public test::LibraryFileSuite {
protected:
    TemplateEditorClockX11Test() : LibraryFileSuite(QStringLiteral(PENWICK_EDITOR_SHOTS)) {}

    void closeWindows() override {
        m_pane.reset();
        m_layer.reset();
        m_window.reset();
        m_clock.runPending();
    }
    QWidget& window() { return newWindow({1000, 700}); }
    void showWindow() {
        LibraryFileSuite::showWindow();
        waitUntil([] { return false; }, 300);
    }
    // Waits for `done` while the clock's due work (the input rules after each key) runs.
    bool settle(const std::function<bool()>& done) {
        return waitUntil([&] {
            m_clock.runPending();
            return done();
        });
    }
    void focusText(WickTextView& text) {
        clickWidget(&text);
        ASSERT_TRUE(waitUntil([&] { return text.hasFocus(); }));
    }
    void shot(const QString& name) {
        waitUntil([] { return false; }, 300);
        m_window->grab().save(shotsDir() + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    // The first greeting in the native editor, in a window with the layer as the main window has.
    void openFirstGreeting() {
        QWidget& host = window();
        m_layer = std::make_unique<TemplateEditorLayer>(
            TemplateEditorLayer::Services{[this] { return m_store; }, &m_clock, &m_clock,
                                          &m_defaults},
            &host);
        showWindow();
        ASSERT_TRUE(m_layer->openTemplate(firstGreeting()->persistentModelID()));
    }
    std::shared_ptr<Template> firstGreeting() {
        for (const auto& category : m_store->categories()) {
            if (category->name() == QStringLiteral("Greetings"))
                return category->templates().empty() ? nullptr : category->templates().front();
        }
        return nullptr;
    }

    VirtualScheduler m_clock;
    std::unique_ptr<TemplateEditorLayer> m_layer;
    std::unique_ptr<NativeTemplatePane> m_pane;
};

TEST_F(TemplateEditorClockX11Test, TypedEditsReachTheStoreByAutosaveWithoutSave) {
    QWidget& host = window();
    m_layer = std::make_unique<TemplateEditorLayer>(
        TemplateEditorLayer::Services{[this] { return m_store; }, &m_clock, &m_clock, &m_defaults},
        &host);
    showWindow();
    const auto item = firstGreeting();
    ASSERT_TRUE(item);
    const QString before = item->body();
    ASSERT_TRUE(m_layer->openTemplate(item->persistentModelID()));
    TemplateEditorView& editor = *m_layer->editor();
    WickTextView& text = editor.pane().textView();
    focusText(text);
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+End")});
    typeText(QStringLiteral(" Kept by autosave."));
    ASSERT_TRUE(settle([&] { return text.storage().string().endsWith(" Kept by autosave."); }));
    EXPECT_TRUE(editor.model().state().isDirty());

    m_clock.advanceSeconds(14.5);
    EXPECT_EQ(item->body(), before) << "nothing is written before the 15 seconds";
    m_clock.advanceSeconds(0.6);
    EXPECT_EQ(item->body(), before + QStringLiteral(" Kept by autosave."));
    EXPECT_FALSE(editor.model().state().isDirty());
    EXPECT_EQ(editor.model().state().saveStatus().kind, EditorSaveStatus::Kind::saved);
    EXPECT_TRUE(m_layer->editor() != nullptr) << "autosave leaves the editor open";
    shot(QStringLiteral("autosaved"));

    // Nothing was pressed: the store file holds the edit after a restart.
    m_layer.reset();
    m_window.reset();
    m_clock.runPending();
    m_store.reset();
    m_container.reset();
    open();
    m_store->fetchCategories();
    EXPECT_EQ(firstGreeting()->body(), before + QStringLiteral(" Kept by autosave."));
}

TEST_F(TemplateEditorClockX11Test, BoldFromTheToolbarThenTypingWritesBold) {
    QWidget& host = window();
    m_layer = std::make_unique<TemplateEditorLayer>(
        TemplateEditorLayer::Services{[this] { return m_store; }, &m_clock, &m_clock, &m_defaults},
        &host);
    showWindow();
    const auto item = firstGreeting();
    ASSERT_TRUE(m_layer->openTemplate(item->persistentModelID()));
    NativeTemplatePane& pane = m_layer->editor()->pane();
    WickTextView& text = pane.textView();
    focusText(text);
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+End")});
    ToolbarIconButton* bold = pane.toolbar().button(QStringLiteral("editor_toolbar_bold"));
    ASSERT_TRUE(bold);
    EXPECT_FALSE(bold->isHighlighted());
    clickWidget(bold);
    ASSERT_TRUE(settle([&] { return bold->isHighlighted(); }));
    EXPECT_TRUE(text.hasFocus()) << "the click leaves the keyboard with the text";
    typeText(QStringLiteral(" loud"));
    ASSERT_TRUE(settle([&] { return text.storage().string().endsWith(" loud"); }));
    const qsizetype end = text.storage().length();
    EXPECT_TRUE(text.storage().attribute(TextKey::Font, end - 2).value<TextFont>().isBold());
    EXPECT_FALSE(text.storage().attribute(TextKey::Font, 0).value<TextFont>().isBold());

    // The light follows the caret out of the bold run and back.
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+Home")});
    ASSERT_TRUE(settle([&] { return !bold->isHighlighted(); }));
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+End")});
    ASSERT_TRUE(settle([&] { return bold->isHighlighted(); }));
    shot(QStringLiteral("toolbar-bold"));

    clickWidget(pane.toolbar().button(QStringLiteral("editor_toolbar_undo")));
    ASSERT_TRUE(settle([&] { return !text.storage().string().endsWith(" loud"); }));
}

TEST_F(TemplateEditorClockX11Test, PersonalDataTypedInTheEditorIsListedAndReplacedInOneStep) {
    QWidget& host = window();
    auto* layout = new QVBoxLayout(&host);
    m_pane = std::make_unique<NativeTemplatePane>(
        EditorCollaborators{m_clock, m_clock, nullptr}, nullptr,
        PIIDetectionExtension::Options{true, QStringLiteral("US")});
    layout->addWidget(m_pane.get());
    showWindow();
    PIIDetectionPanel* panel = m_pane->personalDataPanel();
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->isVisible()) << "no findings, no strip";
    WickTextView& text = m_pane->textView();
    focusText(text);
    const QString typed = QStringLiteral("Mail jane.doe@example.com or call (415) 555-0123 today.");
    typeText(typed);
    ASSERT_TRUE(settle([&] { return text.storage().string() == typed; }));
    m_clock.advance(PIIDetectionExtension::scanDelay);
    ASSERT_TRUE(settle([&] { return panel->isVisible(); }));
    EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("editor_piiSummary"))->text(),
              QStringLiteral("2 PII items detected"));
    QStringList chips;
    for (auto* chip : panel->findChildren<QLabel*>(QStringLiteral("editor_piiChip")))
        chips.append(chip->text());
    EXPECT_EQ(chips, (QStringList{QStringLiteral("jane.doe@example.com"),
                                  QStringLiteral("(415) 555-0123")}));
    shot(QStringLiteral("personal-data"));

    auto* replace = panel->findChild<QPushButton*>(QStringLiteral("editor_button_replaceAllPII"));
    ASSERT_TRUE(replace);
    clickWidget(replace);
    const QString replaced = QStringLiteral("Mail [email] or call [phoneNumber] today.");
    ASSERT_TRUE(settle([&] { return text.storage().string() == replaced; }))
        << text.storage().string().toStdString();
    m_clock.advance(PIIDetectionExtension::scanDelay);
    ASSERT_TRUE(settle([&] { return !panel->isVisible(); })) << "the rescan finds nothing";
    shot(QStringLiteral("personal-data-replaced"));

    // One undo brings both back.
    focusText(text);
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+z")});
    ASSERT_TRUE(settle([&] { return text.storage().string() == typed; }))
        << text.storage().string().toStdString();
}

TEST_F(TemplateEditorClockX11Test, EscapeClosesTheFindBarBeforeTheEditor) {
    openFirstGreeting();
    if (HasFatalFailure())
        return;
    NativeTemplatePane& pane = m_layer->editor()->pane();
    focusText(pane.textView());
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+f")});
    ASSERT_TRUE(settle([&] { return pane.searchBar().isVisible(); }));
    ASSERT_TRUE(settle([&] { return pane.searchBar().searchField()->hasFocus(); }));
    typeText(QStringLiteral("you"));
    ASSERT_TRUE(settle([&] { return pane.searchModel().matchCount() > 0; }));
    shot(QStringLiteral("find-bar"));

    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(settle([&] { return !pane.searchBar().isVisible(); }));
    EXPECT_TRUE(m_layer->editor() != nullptr) << "the first Escape only closes the find bar";
    ASSERT_TRUE(settle([&] { return pane.textView().hasFocus(); }));
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(settle([&] { return m_layer->editor() == nullptr; }))
        << "the next closes the clean editor";
}

// The formatting menu over a selection stays on the text it formats: never over the find bar
// above the text, never outside the editor's sheet.
TEST_F(TemplateEditorClockX11Test, TheBubbleMenuStaysOverTheText) {
    openFirstGreeting();
    if (HasFatalFailure())
        return;
    TemplateEditorView& editor = *m_layer->editor();
    NativeTemplatePane& pane = editor.pane();
    WickTextView& text = pane.textView();
    focusText(text);
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+f")});
    ASSERT_TRUE(settle([&] { return pane.searchBar().isVisible(); }));
    clickWidget(&text);
    ASSERT_TRUE(settle([&] { return text.hasFocus(); }));
    const auto global = [](QWidget* widget) {
        return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    };
    // The first word of the first line, then the last word of the text.
    for (const char* keys : {"ctrl+Home shift+ctrl+Right", "ctrl+End shift+ctrl+Left"}) {
        xdotool(QStringList{QStringLiteral("key")} + QString::fromLatin1(keys).split(' '));
        QWidget* bubble = nullptr;
        ASSERT_TRUE(settle([&] {
            bubble = pane.findChild<QWidget*>(QStringLiteral("bubbleMenu"));
            if (!bubble) {
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (top->objectName() == QStringLiteral("bubbleMenu") && top->isVisible())
                        bubble = top;
            }
            return bubble && bubble->isVisible();
        })) << keys;
        const QRect menu = bubble->frameGeometry();
        EXPECT_FALSE(menu.intersects(global(&pane.searchBar())))
            << keys << ": the menu lies over the find bar";
        EXPECT_TRUE(global(text.viewport()).contains(menu))
            << keys << ": the menu spills out of the text (" << menu.x() << "," << menu.y() << " "
            << menu.width() << "x" << menu.height() << ")";
        // The whole screen, the menu's own window with it.
        m_window->screen()->grabWindow(0).save(shotsDir() + QStringLiteral("/bubble-menu.png"));
    }
}

} // namespace
