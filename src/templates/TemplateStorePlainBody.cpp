// The plain body a template stores: the plain form of its rich form.

#include "templates/TemplateStore.h"

#include "editor/core/RichTextCodec.h"
#include "editor/interchange/PlainBody.h"
#include "foundation/UserDefaults.h"
#include "logging/Log.h"
#include "platform/store/ModelContainer.h"
#include "platform/store/ModelContext.h"
#include "platform/store/StoreError.h"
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

bool TemplateStore::recount(Template& item) {
    const qint64 words = LibraryText::wordCount(item.body());
    const qint64 characters = LibraryText::characterCount(item.body());
    const bool changed = words != item.wordCount() || characters != item.charCount();
    if (words != item.wordCount())
        item.setWordCount(words);
    if (characters != item.charCount())
        item.setCharCount(characters);
    return changed;
}

bool TemplateStore::refreshPlainBody(Template& item) {
    const QString body = plainBody(item.content());
    const bool bodyChanged = body != item.body();
    if (bodyChanged)
        item.setBody(body);
    // Counts stored under an earlier counting rule are brought in line with the body too.
    recount(item);
    return bodyChanged;
}

void TemplateStore::recountUnderCurrentRule() {
    if (m_defaults.intValue(QLatin1String(kCountRuleKey)).value_or(0) >= kCountRule)
        return;
    try {
        const auto items = m_context.fetch<Template>();
        qsizetype recounted = 0;
        for (const auto& item : items)
            recounted += recount(*item) ? 1 : 0;
        const ModelConfiguration& configuration = m_context.container().configuration();
        // A library that is not saved keeps the counts in memory and is recounted next time;
        // one kept in memory only (the file could not be opened) says nothing of the file.
        if (!configuration.allowsSave)
            return;
        if (recounted > 0)
            m_context.save();
        if (!configuration.isStoredInMemoryOnly)
            m_defaults.setValue(QLatin1String(kCountRuleKey), kCountRule);
        if (recounted > 0)
            Log::info(Log::Category::app,
                      QStringLiteral("Template counts recounted under the current rule"),
                      {{QStringLiteral("recounted"), QString::number(recounted)},
                       {QStringLiteral("templates"), QString::number(items.size())}});
    } catch (const StoreError& error) {
        // Tried again at the next load; until then a use or a save recounts a template.
        Log::error(Log::Category::app, QStringLiteral("Recounting the templates failed"), error,
                   {{QStringLiteral("error"), error.detail()}});
    }
}

} // namespace penwick
