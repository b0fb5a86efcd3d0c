#include "editor/features/ClipboardExtension.h"
#include "foundation/Graphemes.h"

#include "editor/core/EditorContext.h"
#include "editor/core/ExtensionCatalogue.h"
#include "editor/core/RichTextCodec.h"
#include "editor/interchange/HTMLSerializer.h"
#include "editor/interchange/MarkdownSerializer.h"
#include "logging/Log.h"
#include "platform/text/PlainText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringEncoder>
#include <QTextBoundaryFinder>

namespace penwick {

namespace {

// The selection of the context's view over its storage, or nothing when there is no view, no
// storage or nothing selected.
struct Selected {
    TextStorage* storage = nullptr;
    TextRange range;
};

std::optional<Selected> selectionOf(const EditorContext& context) {
    auto* view = context.textView();
    TextStorage* storage = view ? view->textStorage() : nullptr;
    if (!storage)
        return std::nullopt;
    const TextRange range = storage->selectedRange().clampedTo(storage->length());
    if (range.length < 1)
        return std::nullopt;
    return Selected{storage, range};
}

// The HTML flavour, led by a declaration of its charset so that programs which assume another
// read it right; nothing when the serializer writes nothing or the text holds lone surrogates.
std::optional<QByteArray> htmlBytes(const AttributedText& copied,
                                    const DocumentAnnotations& annotations) {
    const QString fragment = HTMLSerializer::serialize(copied, annotations);
    if (fragment.isEmpty())
        return std::nullopt;
    QStringEncoder toUtf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    QByteArray bytes = toUtf8.encode(QStringLiteral("<meta charset=\"utf-8\">") + fragment);
    if (toUtf8.hasError())
        return std::nullopt;
    return bytes;
}

void putOnClipboard(QMimeData* data) {
    if (auto* clipboard = QGuiApplication::clipboard())
        clipboard->setMimeData(data);
    else
        delete data;
}

} // namespace

int ClipboardExtension::priority() const {
    return ExtensionPriority::clipboard;
}

QList<KeyBinding> ClipboardExtension::keyBindings() {
    std::weak_ptr<ClipboardExtension> weak = weakSelf<ClipboardExtension>();
    return {{QStringLiteral("c"), KeyModifier::Command | KeyModifier::Shift,
             [weak](EditorContext& context) {
                 const auto self = weak.lock();
                 return self && self->copyAsMarkdown(context);
             }}};
}

QMimeData* ClipboardExtension::mimeData(const AttributedText& copied, const RichTextCodec* codec) {
    auto* data = new QMimeData;
    const DocumentAnnotations annotations = DocumentAnnotations::extract(copied);
    if (const auto encoded = annotations.encoded(); encoded && !encoded->isEmpty())
        data->setData(ClipboardFormat::Own, *encoded);
    if (codec) {
        if (const auto rtf = codec->writeRtf(copied))
            data->setData(ClipboardFormat::Rtf, *rtf);
        // Plain RTF drops tables, rules and image bytes; the container keeps them for our paste.
        if (copied.string().contains(AttachmentCharacter)) {
            if (const auto package = codec->writeRtfd(copied))
                data->setData(ClipboardFormat::Package, *package);
        }
    }
    if (const auto html = htmlBytes(copied, annotations))
        data->setData(ClipboardFormat::Html, *html);
    data->setText(PlainText::of(copied));
    return data;
}

bool ClipboardExtension::copy(EditorContext& context) {
    const auto selected = selectionOf(context);
    if (!selected)
        return false;
    const AttributedText copied = selected->storage->attributedSubstring(selected->range);
    QMimeData* data = mimeData(copied, context.richTextCodec());
    const bool hasAnnotations = !DocumentAnnotations::extract(copied).isEmpty();
    putOnClipboard(data);
    Log::debug(Log::Category::editor, QStringLiteral("Multi-format copy"),
               {{QStringLiteral("length"), QString::number(selected->range.length)},
                {QStringLiteral("hasAnnotations"), booleanText(hasAnnotations)},
                {QStringLiteral("formats"), QStringLiteral("custom,rtf,html,string")}});
    return true;
}

bool ClipboardExtension::cut(EditorContext& context) {
    const auto selected = selectionOf(context);
    if (!selected || !copy(context))
        return false;
    const TextRange range = selected->range;
    if (!context.isEditable() || !context.allowsChange(range, 0))
        return true;
    UndoStep edit(context);
    if (TextStorage* storage = edit.storage()) {
        storage->replace(range, QString());
        storage->setSelectedRange({range.location, 0});
    }
    return true;
}

bool ClipboardExtension::copyAsMarkdown(EditorContext& context) {
    const auto selected = selectionOf(context);
    if (!selected)
        return false;
    const AttributedText copied = selected->storage->attributedSubstring(selected->range);
    const QString markdown =
        MarkdownSerializer::serialize(copied, DocumentAnnotations::extract(copied));
    auto* data = new QMimeData;
    data->setText(markdown);
    putOnClipboard(data);
    Log::info(Log::Category::editor, QStringLiteral("Copy as Markdown"),
              {{QStringLiteral("length"), QString::number(selected->range.length)},
               {QStringLiteral("markdownLength"), QString::number(graphemeCount(markdown))}});
    context.announce(QStringLiteral("Copied as Markdown"));
    return true;
}

std::optional<DocumentAnnotations> ClipboardExtension::readAnnotations(const QMimeData& data) {
    if (!data.hasFormat(ClipboardFormat::Own))
        return std::nullopt;
    DocumentAnnotations annotations = DocumentAnnotations::decode(data.data(ClipboardFormat::Own));
    if (annotations.isEmpty())
        return std::nullopt;
    return annotations;
}

} // namespace penwick
