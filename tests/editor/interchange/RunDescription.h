#pragma once

#include "platform/text/AttributedText.h"

#include <QStringList>

#include <optional>
#include <ostream>

namespace penwick::test {

// A compact, canonical picture of attributed text for table tests: every run as «text» and the
// attributes the text converters set, e.g. «Title»{28pt B h1}. Font traits: B bold (semibold
// and up), I italic, M monospaced; the size only when it is not the body's 13 points. Colour and
// paragraph layout are left out; tests that care check them directly.
inline QString describeRun(const QString& text, const TextAttributes& a) {
    QStringList tags;
    if (const auto font = TextAttr::font(a)) {
        if (font->pointSize != 13)
            tags << QString::number(font->pointSize) + QStringLiteral("pt");
        if (font->isBold())
            tags << QStringLiteral("B");
        if (font->italic)
            tags << QStringLiteral("I");
        if (font->monospace)
            tags << QStringLiteral("M");
    } else {
        tags << QStringLiteral("nofont");
    }
    if (TextAttr::intValue(a, TextKey::StrikethroughStyle) != 0)
        tags << QStringLiteral("S");
    if (TextAttr::intValue(a, TextKey::UnderlineStyle) != 0)
        tags << QStringLiteral("U");
    if (a.contains(TextKey::Heading))
        tags << QStringLiteral("h") + QString::number(a.value(TextKey::Heading).toInt());
    if (a.value(TextKey::CodeBlock).toBool())
        tags << QStringLiteral("code");
    if (a.value(TextKey::BlockQuote).toBool())
        tags << QStringLiteral("quote");
    if (a.contains(TextKey::TaskItem))
        tags << (a.value(TextKey::TaskItem).toBool() ? QStringLiteral("done")
                                                     : QStringLiteral("todo"));
    if (a.contains(TextKey::ListType))
        tags << a.value(TextKey::ListType).toString() + a.value(TextKey::ListLevel).toString();
    if (const QString link = TextAttr::linkString(a); !link.isEmpty())
        tags << QStringLiteral("link=") + link;
    if (a.contains(TextKey::Attachment))
        tags << QStringLiteral("attachment");
    if (a.value(TextKey::PreAnnotated).toBool())
        tags << QStringLiteral("pre");
    return QStringLiteral("«%1»{%2}").arg(text, tags.join(u' '));
}

inline QString describe(const AttributedText& text) {
    QString out;
    for (const auto& run : text.runs())
        out += describeRun(text.string().mid(run.range.location, run.range.length), run.attributes);
    return out;
}

inline QString describe(const std::optional<AttributedText>& text) {
    return text ? describe(*text) : QStringLiteral("none");
}

} // namespace penwick::test

// Readable failures for QString comparisons.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
