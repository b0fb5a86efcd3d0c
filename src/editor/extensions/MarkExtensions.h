#pragma once

#include "editor/core/EditorContext.h"
#include "editor/core/EditorExtension.h"

#include <QColor>

namespace penwick {

// The shared toggle and active test of the marks that are a font trait or one attribute.
class SimpleMarkExtension : public MarkExtension {
public:
    // Over `range`, or in the typing attributes when it is empty.
    void toggleMark(TextRange range, EditorContext& context);
    // At `index` when the selection is not empty, else in the typing attributes.
    bool isMarkActive(qsizetype index, EditorContext& context) const;
    // The index the toolbar asks about for the current selection.
    static qsizetype toolbarIndex(const EditorContext& context);

protected:
    // The usual toggle command: toggle, then refresh and announce as the mark asks.
    bool runToggle(EditorContext& context, bool refreshToolbar, const QString& announceName);
    ToolbarState flag(const QString& key, EditorContext& context) const;
};

class BoldExtension final : public SimpleMarkExtension {
public:
    QString name() const override { return QStringLiteral("bold"); }
    MarkType markType() const override { return MarkType::bold(); }
    EditorCommandMap commands() override;
    QList<KeyBinding> keyBindings() override;
    QList<InputRule> inputRules() override;
    ToolbarState toolbarState(EditorContext& context) override;
};

class ItalicExtension final : public SimpleMarkExtension {
public:
    QString name() const override { return QStringLiteral("italic"); }
    MarkType markType() const override { return MarkType::italic(); }
    EditorCommandMap commands() override;
    QList<KeyBinding> keyBindings() override;
    QList<InputRule> inputRules() override;
    ToolbarState toolbarState(EditorContext& context) override;
};

class UnderlineExtension final : public SimpleMarkExtension {
public:
    QString name() const override { return QStringLiteral("underline"); }
    MarkType markType() const override { return MarkType::underline(); }
    EditorCommandMap commands() override;
    QList<KeyBinding> keyBindings() override;
    ToolbarState toolbarState(EditorContext& context) override;
};

class StrikethroughExtension final : public SimpleMarkExtension {
public:
    QString name() const override { return QStringLiteral("strikethrough"); }
    MarkType markType() const override { return MarkType::strikethrough(); }
    EditorCommandMap commands() override;
    QList<KeyBinding> keyBindings() override;
    QList<InputRule> inputRules() override;
    ToolbarState toolbarState(EditorContext& context) override;
};

class SubscriptExtension final : public SimpleMarkExtension {
public:
    QString name() const override { return QStringLiteral("subscript"); }
    MarkType markType() const override { return MarkType::subscript(); }
    EditorCommandMap commands() override;
};

class SuperscriptExtension final : public SimpleMarkExtension {
public:
    QString name() const override { return QStringLiteral("superscript"); }
    MarkType markType() const override { return MarkType::superscript(); }
    EditorCommandMap commands() override;
};

class HighlightExtension final : public MarkExtension {
public:
    QString name() const override { return QStringLiteral("highlight"); }
    MarkType markType() const override { return MarkType::custom(); }
    EditorCommandMap commands() override;
    QList<KeyBinding> keyBindings() override;

    static QColor highlightColor();
    void toggleHighlight(TextRange range, EditorContext& context);
};

class InlineCodeExtension final : public MarkExtension {
public:
    QString name() const override { return QStringLiteral("inlineCode"); }
    MarkType markType() const override { return MarkType::custom(); }
    EditorCommandMap commands() override;
    QList<InputRule> inputRules() override;

    static TextFont codeFont();
    static QColor codeBackground();
    void toggleInlineCode(TextRange range, EditorContext& context);
};

class TextColorExtension final : public MarkExtension {
public:
    QString name() const override { return QStringLiteral("textColor"); }
    MarkType markType() const override { return MarkType::custom(); }
    EditorCommandMap commands() override;

    QColor currentColor() const { return m_currentColor; }
    void applyTextColor(const QColor& color, EditorContext& context);
    // The host shows its colour chooser starting at `currentColor`; without one set,
    // "setTextColor" changes nothing.
    std::function<void(const QColor& current)> onShowColorPanel;

private:
    QColor m_currentColor = EditorContext::defaultTextColor();
};

class FontExtension final : public MarkExtension {
public:
    QString name() const override { return QStringLiteral("font"); }
    MarkType markType() const override { return MarkType::custom(); }
    EditorCommandMap commands() override;
};

class TypographyExtension final : public MarkExtension {
public:
    QString name() const override { return QStringLiteral("typography"); }
    MarkType markType() const override { return MarkType::custom(); }
    int priority() const override;
    QList<InputRule> inputRules() override;
};

} // namespace penwick
