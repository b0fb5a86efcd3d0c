#include "translation/MarkerText.h"

namespace penwick::Markers {

namespace {

QString wrap(MarkerStyle style, QStringView body) {
    QString out;
    out.reserve(body.size() + 2);
    out.append(openBracket(style));
    out.append(body);
    out.append(closeBracket(style));
    return out;
}

QString selfClosing(QStringView name, qint64 n, MarkerStyle style) {
    return wrap(style, name.toString() + QString::number(n) + u'/');
}

} // namespace

QChar openBracket(MarkerStyle style) {
    return style == MarkerStyle::angleBracket ? u'<' : u'[';
}

QChar closeBracket(MarkerStyle style) {
    return style == MarkerStyle::angleBracket ? u'>' : u']';
}

QString openMarker(qint64 n, MarkerStyle style) {
    return wrap(style, QStringLiteral("pw") + QString::number(n));
}

QString closeMarker(qint64 n, MarkerStyle style) {
    return wrap(style, QStringLiteral("/pw") + QString::number(n));
}

QString mentionToken(qint64 n, MarkerStyle style) {
    return selfClosing(u"m", n, style);
}

QString emojiToken(qint64 n, MarkerStyle style) {
    return selfClosing(u"e", n, style);
}

QString imageToken(qint64 n, MarkerStyle style) {
    return selfClosing(u"img", n, style);
}

QString codeBlockToken(qint64 n, MarkerStyle style) {
    return selfClosing(u"pwc", n, style);
}

QString literalToken(qint64 n, MarkerStyle style) {
    return selfClosing(u"lit", n, style);
}

} // namespace penwick::Markers
