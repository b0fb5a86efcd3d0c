#include "MenusHarness.h"

#include "editor/features/SlashCommandMenuModel.h"

using namespace penwick;
using penwick::test::MenusHarness;

namespace {

QStringList labels(const QList<SlashCommandItem>& items) {
    QStringList result;
    for (const auto& item : items)
        result.append(item.label);
    return result;
}

// What the extension asked of its host, in order: "show:<query>:<count>" or "hide".
struct SlashTest : MenusHarness {
    std::shared_ptr<SlashCommandExtension> slash = context.extension<SlashCommandExtension>();
    QStringList events;
    QList<SlashCommandItem> shownItems;
    QRectF shownRect;

    void SetUp() override {
        MenusHarness::SetUp();
        ASSERT_TRUE(slash);
        slash->onShowMenu = [this](const QList<SlashCommandItem>& items, const QString& query,
                                   const QRectF& rect) {
            events.append(QStringLiteral("show:%1:%2").arg(query).arg(items.size()));
            shownItems = items;
            shownRect = rect;
        };
        slash->onHideMenu = [this] { events.append(QStringLiteral("hide")); };
    }
    QStringList takeEvents() { return std::exchange(events, {}); }
};

TEST_F(SlashTest, ASlashStartsACommandOnlyAsTheFirstNonBlankCharacterOfItsParagraph) {
    struct Case {
        QString before; // the text before the typed slash; the caret is at its end
        bool tracks;
    };
    const QList<Case> cases{
        {"", true},
        {"  \t", true},
        {QString(QChar(0x2003)), true}, // an em space is a space separator
        {"first line\n", true},
        {"first line\n  ", true},
        {"a", false},
        {"word ", false},
        {"https:/", false},
        {"x\n  y", false},
    };
    for (const Case& c : cases) {
        load(c.before, {c.before.size(), 0});
        takeEvents();
        type("/");
        EXPECT_EQ(slash->isTracking(), c.tracks) << c.before.toStdString();
        if (c.tracks) {
            EXPECT_EQ(slash->triggerLocation(), c.before.size());
            EXPECT_EQ(takeEvents(), QStringList{"show::14"}) << "all items, the empty query";
        } else {
            EXPECT_TRUE(takeEvents().isEmpty());
        }
        type(" ");
    }
}

TEST_F(SlashTest, ItemsAreFilteredByLabelAndCategoryOnly) {
    const QStringList headings{"Heading 1", "Heading 2", "Heading 3"};
    EXPECT_EQ(labels(SlashCommandExtension::filteredItems(context, "he")), headings);
    EXPECT_EQ(labels(SlashCommandExtension::filteredItems(context, "HEAD")), headings);
    EXPECT_EQ(labels(SlashCommandExtension::filteredItems(context, "lists")),
              (QStringList{"Bullet List", "Numbered List", "Task List"}));
    EXPECT_TRUE(SlashCommandExtension::filteredItems(context, "divider").isEmpty())
        << "descriptions are not searched";
    EXPECT_TRUE(SlashCommandExtension::filteredItems(context, "slash.h1").isEmpty())
        << "ids are not searched";
    EXPECT_EQ(labels(SlashCommandExtension::filteredItems(context, "ai")),
              (QStringList{"Continue Writing", "Improve Writing", "Summarize"}));

    // The AI extension's items come first, then the eleven built-in ones in table order.
    const auto all = SlashCommandExtension::filteredItems(context, "");
    ASSERT_EQ(all.size(), 14);
    EXPECT_EQ(all[0].id, "ai.continue");
    EXPECT_EQ(all[3].id, "slash.h1");
    EXPECT_EQ(all[13].id, "slash.image");

    EditorContext bare;
    EXPECT_EQ(SlashCommandExtension::filteredItems(bare, "").size(), 11);
}

TEST_F(SlashTest, TheQueryFollowsTypingUntilASpaceALineBreakOrTheSlashGoes) {
    load("");
    type("/");
    type("h");
    type("e");
    EXPECT_EQ(takeEvents(), (QStringList{"show::14", "show:h:4", "show:he:3"}));
    // The caret's rectangle on the headless grid: column 3, first line.
    EXPECT_EQ(shownRect,
              QRectF(3 * HeadlessTextView::CharacterWidth, 0, 0, HeadlessTextView::LineHeight));

    backspace();
    backspace();
    EXPECT_EQ(takeEvents(), QStringList{"show:h:4"})
        << "directly after the slash the menu keeps what it showed";
    EXPECT_TRUE(slash->isTracking());

    backspace();
    EXPECT_EQ(takeEvents(), QStringList{"hide"});
    EXPECT_FALSE(slash->isTracking());

    for (const QString& ender : {QString(" "), QString("\n")}) {
        load("");
        type("/li");
        takeEvents();
        type(ender);
        EXPECT_EQ(takeEvents(), QStringList{"hide"});
        EXPECT_EQ(text(), "/li" + ender) << "the typed text stays";
        type("x");
        EXPECT_TRUE(takeEvents().isEmpty());
    }
}

TEST_F(SlashTest, MovingTheSelectionOutOfTheCommandEndsIt) {
    load("ab\n");
    select(3);
    type("/xy");
    takeEvents();

    select(6);
    select(5);
    EXPECT_TRUE(slash->isTracking()) << "moving within or after the command keeps it";
    EXPECT_TRUE(takeEvents().isEmpty());

    select(4, 2);
    EXPECT_EQ(takeEvents(), QStringList{"hide"}) << "a selection ends it";

    load("ab\n");
    select(3);
    type("/xy");
    takeEvents();
    select(1);
    EXPECT_EQ(takeEvents(), QStringList{"hide"}) << "a caret before the slash ends it";

    // Moving right and typing takes the query from the slash to the new caret.
    load("ab\n");
    select(3);
    type("/x");
    storage().replace(TextRange{5, 0}, QString("yz"));
    select(7);
    takeEvents();
    type("w");
    EXPECT_EQ(takeEvents(), QStringList{"show:xyzw:0"});
}

TEST_F(SlashTest, DeletingBackToASlashAtTheParagraphStartStartsACommand) {
    load("/x");
    select(2);
    takeEvents();
    backspace();
    EXPECT_TRUE(slash->isTracking());
    EXPECT_EQ(slash->triggerLocation(), 0);
    EXPECT_EQ(takeEvents(), QStringList{"show::14"});
}

TEST_F(SlashTest, ChoosingAnItemRemovesTheTriggerTextRunsItAndCanBeUndone) {
    load("Intro\nTitle");
    select(6);
    type("/hea");
    takeEvents();
    const auto heading2 = shownItems.at(1);
    ASSERT_EQ(heading2.id, "slash.h2");

    slash->removeTriggerText(heading2, context);
    EXPECT_EQ(text(), "Intro\nTitle");
    EXPECT_FALSE(slash->isTracking());
    EXPECT_EQ(takeEvents(), QStringList{"hide"}) << "hidden once, before the item ran";
    EXPECT_EQ(storage().attribute(TextKey::Heading, 0), QVariant());
    EXPECT_EQ(storage().attribute(TextKey::Heading, 6), 2);

    view->undo();
    EXPECT_EQ(storage().attribute(TextKey::Heading, 6), QVariant());
    view->undo();
    EXPECT_EQ(text(), "Intro\n/heaTitle") << "the removal is undone like typing";
}

TEST_F(SlashTest, AStaleChoiceChangesNothing) {
    load("");
    type("/h");
    const auto item = shownItems.at(3);
    type(" more");
    ASSERT_FALSE(slash->isTracking());
    bool ran = false;
    auto watched = item;
    watched.action = [&](EditorContext&) { ran = true; };
    slash->removeTriggerText(watched, context);
    EXPECT_EQ(text(), "/h more");
    EXPECT_FALSE(ran);
}

// While the menu shows, Up, Down, Return and Escape go to it; otherwise they take their usual
// way, and a menu without rows lets Return through into the text.
TEST_F(SlashTest, MenuKeysReachTheMenuOnlyWhileACommandIsTyped) {
    SlashCommandMenuModel menu;
    slash->onShowMenu = [&](const QList<SlashCommandItem>& items, const QString& query,
                            const QRectF&) { menu.setContents(items, query); };
    slash->onMenuKey = [&](SlashCommandExtension::MenuKey k) { return menu.handleKey(k); };
    QObject::connect(&menu, &SlashCommandMenuModel::chosen,
                     [&](int index) { slash->removeTriggerText(menu.items().at(index), context); });
    QObject::connect(&menu, &SlashCommandMenuModel::dismissRequested, [&] { slash->dismiss(); });

    load("Title");
    EXPECT_FALSE(key(Qt::Key_Escape)) << "no command is being typed";

    type("/hea");
    EXPECT_TRUE(key(Qt::Key_Down));
    EXPECT_TRUE(key(Qt::Key_Down));
    EXPECT_TRUE(key(Qt::Key_Up));
    EXPECT_EQ(menu.selectedItem()->id, "slash.h2");
    EXPECT_FALSE(key(Qt::Key_Down, Qt::ShiftModifier)) << "modifiers must match exactly";
    EXPECT_TRUE(key(Qt::Key_Return));
    EXPECT_EQ(text(), "Title");
    EXPECT_EQ(storage().attribute(TextKey::Heading, 0), 2);
    EXPECT_FALSE(slash->isTracking());
    view->undo();
    EXPECT_EQ(text(), "/heaTitle") << "choosing from the keyboard is one undo step";

    load("");
    type("/zzz");
    EXPECT_FALSE(key(Qt::Key_Return)) << "no rows: Return goes into the text";
    EXPECT_FALSE(key(Qt::Key_Down));

    load("");
    type("/b");
    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_FALSE(slash->isTracking());
    type("x");
    EXPECT_FALSE(slash->isTracking());
    EXPECT_EQ(text(), "/bx");
}

} // namespace

