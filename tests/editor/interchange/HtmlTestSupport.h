#pragma once

#include "editor/core/DocumentAnnotations.h"
#include "editor/core/EditorContext.h"
#include "platform/text/AttributedText.h"

#include <QBuffer>
#include <QImage>
#include <QStringList>

#include <functional>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& list, std::ostream* out) {
    *out << "[\n";
    for (const QString& line : list)
        *out << "  \"" << line.toStdString() << "\"\n";
    *out << "]";
}

namespace penwick::test {

inline TextAttributes base() {
    return EditorContext::defaultTypingAttributes();
}

// A piece of text in the editor's default attributes, changed by `change`.
inline AttributedText run(const QString& text,
                          const std::function<void(TextAttributes&)>& change = {}) {
    TextAttributes attributes = base();
    if (change)
        change(attributes);
    return AttributedText(text, attributes);
}

inline std::function<void(TextAttributes&)> fontWith(const std::function<TextFont(TextFont)>& f) {
    return [f](TextAttributes& a) {
        a.insert(TextKey::Font, QVariant::fromValue(f(*TextAttr::font(a))));
    };
}

inline AttributedText bold(const QString& text) {
    return run(text, fontWith([](TextFont f) { return f.withBold(true); }));
}
inline AttributedText italic(const QString& text) {
    return run(text, fontWith([](TextFont f) { return f.withItalic(true); }));
}
inline AttributedText mono(const QString& text) {
    return run(text, fontWith([](TextFont f) { return f.withMonospace(true); }));
}
inline AttributedText with(const QString& text, const QString& key, const QVariant& value) {
    return run(text, [&](TextAttributes& a) { a.insert(key, value); });
}
inline AttributedText linked(const QString& text, const QString& url) {
    return with(text, TextKey::Link, QUrl(url));
}

// One paragraph of `runs` ended by a line feed, with `block` set over all of it, the line feed
// included, as the editor's block commands set it.
inline AttributedText line(std::initializer_list<AttributedText> runs,
                           const TextAttributes& block = {}) {
    AttributedText text;
    for (const AttributedText& piece : runs)
        text.append(piece);
    text.append(QStringLiteral("\n"), base());
    if (!block.isEmpty())
        text.addAttributes(block, text.fullRange());
    return text;
}

inline AttributedText line(const QString& text, const TextAttributes& block = {}) {
    return line({run(text)}, block);
}

// A heading as the editor makes one: its level and its font.
inline AttributedText heading(const QString& text, int level) {
    static const std::pair<double, int> kStyles[] = {
        {28, TextFont::Bold},     {22, TextFont::Bold},     {18, TextFont::Bold},
        {16, TextFont::Semibold}, {14, TextFont::Semibold}, {13, TextFont::Semibold}};
    TextFont font;
    font.pointSize = kStyles[level - 1].first;
    font.weight = kStyles[level - 1].second;
    return line(
        {run(text, [&](TextAttributes& a) { a.insert(TextKey::Font, QVariant::fromValue(font)); })},
        {{TextKey::Heading, level}});
}

// What the paste pipeline does first with converted text.
inline std::optional<AttributedText> withoutPasteMarker(std::optional<AttributedText> text) {
    if (text)
        text->removeAttribute(TextKey::PreAnnotated, text->fullRange());
    return text;
}

inline TextAttributes listItem(int level, const QString& type, std::optional<bool> checked = {}) {
    TextAttributes a{{TextKey::ListLevel, level}, {TextKey::ListType, type}};
    if (checked)
        a.insert(TextKey::TaskItem, *checked);
    return a;
}

inline AttributedText document(std::initializer_list<AttributedText> lines) {
    AttributedText text;
    for (const AttributedText& l : lines)
        text.append(l);
    return text;
}

inline QByteArray pngBytes(int width, int height, const char* format = "PNG") {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

inline AttributedText imageRun(const QByteArray& bytes, const QString& mime = "image/png") {
    TextAttachment attachment;
    attachment.contents = bytes;
    attachment.mimeType = mime;
    attachment.fileName = QStringLiteral("picture.png");
    return AttributedText(QString(AttachmentCharacter),
                          {{TextKey::Attachment, QVariant::fromValue(attachment)}});
}

// The structure of a text, one line per paragraph: its block ("h1", "code", "quote",
// "bullet:2", "ordered:1", "task:1:x" or "task:1:_", "p") and its content with inline
// formatting marked: [text](link), **bold**, _italic_, ~struck~, +underlined+, `code`, and
// {image WxH} for an image attachment. Bold inside headings and everything inside code blocks
// is their block's own look and not marked.
inline QStringList describe(const AttributedText& text) {
    QStringList out;
    const QString& s = text.string();
    for (qsizetype at = 0; at < text.length();) {
        const TextRange paragraph = AttributedText::paragraphRange(s, {at, 0});
        qsizetype end = paragraph.end();
        while (end > paragraph.location && AttributedText::isParagraphSeparator(s.at(end - 1)))
            --end;
        const TextAttributes first = text.attributesAt(paragraph.location);
        QString block = QStringLiteral("p");
        bool heading = false;
        bool code = false;
        if (const int level = first.value(TextKey::Heading).toInt()) {
            block = QStringLiteral("h%1").arg(level);
            heading = true;
        } else if (first.value(TextKey::CodeBlock).toBool()) {
            block = QStringLiteral("code");
            code = true;
        } else if (first.value(TextKey::BlockQuote).toBool()) {
            block = QStringLiteral("quote");
        } else if (first.contains(TextKey::ListLevel)) {
            block = first.value(TextKey::ListType).toString() + u':' +
                    QString::number(first.value(TextKey::ListLevel).toInt());
            if (first.contains(TextKey::TaskItem))
                block += first.value(TextKey::TaskItem).toBool() ? QStringLiteral(":x")
                                                                 : QStringLiteral(":_");
        }
        QString content;
        for (const auto& r : text.runs({paragraph.location, end - paragraph.location})) {
            QString piece = s.mid(r.range.location, r.range.length);
            if (const auto attachment = TextAttr::attachment(r.attributes)) {
                QImage image;
                image.loadFromData(attachment->contents);
                content += QStringLiteral("{image %1x%2}").arg(image.width()).arg(image.height());
                continue;
            }
            if (!code) {
                const auto font = TextAttr::font(r.attributes).value_or(TextFont());
                if (font.monospace)
                    piece = u'`' + piece + u'`';
                if (TextAttr::intValue(r.attributes, TextKey::UnderlineStyle))
                    piece = u'+' + piece + u'+';
                if (TextAttr::intValue(r.attributes, TextKey::StrikethroughStyle))
                    piece = u'~' + piece + u'~';
                if (font.italic)
                    piece = u'_' + piece + u'_';
                if (font.isBold() && !heading)
                    piece = QStringLiteral("**") + piece + QStringLiteral("**");
                if (const QString link = TextAttr::linkString(r.attributes); !link.isEmpty())
                    piece = u'[' + piece + QStringLiteral("](") + link + u')';
            }
            content += piece;
        }
        out.append(block + u' ' + content);
        at = std::max(paragraph.end(), at + 1);
    }
    return out;
}

} // namespace penwick::test
