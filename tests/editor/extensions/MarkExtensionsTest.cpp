#include "EditorHarness.h"

#include "editor/extensions/MarkExtensions.h"

using namespace penwick;
using penwick::test::EditorHarness;

namespace {

using MarkTest = EditorHarness;

TextAttributes boldAttributes() {
    TextAttributes attributes = EditorContext::defaultTypingAttributes();
    attributes.insert(TextKey::Font,
                      QVariant::fromValue(EditorContext::defaultFont().withBold(true)));
    return attributes;
}

TEST_F(MarkTest, BoldFlipsEachRunAndAnnounces) {
    AttributedText content("plain ", EditorContext::defaultTypingAttributes());
    content.append("bold", boldAttributes());
    load(content, {0, 10});
    EXPECT_TRUE(run("toggleBold"));
    EXPECT_TRUE(fontAt(0).isBold());
    EXPECT_FALSE(fontAt(7).isBold()) << "a partly bold selection is flipped run by run";
    EXPECT_EQ(lastAnnouncement(), "Bold on");

    select(6, 4);
    run("toggleBold");
    EXPECT_TRUE(fontAt(7).isBold());
    EXPECT_EQ(lastAnnouncement(), "Bold on");
    EXPECT_TRUE(context.toolbarState().value("isBold"));
}

TEST_F(MarkTest, CaretTogglesTheTypingAttributes) {
    load("abc", {3, 0});
    run("toggleItalic");
    EXPECT_TRUE(TextAttr::font(storage().typingAttributes())->italic);
    EXPECT_FALSE(fontAt(2).italic);
    EXPECT_EQ(lastAnnouncement(), "Italic on");
    type("d");
    EXPECT_TRUE(fontAt(3).italic);
    run("toggleItalic");
    EXPECT_EQ(lastAnnouncement(), "Italic off");
}

TEST_F(MarkTest, KeyBindingsRunTheirCommands) {
    load("abc", {0, 3});
    EXPECT_TRUE(context.dispatchKey(Qt::Key_B, Qt::ControlModifier));
    EXPECT_TRUE(fontAt(0).isBold());
    EXPECT_TRUE(context.dispatchKey(Qt::Key_U, Qt::ControlModifier));
    EXPECT_EQ(at(TextKey::UnderlineStyle, 1), 1);
    EXPECT_TRUE(context.dispatchKey(Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(at(TextKey::StrikethroughStyle, 1), 1);
    EXPECT_TRUE(context.dispatchKey(Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(at(TextKey::BackgroundColor, 1).value<QColor>(),
              HighlightExtension::highlightColor());
}

TEST_F(MarkTest, AttributeMarksWriteTheirOffValue) {
    load("abc", {0, 3});
    run("toggleUnderline");
    run("toggleUnderline");
    EXPECT_EQ(at(TextKey::UnderlineStyle, 0), 0) << "the off value is written, not removed";
    run("toggleSuperscript");
    EXPECT_EQ(at(TextKey::Superscript, 0), 1);
    run("toggleSubscript");
    EXPECT_EQ(at(TextKey::Superscript, 0), 0) << "sub and superscript share one attribute";
    run("toggleSubscript");
    EXPECT_EQ(at(TextKey::Superscript, 0), -1);
    EXPECT_TRUE(view->announcements().isEmpty());
}

TEST_F(MarkTest, HighlightAndInlineCodeToggles) {
    AttributedText content("x", EditorContext::defaultTypingAttributes());
    content.addAttribute(TextKey::BackgroundColor, QVariant::fromValue(QColor(Qt::green)), {0, 1});
    load(content, {0, 1});
    run("toggleHighlight");
    EXPECT_EQ(at(TextKey::BackgroundColor, 0).value<QColor>(), HighlightExtension::highlightColor())
        << "another background is replaced";
    run("toggleHighlight");
    EXPECT_FALSE(at(TextKey::BackgroundColor, 0).isValid());

    TextAttributes mono = EditorContext::defaultTypingAttributes();
    TextFont courier{QStringLiteral("Courier"), 10};
    courier.monospace = true;
    mono.insert(TextKey::Font, QVariant::fromValue(courier));
    load(AttributedText("code", mono), {0, 4});
    run("toggleInlineCode");
    EXPECT_EQ(fontAt(0), EditorContext::defaultFont()) << "any monospaced font counts as code";
    run("toggleInlineCode");
    EXPECT_EQ(fontAt(0), InlineCodeExtension::codeFont());
    EXPECT_EQ(at(TextKey::BackgroundColor, 0).value<QColor>(),
              InlineCodeExtension::codeBackground());
}

TEST_F(MarkTest, TextColourAndFontCommands) {
    load("abc", {0, 3});
    auto colour = context.extension<TextColorExtension>();
    colour->applyTextColor(Qt::red, context);
    EXPECT_EQ(at(TextKey::ForegroundColor, 1).value<QColor>(), QColor(Qt::red));
    EXPECT_TRUE(run("resetTextColor"));
    EXPECT_EQ(at(TextKey::ForegroundColor, 1).value<QColor>(), EditorContext::defaultTextColor());
    QColor shown;
    colour->onShowColorPanel = [&](const QColor& current) { shown = current; };
    EXPECT_TRUE(run("setTextColor"));
    EXPECT_EQ(shown, EditorContext::defaultTextColor());
    const AttributedText before = storage().attributedText();
    EXPECT_TRUE(run("setFontSize"));
    EXPECT_TRUE(run("setFontFamily"));
    EXPECT_EQ(storage().attributedText(), before);
}

TEST_F(MarkTest, WrappingRulesReplaceTheMarkers) {
    struct Case {
        QString typed;
        QString result;
        std::function<bool(EditorHarness&)> formatted;
    };
    const QList<Case> cases{
        {"**bold**", "bold", [](EditorHarness& h) { return h.fontAt(0).isBold(); }},
        {"_it_", "it", [](EditorHarness& h) { return h.fontAt(0).italic; }},
        {"~~gone~~", "gone",
         [](EditorHarness& h) { return h.at(TextKey::StrikethroughStyle, 0) == 1; }},
        {"`x`", "x", [](EditorHarness& h) { return h.fontAt(0).monospace; }},
        {"say **it**", "say it", [](EditorHarness& h) { return h.fontAt(4).isBold(); }},
    };
    for (const Case& c : cases) {
        load(AttributedText(), {0, 0});
        storage().setTypingAttributes(EditorContext::defaultTypingAttributes());
        type(c.typed);
        EXPECT_EQ(text(), c.result) << c.typed.toStdString();
        EXPECT_TRUE(c.formatted(*this)) << c.typed.toStdString();
        EXPECT_FALSE(TextAttr::font(storage().typingAttributes())->isBold())
            << "typing attributes stay as they were";
    }
}

TEST_F(MarkTest, TypographyRules) {
    const QList<std::pair<QString, QString>> cases{
        {"a--", "a\u2014"}, {"wait...", "wait\u2026"}, {"1/2", "\u00BD"}, {"x 1/4", "x \u00BC"},
        {"3/4", "\u00BE"},  {"a1/2", "a1/2"},          {"(c)", "\u00A9"}, {"(C)", "(C)"},
        {"(r)", "\u00AE"},  {"a->", "a\u2192"},        {"--", "--"},
    };
    for (const auto& [typed, result] : cases) {
        load(QString(), {0, 0});
        type(typed);
        EXPECT_EQ(text(), result) << typed.toStdString();
    }
}

TEST_F(MarkTest, ThreeBackticksStayForTheCodeBlockRule) {
    load(QString(), {0, 0});
    type("```");
    EXPECT_EQ(text(), "```") << "inline code needs text between the backticks";
    type(" ");
    EXPECT_EQ(text(), "\n");
    EXPECT_TRUE(at(TextKey::CodeBlock, 0).toBool());
}

TEST(MarkWithoutView, CommandsSucceedAndChangeNothing) {
    VirtualScheduler scheduler;
    EditorContext context;
    context.setExtensions(editorExtensionCatalogue({scheduler, scheduler, nullptr}).fullPreset());
    for (const char* name : {"toggleBold", "toggleItalic", "toggleUnderline", "toggleHighlight",
                             "toggleInlineCode", "resetTextColor", "setFontSize"})
        EXPECT_TRUE(context.executeCommand(name)) << name;
    EXPECT_TRUE(context.dispatchKey(Qt::Key_B, Qt::ControlModifier));
}

TEST(MarkCommands, DeclineOnceTheExtensionIsGone) {
    auto bold = std::make_shared<BoldExtension>();
    const auto command = bold->commands().value("toggleBold");
    bold.reset();
    EditorContext context;
    EXPECT_FALSE(command->execute(context));
}

} // namespace

namespace {

QStringList namesOf(const EditorExtensionList& extensions) {
    QStringList names;
    for (const auto& extension : extensions)
        names.append(extension->name());
    return names;
}

TEST(Presets, EveryExtensionOfThisLibraryJoinsItsPresets) {
    const QStringList ours{"bold",           "italic",         "underline",   "strikethrough",
                           "highlight",      "inlineCode",     "link",        "mention",
                           "comment",        "subscript",      "superscript", "textColor",
                           "font",           "typography",     "paragraph",   "heading",
                           "blockQuote",     "codeBlock",      "bulletList",  "orderedList",
                           "horizontalRule", "table",          "image",       "taskList",
                           "indent",         "syntaxHighlight"};
    VirtualScheduler scheduler;
    const ExtensionCatalogue catalogue = editorExtensionCatalogue({scheduler, scheduler, nullptr});
    for (const auto preset :
         {ExtensionCatalogue::Preset::full, ExtensionCatalogue::Preset::standard,
          ExtensionCatalogue::Preset::minimal}) {
        const QStringList made = namesOf(catalogue.preset(preset));
        for (const QString& name : ExtensionCatalogue::presetNames(preset)) {
            if (ours.contains(name)) {
                EXPECT_TRUE(made.contains(name)) << name.toStdString();
            }
        }
    }
    const QStringList minimal = namesOf(catalogue.minimalPreset());
    EXPECT_FALSE(minimal.contains("subscript"));
    EXPECT_FALSE(minimal.contains("indent"));
    EXPECT_TRUE(minimal.contains("syntaxHighlight"));
}

} // namespace
