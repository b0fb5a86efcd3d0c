#include "platform/text/TextLists.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <utility>

namespace penwick::TextList {

namespace {

constexpr std::array<char16_t, 3> kBullets = {u'\u2022', u'\u25E6', u'\u25AA'};

constexpr std::pair<int, const char*> kRoman[] = {
    {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
    {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};

QString alphabetic(qint64 number) {
    QString label;
    for (qint64 n = number; n >= 1; n = (n - 1) / 26) {
        label.prepend(QChar(u'a' + int((n - 1) % 26)));
    }
    return label;
}

QString roman(qint64 number) {
    qint64 rest = std::clamp<qint64>(number, 1, 3999);
    QString out;
    for (const auto& [value, letters] : kRoman) {
        for (; rest >= value; rest -= value) {
            out += QLatin1String(letters);
        }
    }
    return out;
}

int levelIndex(int level) {
    return (std::max(level, 1) - 1) % 3;
}

} // namespace

QString bulletMarker(int level) {
    return QString(QChar(kBullets[levelIndex(level)])) + u' ';
}

bool isBulletGlyph(QChar c) {
    return std::find(kBullets.begin(), kBullets.end(), c.unicode()) != kBullets.end();
}

NumberStyle numberStyle(int level) {
    switch (levelIndex(level)) {
    case 0:
        return NumberStyle::Decimal;
    case 1:
        return NumberStyle::Letters;
    default:
        return NumberStyle::Roman;
    }
}

QString orderedMarker(qint64 number, int level) {
    QString label;
    switch (numberStyle(level)) {
    case NumberStyle::Decimal:
        label = QString::number(number);
        break;
    case NumberStyle::Letters:
        label = alphabetic(number);
        break;
    case NumberStyle::Roman:
        label = roman(number);
        break;
    }
    return label + QStringLiteral(". ");
}

qsizetype markerLength(QStringView text, bool ordered) {
    if (!ordered) {
        return text.size() >= 2 && isBulletGlyph(text[0]) && text[1] == u' ' ? 2 : 0;
    }
    // Every label orderedMarker writes: decimal, up to three letters, canonical roman numerals.
    static const QRegularExpression pattern(
        QStringLiteral("^(?:\\d+|[a-z]{1,3}|(?=[ivxlcdm])m{0,3}(?:cm|cd|d?c{0,3})(?:xc|xl|l?x{0,3})"
                       "(?:ix|iv|v?i{0,3}))\\. "));
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? match.capturedLength(0) : 0;
}

std::optional<qint64> labelValue(QStringView label, NumberStyle style) {
    if (label.isEmpty() || label.size() > 32) {
        return std::nullopt;
    }
    const QString lower = label.toString().toLower();
    qint64 value = 0;
    switch (style) {
    case NumberStyle::Decimal:
        for (const QChar c : lower) {
            if (c < u'0' || c > u'9') {
                return std::nullopt;
            }
            value = std::min(value * 10 + (c.unicode() - u'0'), MaxNumber);
        }
        return std::max<qint64>(value, 0);
    case NumberStyle::Letters:
        for (const QChar c : lower) {
            if (c < u'a' || c > u'z') {
                return std::nullopt;
            }
            value = std::min(value * 26 + (c.unicode() - u'a' + 1), MaxNumber);
        }
        return value;
    case NumberStyle::Roman: {
        qsizetype i = 0;
        for (const auto& [amount, letters] : kRoman) {
            const QLatin1String symbol(letters);
            // Canonical numerals repeat only the one-letter symbols, and those at most three times.
            for (int repeat = 0; repeat < (symbol.size() == 1 ? 3 : 1) &&
                                 QStringView(lower).mid(i).startsWith(symbol);
                 ++repeat) {
                value += amount;
                i += symbol.size();
            }
        }
        if (i != lower.size() || value == 0) {
            return std::nullopt;
        }
        return value;
    }
    }
    return std::nullopt;
}

} // namespace penwick::TextList
