#pragma once

#include "editor/core/EditorContext.h"
#include "editor/core/EditorExtension.h"

#include <QColor>

#include <functional>
#include <memory>

namespace penwick::ext {

// The selection of the context's view; the empty range at 0 without one.
TextRange selection(const EditorContext& context);
// The whole paragraphs the selection touches (the empty range without storage).
TextRange selectedParagraphs(const EditorContext& context);
// The paragraphs the selection touches, made ready for a block change: an empty last paragraph
// (a bare caret at the end of the text, after a line break or in an empty text) holds no
// character that could carry the block, so it first gets a line break in the typing attributes,
// the caret staying before it. Such a new paragraph shows no block yet, whatever the typing
// attributes held: the change applies its block rather than toggling it off. Call it inside the
// change's undo step. Empty without storage.
struct BlockTarget {
    TextRange paragraphs;
    bool isNew = false;
};
BlockTarget paragraphsForBlockChange(EditorContext& context);
// After a block change, a bare caret types in the block it stands in: in the attributes of the
// character before it, or of the paragraph's first character (its line break when it holds
// nothing else) when it stands at a paragraph's start. A selection is left as it is.
void typeInBlockAtCaret(EditorContext& context);
TextAttributes typingAttributes(const EditorContext& context);
// Through the view, so the live caret takes them even where the storage held them already.
void setTypingAttributes(EditorContext& context, const TextAttributes& attributes);
void setCaret(EditorContext& context, qsizetype location);

// True when `key` has any value at `index` of the context's text.
bool hasAttribute(const EditorContext& context, const QString& key, qsizetype index);
// The integer value of `key` at `index` when it holds one.
std::optional<int> intAttribute(const EditorContext& context, const QString& key, qsizetype index);

// Rewrites the paragraph style of every paragraph-style run in `range`, starting from the
// default style where a run has none.
void changeParagraphStyles(TextStorage& storage, TextRange range,
                           const std::function<void(ParagraphStyle&)>& change);
ParagraphStyle paragraphStyleOf(const TextAttributes& attributes);

// The text of `range` in `text` with line breaks, then white space, trimmed at both ends.
QString trimmedParagraph(const QString& text, TextRange range);

// Inputs rules without a compilable pattern are left out of the list.
void appendRule(QList<InputRule>& rules, const QString& pattern,
                std::function<bool(const InputRuleMatch&, EditorContext&)> handler);

// A key binding that runs the named command and answers its result.
KeyBinding commandBinding(const QString& key, KeyModifiers modifiers, const QString& command);

// A command bound weakly to `owner` that always reports success while the owner lives.
template <class T>
std::shared_ptr<EditorCommand> action(const std::shared_ptr<T>& owner,
                                      std::function<void(T&, EditorContext&)> work) {
    return ClosureCommand::bound<T>(owner, [work = std::move(work)](T& self, EditorContext& c) {
        work(self, c);
        return true;
    });
}

// A command bound weakly to `owner` that reports what `work` answers.
template <class T>
std::shared_ptr<EditorCommand> query(const std::shared_ptr<T>& owner,
                                     std::function<bool(T&, EditorContext&)> work) {
    return ClosureCommand::bound<T>(owner, std::move(work));
}

// An input rule handler holding `owner` weakly; false once it is gone.
template <class T>
std::function<bool(const InputRuleMatch&, EditorContext&)>
weakRule(const std::shared_ptr<T>& owner,
         std::function<bool(T&, const InputRuleMatch&, EditorContext&)> handler) {
    std::weak_ptr<T> weak = owner;
    return [weak, handler = std::move(handler)](const InputRuleMatch& m, EditorContext& c) {
        const auto self = weak.lock();
        return self && handler(*self, m, c);
    };
}

// A list holding the one input rule `pattern` handled by `apply` of a weakly held `owner`
// (empty when the pattern does not compile).
template <class T>
QList<InputRule> singleRule(const std::shared_ptr<T>& owner, const QString& pattern,
                            bool (T::*apply)(const InputRuleMatch&, EditorContext&)) {
    QList<InputRule> rules;
    appendRule(
        rules, pattern,
        weakRule<T>(owner, [apply](T& self, const InputRuleMatch& match, EditorContext& context) {
            return (self.*apply)(match, context);
        }));
    return rules;
}

// The toggle and Return ("exit") commands every block type offers.
template <class T>
EditorCommandMap toggleAndExit(const std::shared_ptr<T>& owner, const QString& toggleName,
                               void (T::*toggle)(EditorContext&), const QString& exitName,
                               bool (T::*exit)(EditorContext&)) {
    return {
        {toggleName, action<T>(owner, [toggle](T& self, EditorContext& c) { (self.*toggle)(c); })},
        {exitName, query<T>(owner, [exit](T& self, EditorContext& c) { return (self.*exit)(c); })}};
}

// The typing attributes' paragraph style (a new one when they hold none), changed.
void changeTypingParagraphStyle(EditorContext& context,
                                const std::function<void(ParagraphStyle&)>& change);

// Code as inline code and code blocks set it: the 12 pt monospaced font on F5F5F7.
TextFont codeFont();
QColor codeBackground();

// Removes an empty paragraph's worth of text at the caret and leaves one default line break,
// the Return handling of block types ("exit" commands). `range` is what goes.
void replaceWithDefaultParagraph(EditorContext& context, TextRange range);

// A line break carrying the default typing attributes, then `middle`, then another.
AttributedText framedByLineBreaks(const AttributedText& middle);

// The colour of quoted text, shared by quotes and list items inside quotes.
QColor quoteTextColor();

} // namespace penwick::ext
