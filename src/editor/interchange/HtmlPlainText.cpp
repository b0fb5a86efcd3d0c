#include "editor/interchange/HtmlPlainText.h"

#include "editor/interchange/HtmlDecoding.h"

#include <QHash>
#include <QStringView>

namespace penwick {

namespace {

bool isBlock(QStringView name) {
    static const QStringList kBlocks = {
        QStringLiteral("p"),       QStringLiteral("div"),        QStringLiteral("h1"),
        QStringLiteral("h2"),      QStringLiteral("h3"),         QStringLiteral("h4"),
        QStringLiteral("h5"),      QStringLiteral("h6"),         QStringLiteral("li"),
        QStringLiteral("ul"),      QStringLiteral("ol"),         QStringLiteral("tr"),
        QStringLiteral("table"),   QStringLiteral("blockquote"), QStringLiteral("pre"),
        QStringLiteral("section"), QStringLiteral("article"),    QStringLiteral("header"),
        QStringLiteral("footer"),  QStringLiteral("hr"),         QStringLiteral("dt"),
        QStringLiteral("dd"),
    };
    for (const QString& block : kBlocks) {
        if (name.compare(block, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool isHidden(QStringView name) {
    for (const char* hidden : {"script", "style", "template", "head", "title", "noscript"}) {
        if (name.compare(QLatin1String(hidden), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// One character reference after '&', or none; `length` is what it took.
QString reference(QStringView text, qsizetype& length) {
    static const QHash<QString, QString> kNamed = {
        {QStringLiteral("amp"), QStringLiteral("&")},
        {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},
        {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")},
        {QStringLiteral("nbsp"), QString(QChar(0xA0))},
        {QStringLiteral("mdash"), QString(QChar(0x2014))},
        {QStringLiteral("ndash"), QString(QChar(0x2013))},
        {QStringLiteral("hellip"), QString(QChar(0x2026))},
        {QStringLiteral("bull"), QString(QChar(0x2022))},
        {QStringLiteral("lsquo"), QString(QChar(0x2018))},
        {QStringLiteral("rsquo"), QString(QChar(0x2019))},
        {QStringLiteral("ldquo"), QString(QChar(0x201C))},
        {QStringLiteral("rdquo"), QString(QChar(0x201D))},
        {QStringLiteral("euro"), QString(QChar(0x20AC))},
        {QStringLiteral("copy"), QString(QChar(0xA9))},
        {QStringLiteral("reg"), QString(QChar(0xAE))},
        {QStringLiteral("trade"), QString(QChar(0x2122))},
        {QStringLiteral("eacute"), QString(QChar(0xE9))},
        {QStringLiteral("egrave"), QString(QChar(0xE8))},
        {QStringLiteral("aacute"), QString(QChar(0xE1))},
        {QStringLiteral("agrave"), QString(QChar(0xE0))},
        {QStringLiteral("auml"), QString(QChar(0xE4))},
        {QStringLiteral("ouml"), QString(QChar(0xF6))},
        {QStringLiteral("uuml"), QString(QChar(0xFC))},
        {QStringLiteral("szlig"), QString(QChar(0xDF))},
        {QStringLiteral("ccedil"), QString(QChar(0xE7))},
        {QStringLiteral("ntilde"), QString(QChar(0xF1))},
    };
    const qsizetype semicolon = text.left(32).indexOf(u';');
    if (semicolon < 2)
        return {};
    const QStringView body = text.mid(1, semicolon - 1);
    length = semicolon + 1;
    if (body.startsWith(u'#')) {
        bool ok = false;
        const uint code = body.size() > 1 && (body.at(1) == u'x' || body.at(1) == u'X')
                              ? body.mid(2).toUInt(&ok, 16)
                              : body.mid(1).toUInt(&ok, 10);
        if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
            const char32_t c = code;
            return QString::fromUcs4(&c, 1);
        }
        return {};
    }
    return kNamed.value(body.toString());
}

} // namespace

QString htmlPlainText(const QByteArray& bytes) {
    const QString html = HtmlDecoding::decode(HtmlDecoding::withoutClipboardHeader(bytes));
    QString out;
    out.reserve(html.size() / 2);
    QString hiddenUntil; // the element whose end tag ends the hidden stretch
    bool spaceWanted = false;
    const auto lineEnd = [&] {
        while (out.endsWith(u' '))
            out.chop(1);
        if (!out.isEmpty() && !out.endsWith(u'\n'))
            out += u'\n';
        spaceWanted = false;
    };
    qsizetype i = 0;
    while (i < html.size()) {
        const QChar c = html.at(i);
        if (c == u'<') {
            if (html.mid(i, 4) == QLatin1String("<!--")) {
                const qsizetype close = html.indexOf(QLatin1String("-->"), i + 4);
                i = close < 0 ? html.size() : close + 3;
                continue;
            }
            qsizetype close = html.indexOf(u'>', i + 1);
            if (close < 0)
                close = html.size();
            QStringView tag = QStringView(html).mid(i + 1, close - i - 1).trimmed();
            i = close + 1;
            const bool ending = tag.startsWith(u'/');
            if (ending)
                tag = tag.mid(1);
            qsizetype nameEnd = 0;
            while (nameEnd < tag.size() && (tag.at(nameEnd).isLetterOrNumber()))
                ++nameEnd;
            const QStringView name = tag.left(nameEnd);
            if (!hiddenUntil.isEmpty()) {
                if (ending && name.compare(hiddenUntil, Qt::CaseInsensitive) == 0)
                    hiddenUntil.clear();
                continue;
            }
            if (!ending && isHidden(name) && !tag.endsWith(u'/')) {
                hiddenUntil = name.toString();
                continue;
            }
            if (name.compare(QLatin1String("br"), Qt::CaseInsensitive) == 0) {
                out += u'\n';
                spaceWanted = false;
            } else if (isBlock(name)) {
                lineEnd();
                if (!ending && name.compare(QLatin1String("li"), Qt::CaseInsensitive) == 0)
                    out += QStringLiteral("\u2022 ");
            } else if (name.compare(QLatin1String("td"), Qt::CaseInsensitive) == 0 ||
                       name.compare(QLatin1String("th"), Qt::CaseInsensitive) == 0) {
                if (!ending && !out.isEmpty() && !out.endsWith(u'\n'))
                    out += u'\t';
            }
            continue;
        }
        if (!hiddenUntil.isEmpty()) {
            ++i;
            continue;
        }
        if (c.isSpace()) {
            spaceWanted = !out.isEmpty() && !out.endsWith(u'\n') && !out.endsWith(u'\t');
            ++i;
            continue;
        }
        if (spaceWanted) {
            out += u' ';
            spaceWanted = false;
        }
        if (c == u'&') {
            qsizetype length = 0;
            const QString decoded = reference(QStringView(html).mid(i), length);
            if (!decoded.isEmpty()) {
                out += decoded;
                i += length;
                continue;
            }
        }
        out += c;
        ++i;
    }
    while (out.endsWith(u'\n') || out.endsWith(u' '))
        out.chop(1);
    return out;
}

} // namespace penwick
