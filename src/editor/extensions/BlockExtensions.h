#pragma once

#include "editor/core/EditorExtension.h"

#include <QColor>

namespace penwick {

// Quoted paragraphs: "penwick.blockQuote", a muted colour, a wider indent and a striped box.
class BlockQuoteExtension final : public NodeExtension {
public:
    QString name() const override { return QStringLiteral("blockQuote"); }
    QString nodeAttributeKey() const override { return TextKey::BlockQuote; }
    EditorCommandMap commands() override;
    QList<InputRule> inputRules() override;
    BlockBackgroundRendererList blockBackgroundRenderers() override;
    ToolbarState toolbarState(EditorContext& context) override;

    static QColor mutedColor();
    static QColor stripeColor();
    static QColor backgroundColor();
    static void applyQuoteStyle(ParagraphStyle& style);

    void toggleBlockQuote(EditorContext& context);
    bool applyQuoteRule(const InputRuleMatch& match, EditorContext& context);
    bool exitBlockQuote(EditorContext& context);
};

// Code blocks ("penwick.codeBlock", the code font, a bordered box) and inline code from the same
// toggle for partial selections.
class CodeBlockExtension final : public NodeExtension {
public:
    QString name() const override { return QStringLiteral("codeBlock"); }
    QString nodeAttributeKey() const override { return TextKey::CodeBlock; }
    EditorCommandMap commands() override;
    QList<InputRule> inputRules() override;
    BlockBackgroundRendererList blockBackgroundRenderers() override;
    ToolbarState toolbarState(EditorContext& context) override;

    static TextFont codeFont();
    static QColor codeBackground();
    static QColor borderColor();
    static void applyCodeStyle(ParagraphStyle& style);

    void toggleCodeBlock(EditorContext& context);
    bool applyCodeRule(const InputRuleMatch& match, EditorContext& context);
    bool exitCodeBlock(EditorContext& context);
};

// Headings of levels 1 to 6 ("penwick.heading" and a bold system font).
class HeadingExtension final : public NodeExtension {
public:
    QString name() const override { return QStringLiteral("heading"); }
    QString nodeAttributeKey() const override { return TextKey::Heading; }
    EditorCommandMap commands() override;
    QList<KeyBinding> keyBindings() override;
    QList<InputRule> inputRules() override;
    ToolbarState toolbarState(EditorContext& context) override;

    static TextFont headingFont(int level);
    static void applyHeading(int level, TextRange range, TextStorage& storage);

    void toggleHeading(std::optional<int> level, EditorContext& context);
    bool applyHeadingRule(int level, const InputRuleMatch& match, EditorContext& context);
    bool exitHeading(EditorContext& context);
    bool prepareHeadingEnter(EditorContext& context);
};

// Horizontal rules: one "horizontalRule" attachment character on a paragraph of its own.
class HorizontalRuleExtension final : public NodeExtension {
public:
    static inline const QString attachmentKind = QStringLiteral("horizontalRule");

    QString name() const override { return QStringLiteral("horizontalRule"); }
    QString nodeAttributeKey() const override { return TextKey::HorizontalRuleNode; }
    EditorCommandMap commands() override;
    QList<InputRule> inputRules() override;

    static AttributedText ruleText();
    static void insertRule(EditorContext& context);
};

// Paragraph alignment and its toolbar flags.
class ParagraphExtension final : public NodeExtension {
public:
    QString name() const override { return QStringLiteral("paragraph"); }
    QString nodeAttributeKey() const override { return TextKey::ParagraphNode; }
    EditorCommandMap commands() override;
    ToolbarState toolbarState(EditorContext& context) override;

    static void setAlignment(ParagraphStyle::Alignment alignment, EditorContext& context);
};

} // namespace penwick
