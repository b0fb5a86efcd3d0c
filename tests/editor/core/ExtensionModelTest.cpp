#include "TestExtensions.h"
#include "editor/core/EditorContext.h"
#include "editor/core/ExtensionCatalogue.h"
#include "editor/core/HeadlessTextView.h"
#include "editor/core/MarkType.h"
#include "platform/log/SystemLog.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace penwick;
using penwick::test::namesOf;
using penwick::test::probe;

namespace {

struct OrderCase {
    const char* label;
    QList<QPair<QString, int>> given;
    QStringList installed;
};

class InstallOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(InstallOrder, SortsStablyByPriority) {
    EditorExtensionList given;
    for (const auto& [name, priority] : GetParam().given)
        given.append(probe(name, priority));
    EditorContext context;
    context.setExtensions(given);
    EXPECT_EQ(namesOf(context.extensions()), GetParam().installed) << GetParam().label;
}

INSTANTIATE_TEST_SUITE_P(Cases, InstallOrder,
                         testing::Values(OrderCase{"lower first, ties keep order",
                                                   {{"A", 100}, {"B", 40}, {"C", 100}},
                                                   {"B", "A", "C"}},
                                         OrderCase{
                                             "already sorted", {{"A", 1}, {"B", 2}}, {"A", "B"}},
                                         OrderCase{"negative and large",
                                                   {{"A", 300}, {"B", -5}, {"C", 300}, {"D", 0}},
                                                   {"B", "D", "A", "C"}},
                                         OrderCase{"empty", {}, {}}));

TEST(ExtensionInstall, GathersContributionsOnceAndCreatesAfterOwnContributions) {
    QStringList journal;
    EditorContext context;
    auto early = probe("early", 40, &journal);
    auto late = probe("late", 100, &journal);
    early->command("shared", [](EditorContext&) { return false; });
    late->command("shared", [](EditorContext&) { return true; });
    early->binding("x", {}, [](EditorContext&) { return false; });
    late->binding("y", {}, [](EditorContext&) { return false; });
    context.setExtensions({late, early});

    EXPECT_EQ(journal, QStringList({"early.create", "late.create"}));
    EXPECT_EQ(early->commandRequests, 1);
    EXPECT_EQ(context.commandRegistry().size(), 1);
    EXPECT_TRUE(context.executeCommand("shared")) << "the later extension's command wins";
    ASSERT_EQ(context.allKeyBindings().size(), 2);
    EXPECT_EQ(context.allKeyBindings()[0].key, "x");

    context.updateToolbarState();
    context.updateToolbarState();
    EXPECT_EQ(early->commandRequests, 1) << "contributions are not asked per use";
}

TEST(ExtensionInstall, EmptyListLeavesNothingToRun) {
    EditorContext context;
    auto a = probe("a");
    a->command("toggleBold", [](EditorContext&) { return true; });
    context.setExtensions({a});
    context.setExtensions({});
    EXPECT_TRUE(context.extensions().isEmpty());
    EXPECT_TRUE(context.allKeyBindings().isEmpty());
    EXPECT_TRUE(context.allInputRules().isEmpty());
    EXPECT_TRUE(context.allPasteRules().isEmpty());
    EXPECT_FALSE(context.executeCommand("toggleBold"));
    EXPECT_FALSE(context.executeCommand("anything"));
}

TEST(ExtensionInstall, TeardownDestroysInOrderAndKeepsToolbarState) {
    QStringList journal;
    EditorContext context;
    auto a = probe("a", 10, &journal);
    a->toolbar("isBold", true);
    context.setExtensions({probe("b", 20, &journal), a});
    context.updateToolbarState();
    journal.clear();
    context.teardown();
    EXPECT_EQ(journal, QStringList({"a.destroy", "b.destroy"}));
    EXPECT_TRUE(context.extensions().isEmpty());
    EXPECT_TRUE(context.commandRegistry().isEmpty());
    EXPECT_EQ(context.toolbarState().value("isBold"), true);
}

TEST(ExtensionInstall, HookOnlyExtensionIsCalledForEveryHookAndContributesNothing) {
    QStringList journal;
    EditorContext context;
    context.setExtensions({probe("dragHandle", 230, &journal)});
    context.notifyUpdate();
    context.notifySelectionUpdate();
    context.notifyFocus();
    context.notifyBlur();
    context.updateToolbarState();
    context.teardown();
    EXPECT_EQ(journal,
              QStringList({"dragHandle.create", "dragHandle.update", "dragHandle.selection",
                           "dragHandle.focus", "dragHandle.blur", "dragHandle.destroy"}));
    EXPECT_TRUE(context.toolbarState().isEmpty());
}

TEST(Commands, CanExecuteGuardsAndMissingCommandsFail) {
    EditorContext context;
    int runs = 0;
    auto a = probe("a");
    a->command("always", [&](EditorContext&) { return ++runs, true; });
    a->command(
        "blocked", [&](EditorContext&) { return ++runs, true; },
        [](EditorContext&) { return false; });
    a->command("fails", [&](EditorContext&) { return ++runs, false; });
    context.setExtensions({a});
    EXPECT_TRUE(context.executeCommand("always"));
    EXPECT_FALSE(context.executeCommand("blocked"));
    EXPECT_FALSE(context.executeCommand("fails"));
    EXPECT_FALSE(context.executeCommand("missing"));
    EXPECT_EQ(runs, 2);
}

TEST(Commands, BoundCommandDeclinesOnceItsOwnerIsGone) {
    auto owner = probe("owner");
    int runs = 0;
    const auto command = ClosureCommand::bound<test::ProbeExtension>(
        owner, [&](test::ProbeExtension&, EditorContext&) { return ++runs, true; },
        [](test::ProbeExtension&, EditorContext&) { return true; });
    EditorContext context;
    EXPECT_TRUE(command->canExecute(context));
    EXPECT_TRUE(command->execute(context));
    owner.reset();
    EXPECT_FALSE(command->canExecute(context));
    EXPECT_FALSE(command->execute(context));
    EXPECT_EQ(runs, 1);
}

TEST(Toolbar, LaterExtensionWinsAndEqualStateNotifiesNobody) {
    EditorContext context;
    auto first = probe("first", 10);
    first->toolbar("isBold", true).toolbar("isItalic", true);
    auto second = probe("second", 20);
    second->toolbar("isBold", false);
    context.setExtensions({second, first});
    int notified = 0;
    QObject::connect(&context, &EditorContext::toolbarStateChanged, [&] { ++notified; });
    context.updateToolbarState();
    context.updateToolbarState();
    EXPECT_EQ(context.toolbarState(), (ToolbarState{{"isBold", false}, {"isItalic", true}}));
    EXPECT_EQ(notified, 1);
}

TEST(Registries, ClassLookupIsExactAndNameLookupFindsFirst) {
    struct Special final : test::ProbeExtension {
        Special() : ProbeExtension("special") {}
    };
    EditorContext context;
    auto special = std::make_shared<Special>();
    context.setExtensions({probe("plain"), special, probe("special")});
    EXPECT_EQ(context.extension<Special>(), special);
    EXPECT_EQ(context.extension<test::ProbeExtension>()->name(), "plain");
    EXPECT_EQ(context.extensionNamed("special"), special);
    EXPECT_EQ(context.clipboardExtension(), nullptr);
    EXPECT_EQ(context.imageExtension(), nullptr);
}

// ---- input rules

struct RuleFixture : testing::Test {
    HeadlessTextView view;
    EditorContext context;
    QStringList fired;

