// The plain body a template stores: the plain form of its rich form.

#include "templates/TemplateStore.h"

#include "editor/core/RichTextCodec.h"
#include "editor/interchange/PlainBody.h"
#include "platform/text/TextAttributes.h"

namespace penwick {

namespace {

// Whether a reader would see anything in `body`: characters other than white space and object
// replacements.
bool showsText(const QString& body) {
    for (const QChar c : body) {
        if (!c.isSpace() && c != AttachmentCharacter)
            return true;
    }
    return false;
}

// The first rich form that shows text: the web editor's HTML (kept current by the web editor,
// cleared by the native editor's first edit), else the RTF body, which both editors rewrite, else
// the original rich body an import or a capture came with. An empty text when the readable forms
// show none; nothing when none can be read.
std::optional<QString> plainOfRichForm(const TemplateContent& content) {
    std::optional<QString> found;
    const auto take = [&](std::optional<QString> plain) {
        if (plain && (!found || found->isEmpty()))
            found = std::move(plain);
        return found && !found->isEmpty();
    };
    if (content.richBodyHTML && !content.richBodyHTML->isEmpty() &&
        take(PlainBody::ofHTML(*content.richBodyHTML)))
        return found;
    static const PlatformRichTextCodec codec;
    for (const auto* rich : {&content.richBody, &content.richBodyOriginal}) {
        if (*rich && take(PlainBody::ofRichBody(codec, **rich, content.annotationsData)))
            break;
    }
    return found;
}

} // namespace

QString TemplateStore::plainBody(const TemplateContent& content) {
    const std::optional<QString> plain = plainOfRichForm(content);
    // A rich form that reads as no text at all while the body says something is one this
    // program cannot read fully: the body it came with is the better text.
    if (!plain || (plain->isEmpty() && showsText(content.body)))
        return content.body;
    return *plain;
}

bool TemplateStore::refreshPlainBody(Template& item) {
    const QString body = plainBody(item.content());
    // Counts stored under an earlier counting rule are brought in line with the body too.
    const qint64 words = LibraryText::wordCount(body);
    const qint64 characters = LibraryText::characterCount(body);
    if (words != item.wordCount())
        item.setWordCount(words);
    if (characters != item.charCount())
        item.setCharCount(characters);
    if (body == item.body())
        return false;
    item.setBody(body);
    return true;
}

} // namespace penwick
