#include "translation/MarkerPatterns.h"

#include <algorithm>

namespace penwick::MarkerPatterns {

namespace {

QString names() {
    return kNames.toString();
}

const QRegularExpression& pick(MarkerStyle style, const QRegularExpression& angle,
                               const QRegularExpression& square) {
    return style == MarkerStyle::angleBracket ? angle : square;
}

} // namespace

const QRegularExpression& runMarker(MarkerStyle style) {
    static const QRegularExpression angle(QStringLiteral("</?pw(\\d+)>"));
    static const QRegularExpression square(QStringLiteral("\\[/?pw(\\d+)\\]"));
    return pick(style, angle, square);
}

const QRegularExpression& inlineToken(MarkerStyle style) {
    static const QRegularExpression angle(QStringLiteral("<(m|e|lit|img)(\\d+)/>"));
    static const QRegularExpression square(QStringLiteral("\\[(m|e|lit|img)(\\d+)/\\]"));
    return pick(style, angle, square);
}

const QRegularExpression& lookalike(MarkerStyle style) {
    static const QRegularExpression angle(
        QStringLiteral("<\\s*/?\\s*(?:%1)\\s*\\d+(?:\\s*/?\\s*>)?").arg(names()));
    static const QRegularExpression square(
        QStringLiteral("\\[\\s*/?\\s*(?:%1)\\s*\\d+(?:\\s*/?\\s*\\])?").arg(names()));
    return pick(style, angle, square);
}

qint64 tokenNumber(const QString& token, QStringView name, MarkerStyle style) {
    const QString open =
        style == MarkerStyle::angleBracket ? QStringLiteral("<") : QStringLiteral("[");
    const QString close =
        style == MarkerStyle::angleBracket ? QStringLiteral("/>") : QStringLiteral("/]");
    const QString prefix = open + name.toString();
    if (!token.startsWith(prefix) || !token.endsWith(close)) {
        return 0;
    }
    const QStringView digits =
        QStringView(token).mid(prefix.size(), token.size() - prefix.size() - close.size());
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(),
                                         [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        return 0;
    }
    bool ok = false;
    const qint64 n = digits.toLongLong(&ok);
    return ok ? n : 0;
}

} // namespace penwick::MarkerPatterns