    void SetUp() override {
        SystemLog::shared().setEchoEnabled(false);
        context.setTextView(&view);
    }
    void setText(const AttributedText& text) { view.storage().setAttributedText(text); }
    std::shared_ptr<test::ProbeExtension> ruleExtension(const QString& name, const QString& pattern,
                                                        bool result) {
        auto extension = probe(name);
        extension->inputRule(pattern, [this, name, result](const InputRuleMatch&, EditorContext&) {
            fired << name;
            return result;
        });
        return extension;
    }
};

TEST_F(RuleFixture, DecliningRuleLetsTheNextTryTheSameParagraph) {
    setText(AttributedText("first\nabc --\nlast"));
    context.setExtensions({ruleExtension("declines", "--$", false),
                           ruleExtension("fires", "--\\n?$", true),
                           ruleExtension("after", "--", true)});
    context.processInputRules({10, 2});
    EXPECT_EQ(fired, QStringList({"declines", "fires"}));
    EXPECT_FALSE(context.isProcessingInputRule());
}

TEST_F(RuleFixture, MatchCarriesParagraphOffsetAndText) {
    setText(AttributedText("one\ntwo -> x\n"));
    InputRuleMatch seen;
    auto extension = probe("arrow");
    extension->inputRule("->", [&](const InputRuleMatch& match, EditorContext&) {
        seen = match;
        return true;
    });
    context.setExtensions({extension});
    context.processInputRules({8, 1});
    EXPECT_EQ(seen.paragraphOffset, 4);
    EXPECT_EQ(seen.paragraphText, "two -> x\n");
    EXPECT_EQ(seen.range(), (TextRange{8, 2}));
}

TEST_F(RuleFixture, NoRuleFiresInsideCodeBlockButDoesAfterIt) {
    AttributedText text("code --");
    text.addAttribute(TextKey::CodeBlock, true, {0, 7});
    text.append("\nprose --");
    setText(text);
    context.setExtensions({ruleExtension("dash", "--", true)});
    context.processInputRules({5, 2});
    EXPECT_TRUE(fired.isEmpty());
    context.processInputRules({14, 2});
    EXPECT_EQ(fired, QStringList({"dash"}));
}

TEST_F(RuleFixture, EditedRangeAtTextEndRunsNothing) {
    setText(AttributedText("abc --"));
    context.setExtensions({ruleExtension("dash", "--", true)});
    context.processInputRules({6, 0});
    EXPECT_TRUE(fired.isEmpty());
    EXPECT_FALSE(context.isProcessingInputRule());
}

TEST_F(RuleFixture, RuleEditsDoNotRestartTheRules) {
    setText(AttributedText("a->"));
    int runs = 0;
    auto extension = probe("arrow");
    extension->inputRule("->", [&](const InputRuleMatch& match, EditorContext& ctx) {
        ++runs;
        EXPECT_TRUE(ctx.isProcessingInputRule());
        ctx.processInputRules({0, 1}); // what an edit's own notification would start
        UndoStep edit(ctx);
        edit.storage()->replace(match.range(), QStringLiteral("→"));
        return true;
    });
    context.setExtensions({extension});
    context.processInputRules({1, 2});
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(view.storage().string(), "a→");
}

TEST_F(RuleFixture, InvalidPatternDoesNotCompile) {
    EXPECT_FALSE(InputRule::compile("(unclosed").has_value());
    const auto unicode = InputRule::compile("^\\w+$");
    ASSERT_TRUE(unicode.has_value());
    EXPECT_TRUE(unicode->match(QStringLiteral("größe")).hasMatch());
}

// ---- paste rules

TEST(PasteRules, ChainInOrderAndSkipPassesContentOn) {
    SystemLog::shared().setEchoEnabled(false);
    SystemLog::shared().setMinimumType(LogType::debug);
    EditorContext context;
    auto a = probe("a", 42);
    a->pasteRule("upper", [](const AttributedText& in, EditorContext&) {
        return std::optional(AttributedText(in.string().toUpper()));
    });
    auto b = probe("b", 45);
    b->pasteRule("skip", [](const AttributedText&, EditorContext&) {
        return std::optional<AttributedText>();
    });
    b->pasteRule("suffix", [](const AttributedText& in, EditorContext&) {
        return std::optional(AttributedText(in.string() + "!"));
    });
    context.setExtensions({b, a});
    const int applied = test::countLogLines("pasteRule applied");
    const int skipped = test::countLogLines("pasteRule skipped", "rule=skip");
    EXPECT_EQ(context.processPasteRules(AttributedText("hi")).string(), "HI!");
    EXPECT_EQ(test::countLogLines("pasteRule applied"), applied + 2);
    EXPECT_EQ(test::countLogLines("pasteRule skipped", "rule=skip"), skipped + 1);
}

TEST(PasteRules, NoRulesReturnInputAndLogTotal) {
    SystemLog::shared().setEchoEnabled(false);
    SystemLog::shared().setMinimumType(LogType::debug);
    EditorContext context;
    const int before = test::countLogLines("processPasteRules total", "rulesCount=0");
    AttributedText content("x", {{TextKey::Heading, 1}});
    EXPECT_EQ(context.processPasteRules(content), content);
    EXPECT_EQ(test::countLogLines("processPasteRules total", "rulesCount=0"), before + 1);
}

// ---- presets

struct PresetCase {
    ExtensionCatalogue::Preset preset;
    int size;
    const char* first;
    const char* last;
};

class Presets : public testing::TestWithParam<PresetCase> {};

TEST_P(Presets, HaveTheirMembersInPresetOrder) {
    const QStringList& names = ExtensionCatalogue::presetNames(GetParam().preset);
    EXPECT_EQ(names.size(), GetParam().size);
    EXPECT_EQ(names.first(), GetParam().first);
    EXPECT_EQ(names.last(), GetParam().last);
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Presets,
    testing::Values(PresetCase{ExtensionCatalogue::Preset::full, 37, "characterLimit", "ai"},
                    PresetCase{ExtensionCatalogue::Preset::standard, 23, "bold", "gapCursor"},
                    PresetCase{ExtensionCatalogue::Preset::minimal, 18, "bold", "clipboard"}));

TEST(Presets, SubsetsOfFullInFullOrder) {
    const QStringList& full = ExtensionCatalogue::presetNames(ExtensionCatalogue::Preset::full);
    for (auto preset :
         {ExtensionCatalogue::Preset::standard, ExtensionCatalogue::Preset::minimal}) {
        qsizetype last = -1;
        for (const QString& name : ExtensionCatalogue::presetNames(preset)) {
            const qsizetype at = full.indexOf(name);
            EXPECT_GT(at, last) << name.toStdString();
            last = at;
        }
    }
    const QStringList& minimal =
        ExtensionCatalogue::presetNames(ExtensionCatalogue::Preset::minimal);
    EXPECT_FALSE(minimal.contains("indent"));
    EXPECT_FALSE(minimal.contains("placeholder"));
    EXPECT_TRUE(ExtensionCatalogue::presetNames(ExtensionCatalogue::Preset::standard)
                    .contains("contentInterpreter"));
}

// With every member registered at its real priority, installing the full preset gives the
// documented installed order.
TEST(Presets, FullPresetInstallsInPriorityOrder) {
    const QHash<QString, int> priorities{{"clipboard", 40},
                                         {"contentInterpreter", 42},
                                         {"pasteSanitization", 45},
                                         {"characterLimit", 50},
                                         {"mention", 90},
                                         {"comment", 110},
                                         {"typography", 150},
                                         {"syntaxHighlight", 160},
                                         {"bubbleMenu", 210},
                                         {"floatingMenu", 220},
                                         {"dragHandle", 230},
                                         {"searchReplace", 240},
                                         {"placeholder", 250},
                                         {"gapCursor", 260},
                                         {"ai", 300}};
    ExtensionCatalogue catalogue;
    for (const QString& name : ExtensionCatalogue::presetNames(ExtensionCatalogue::Preset::full))
        catalogue.registerFactory(
            name, [name, &priorities] { return probe(name, priorities.value(name, 100)); });
    const auto first = catalogue.fullPreset();
    const auto second = catalogue.fullPreset();
    ASSERT_EQ(first.size(), 37);
    EXPECT_NE(first.first(), second.first()) << "every call makes new instances";

    EditorContext context;
    context.setExtensions(first);
    const QStringList installed = namesOf(context.extensions());
    EXPECT_EQ(installed.mid(0, 6),
              QStringList({"clipboard", "contentInterpreter", "pasteSanitization", "characterLimit",
                           "mention", "bold"}));
    EXPECT_EQ(installed.indexOf("indent"), 26);
    EXPECT_EQ(installed.mid(27),
              QStringList({"comment", "typography", "syntaxHighlight", "bubbleMenu", "floatingMenu",
                           "dragHandle", "searchReplace", "placeholder", "gapCursor", "ai"}));
}

TEST(Presets, UnregisteredMembersAreLeftOut) {
    ExtensionCatalogue catalogue;
    catalogue.registerFactory("bold", [] { return probe("bold"); });
    catalogue.registerFactory("clipboard", [] { return probe("clipboard", 40); });
    EXPECT_EQ(namesOf(catalogue.minimalPreset()), QStringList({"bold", "clipboard"}));
    EXPECT_EQ(catalogue.make("nothing"), nullptr);
}

// ---- font traits

TEST(FontTraitToggle, EachRunDecidesForItself) {
    const TextFont plain{"Sans", 13};
    const TextFont bold = plain.withBold(true);
    AttributedText text("plain");
    text.setAttributes({{TextKey::Font, QVariant::fromValue(plain)}}, {0, 5});
    text.append("bold", {{TextKey::Font, QVariant::fromValue(bold)}});
    text.append("none");
    MemoryTextStorage storage(text);
    toggleFontTrait(storage, {0, 13}, FontTrait::Bold);
    EXPECT_TRUE(TextAttr::font(storage.attributesAt(0))->isBold());
    EXPECT_FALSE(TextAttr::font(storage.attributesAt(6))->isBold());
    EXPECT_EQ(TextAttr::font(storage.attributesAt(10)), EditorContext::defaultFont().withBold(true))
        << "a run without a font is the default font";

    toggleFontTrait(storage, {0, 2}, FontTrait::Bold | FontTrait::Italic);
    const auto both = TextAttr::font(storage.attributesAt(0));
    EXPECT_TRUE(both->isBold() && both->italic) << "a missing bit adds the whole trait";
    EXPECT_EQ(both->pointSize, 13);
}

TEST(MarkTypes, StandardMarksUseTheirAttributes) {
    EXPECT_EQ(MarkType::bold().traits, FontTraits(FontTrait::Bold));
    EXPECT_EQ(int(FontTrait::Bold), 2);
    EXPECT_EQ(int(FontTrait::Italic), 1);
    EXPECT_EQ(MarkType::subscript().attributeKey, TextKey::Superscript);
    EXPECT_EQ(MarkType::subscript().onValue, -1);
    EXPECT_EQ(MarkType::underline().offValue, 0);
}

} // namespace
