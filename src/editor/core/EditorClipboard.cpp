#include "editor/core/EditorClipboard.h"

#include "editor/core/RichTextCodec.h"
#include "platform/text/DocumentTextStorage.h"

#include <QMimeData>
#include <QTextDocument>

namespace penwick {

AttributedText truncatedAtCodePoint(const AttributedText& text, qsizetype maxLength) {
    if (text.length() <= maxLength)
        return text;
    qsizetype cut = std::max<qsizetype>(maxLength, 0);
    if (cut > 0 && text.string().at(cut - 1).isHighSurrogate())
        --cut;
    return text.mid(0, cut);
}

QString htmlOf(const AttributedText& text) {
    if (text.isEmpty())
        return {};
    QTextDocument document;
    DocumentTextStorage storage(&document);
    storage.setAttributedText(text);
    return document.toHtml();
}

QMimeData* makeClipboardData(const AttributedText& copied, const RichTextCodec* codec) {
    auto* data = new QMimeData;
    data->setData(ClipboardFormat::Own,
                  DocumentAnnotations::extract(copied).encoded().value_or(QByteArray()));
    if (codec) {
        if (const auto rtf = codec->writeRtf(copied))
            data->setData(ClipboardFormat::Rtf, *rtf);
        // Plain RTF drops tables, rules and image bytes; the package keeps them for our paste.
        if (copied.string().contains(AttachmentCharacter)) {
            if (const auto package = codec->writeRtfd(copied))
                data->setData(ClipboardFormat::Package, *package);
        }
    }
    data->setHtml(htmlOf(copied));
    QString plain = copied.string();
    plain.replace(QChar::LineSeparator, QLatin1Char('\n'));
    plain.remove(AttachmentCharacter);
    data->setText(plain);
    return data;
}

namespace {

// Pasted HTML comes from anywhere: its image references must not make the editor read local
// files (or anything else) into the document.
class DetachedHtmlDocument final : public QTextDocument {
protected:
    QVariant loadResource(int type, const QUrl& name) override {
        Q_UNUSED(type)
        Q_UNUSED(name)
        return {};
    }
};

std::optional<AttributedText> readRich(const QMimeData& data, const QString& format,
                                       const RichTextCodec* codec, bool package) {
    if (!codec || !data.hasFormat(format))
        return std::nullopt;
    const QByteArray bytes = data.data(format);
    return package ? codec->readRtfd(bytes) : codec->readRtf(bytes);
}

} // namespace

std::optional<AttributedText> readOwnContent(const QMimeData& data,
                                             const TextAttributes& typingAttributes,
                                             const RichTextCodec* codec) {
    if (auto text = readRich(data, ClipboardFormat::Package, codec, true))
        return text;
    if (auto text = readRich(data, ClipboardFormat::Rtf, codec, false))
        return text;
    if (data.hasText())
        return AttributedText(data.text(), typingAttributes);
    return std::nullopt;
}

std::pair<std::optional<AttributedText>, QString>
readPasteboard(const QMimeData& data, const TextAttributes& typingAttributes,
               const RichTextCodec* codec) {
    if (auto text = readRich(data, ClipboardFormat::Package, codec, true))
        return {text, QStringLiteral("rtfd")};
    for (const QString& format : {ClipboardFormat::Rtf, ClipboardFormat::RtfAlternative}) {
        if (auto text = readRich(data, format, codec, false))
            return {text, QStringLiteral("rtf")};
    }
    if (data.hasHtml()) {
        DetachedHtmlDocument document;
        document.setHtml(data.html());
        DocumentTextStorage storage(&document);
        return {storage.attributedText(), QStringLiteral("html")};
    }
    if (data.hasText())
        return {AttributedText(data.text(), typingAttributes), QStringLiteral("plain")};
    return {std::nullopt, QString()};
}

DocumentAnnotations clippedAnnotations(const DocumentAnnotations& annotations, qint64 length) {
    auto clip = [length](auto list) {
        decltype(list) kept;
        for (auto entry : list) {
            const qint64 start = std::max<qint64>(entry.range.location, 0);
            const qint64 end = std::min<qint64>(entry.range.location + entry.range.length, length);
            if (entry.range.length < 0 || end <= start)
                continue;
            entry.range = {start, end - start};
            kept.append(entry);
        }
        return kept;
    };
    DocumentAnnotations result;
    result.headings = clip(annotations.headings);
    result.codeBlocks = clip(annotations.codeBlocks);
    result.blockQuotes = clip(annotations.blockQuotes);
    result.taskItems = clip(annotations.taskItems);
    result.mentions = clip(annotations.mentions);
    result.comments = clip(annotations.comments);
    result.listItems = clip(annotations.listItems);
    return result;
}

} // namespace penwick
