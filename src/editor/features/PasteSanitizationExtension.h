#pragma once

#include "editor/core/EditorExtension.h"
#include "platform/text/AttributedText.h"

#include <QStringList>

#include <optional>

namespace penwick {

class TextStorage;

// The paste rule after interpretation ("sanitize"): brings pasted content into the editor's own
// look. Every font becomes the editor's default font keeping only bold and italic (text in
// headings and code blocks keeps its own), links whose scheme is not http, https or mailto lose
// their link and keep their text, and every paragraph gets the paragraph style and text colour of
// its block kind (code block, quote, list item of its level, or plain). The paste-source marker
// goes. Structure, underline, strikethrough, backgrounds, attachments and allowed links survive;
// text colours do not. Full and standard presets; main thread.
class PasteSanitizationExtension final : public EditorExtension {
public:
    QString name() const override { return QStringLiteral("pasteSanitization"); }
    int priority() const override;
    QList<PasteRule> pasteRules() override;

    // The link schemes the editor keeps and opens, lower case.
    static const QStringList& allowedSchemes();

    // A sanitised copy, or nothing for empty content.
    static std::optional<AttributedText> sanitize(const AttributedText& content);

    // Removes the links of other schemes from a document just loaded, in one batch, with one
    // warning line when any went.
    static void stripDisallowedLinks(TextStorage& storage);

    // Paragraph kinds, by the attributes of a paragraph's first character.
    static ParagraphStyle codeBlockStyle();
    static ParagraphStyle blockQuoteStyle();
    static ParagraphStyle listItemStyle(int level);
};

} // namespace penwick
