#include "editor/core/EditorClipboard.h"

#include "editor/core/HtmlCodec.h"
#include "editor/core/RichTextCodec.h"

#include <QMimeData>

namespace penwick {

AttributedText truncatedAtCodePoint(const AttributedText& text, qsizetype maxLength) {
    if (text.length() <= maxLength)
        return text;
    qsizetype cut = std::max<qsizetype>(maxLength, 0);
    if (cut > 0 && text.string().at(cut - 1).isHighSurrogate())
        --cut;
    return text.mid(0, cut);
}

QString clipboardHtml(const AttributedText& copied, const DocumentAnnotations& annotations,
                      const HtmlCodec& html) {
    const QString fragment = html.writeHtml(copied, annotations);
    if (fragment.isEmpty())
        return {};
    return QStringLiteral("<meta charset=\"utf-8\">") + fragment;
}

QMimeData* makeClipboardData(const AttributedText& copied, const RichTextCodec* codec,
                             const HtmlCodec* html) {
    auto* data = new QMimeData;
    const DocumentAnnotations annotations = DocumentAnnotations::extract(copied);
    data->setData(ClipboardFormat::Own, annotations.encoded().value_or(QByteArray()));
    if (codec) {
        if (const auto rtf = codec->writeRtf(copied))
            data->setData(ClipboardFormat::Rtf, *rtf);
        // Plain RTF drops tables, rules and image bytes; the package keeps them for our paste.
        if (copied.string().contains(AttachmentCharacter)) {
            if (const auto package = codec->writeRtfd(copied))
                data->setData(ClipboardFormat::Package, *package);
        }
    }
    if (html) {
        if (const QString written = clipboardHtml(copied, annotations, *html); !written.isEmpty())
            data->setData(ClipboardFormat::Html, written.toUtf8());
    }
    QString plain = copied.string();
    plain.replace(QChar::LineSeparator, QLatin1Char('\n'));
    plain.remove(AttachmentCharacter);
    data->setText(plain);
    return data;
}

namespace {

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
               const RichTextCodec* codec, const HtmlCodec* html) {
    if (auto text = readRich(data, ClipboardFormat::Package, codec, true))
        return {text, QStringLiteral("rtfd")};
    for (const QString& format : {ClipboardFormat::Rtf, ClipboardFormat::RtfAlternative}) {
        if (auto text = readRich(data, format, codec, false))
            return {text, QStringLiteral("rtf")};
    }
    if (html && data.hasHtml()) {
        if (auto text = html->readHtml(data.data(ClipboardFormat::Html)))
            return {text, QStringLiteral("html")};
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
