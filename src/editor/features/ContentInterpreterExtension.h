#pragma once

#include "editor/core/EditorExtension.h"
#include "platform/text/AttributedText.h"

#include <optional>

namespace penwick {

// The first paste rule ("interpretContent"): decides how pasted content is to be understood and
// hands it to the converter for that. The text view marks pasted content with the flavour it was
// read from ("penwick.pasteSource"); by it the content goes
//
//   "slack"                             on unchanged (the delta reader wrote editor structure)
//   "html", "rtf", "rtfd", "attributed" to the rich text interpreter
//   "plain"                             to the Markdown interpreter
//   anything else, or no flavour        by its fonts: more than one size (rounded to whole
//                                       points) is rich text, else Markdown
//
// Content whose first character carries "penwick.preAnnotated" is already structured: the
// marker is removed and nothing is interpreted. Content the interpreters leave alone goes on as
// it was. The flavour marker itself is left for the sanitising rule to remove. Full and standard
// presets; no state; main thread, inside the paste.
class ContentInterpreterExtension final : public EditorExtension {
public:
    QString name() const override { return QStringLiteral("contentInterpreter"); }
    int priority() const override;
    QList<PasteRule> pasteRules() override;

    // The interpreted content, or nothing to leave it as it is (also for empty content).
    static std::optional<AttributedText> interpretContent(const AttributedText& content);

    // The three routes, each the interpreter's result or nothing.
    static std::optional<AttributedText> interpretRichText(const AttributedText& content);
    static std::optional<AttributedText> interpretMarkdown(const AttributedText& content);
    static std::optional<AttributedText> interpretByHeuristic(const AttributedText& content);
};

} // namespace penwick