namespace {

// Every block command chosen from the menu in an empty paragraph, the last of the document or
// one in the middle, shapes the text typed next.
TEST_F(SlashTest, BlockCommandsShapeAnEmptyParagraphEvenTheLastOne) {
    struct Case {
        const char* id;
        std::function<bool(TextStorage&, qsizetype)> applied; // to typed text at an index
        QString marker;                                       // put before the typed text
        QString toolbarKey; // what the toolbar shows at once, where it reads the paragraph
    };
    const auto has = [](const QString& key, const QVariant& value) {
        return [key, value](TextStorage& s, qsizetype at) { return s.attribute(key, at) == value; };
    };
    const QList<Case> cases{
        {"slash.h1", has(TextKey::Heading, 1), "", "isHeading"},
        {"slash.h2", has(TextKey::Heading, 2), "", "isHeading"},
        {"slash.h3", has(TextKey::Heading, 3), "", "isHeading"},
        {"slash.bullet", has(TextKey::ListType, "bullet"), QStringLiteral("\u2022 "), ""},
        {"slash.numbered", has(TextKey::ListType, "ordered"), "1. ", ""},
        {"slash.task", has(TextKey::ListType, "task"), QStringLiteral("\u2610 "), ""},
        {"slash.quote", has(TextKey::BlockQuote, true), "", "isBlockQuote"},
        {"slash.code",
         [](TextStorage& s, qsizetype at) {
             return TextAttr::font(s.attributesAt(at)).value_or(TextFont()).monospace;
         },
         "", ""},
    };
    const struct {
        QString before, after;
    } places[] = {{"", ""}, {"Intro\n", ""}, {"Intro\n", "\nOutro"}};
    for (const auto& place : places) {
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 in \"%2|%3\"")
                             .arg(c.id, place.before, place.after)
                             .toStdString());
            load(place.before + place.after, {place.before.size(), 0});
            type("/");
            ASSERT_TRUE(slash->isTracking());
            const auto item = std::find_if(shownItems.cbegin(), shownItems.cend(),
                                           [&](const auto& i) { return i.id == c.id; });
            ASSERT_NE(item, shownItems.cend());
            slash->removeTriggerText(*item, context);
            if (!c.toolbarKey.isEmpty()) {
                EXPECT_TRUE(context.toolbarState().value(c.toolbarKey));
            }
            type("Title");
            const qsizetype start = place.before.size() + c.marker.size();
            // A block given to the empty last paragraph holds on a line break of its own.
            const QString after = place.after.isEmpty() && c.marker.isEmpty() && c.toolbarKey.size()
                                      ? "\n"
                                      : place.after;
            EXPECT_EQ(text(), place.before + c.marker + "Title" + after);
            EXPECT_TRUE(c.applied(storage(), start));
            EXPECT_TRUE(c.applied(storage(), start + 4));
            if (!place.before.isEmpty()) {
                EXPECT_FALSE(c.applied(storage(), 0)) << "the paragraph before is left alone";
            }
        }
    }
}

} // namespace
