#include "translation/MarkerCleaner.h"

#include "translation/MarkerPatterns.h"

#include <QRegularExpression>

#include <array>

namespace penwick {

namespace {

struct Pass {
    QRegularExpression pattern;
    QString replacement;
};

Pass pass(const char* pattern, const char* replacement) {
    return {QRegularExpression(QString::fromLatin1(pattern).arg(MarkerPatterns::kNames)),
            QString::fromLatin1(replacement)};
}

QString apply(const std::array<Pass, 3>& passes, const QString& text, QChar bracket) {
    if (!text.contains(bracket)) {
        return text;
    }
    QString out = text;
    for (const Pass& p : passes) {
        if (p.pattern.isValid()) {
            out.replace(p.pattern, p.replacement);
        }
    }
    return out;
}

} // namespace

QString MarkerCleaner::cleanAngleMarkers(const QString& text) {
    static const std::array<Pass, 3> passes = {
        pass("<\\s+(/?(?:%1)\\d+(?:/\\s*)?)>", "<\\1>"),
        pass("<(/?(?:%1)\\d+)\\s+(/?)>", "<\\1\\2>"),
        pass("<((?:%1)\\d+)\\s+/>", "<\\1/>"),
    };
    return apply(passes, text, u'<');
}

QString MarkerCleaner::cleanSquareMarkers(const QString& text) {
    static const std::array<Pass, 3> passes = {
        pass("\\[\\s+(/?(?:%1)\\d+(?:/\\s*)?)\\]", "[\\1]"),
        pass("\\[(/?(?:%1)\\d+)\\s+(/?)(\\])?", "[\\1\\2]"),
        pass("\\[((?:%1)\\d+)\\s+/\\]", "[\\1/]"),
    };
    return apply(passes, text, u'[');
}

} // namespace penwick
