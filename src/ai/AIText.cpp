#include "ai/AIText.h"
#include "foundation/Graphemes.h"

#include <QTextBoundaryFinder>

namespace penwick::AIText {

qsizetype characterCount(const QString& text) {
    return graphemeCount(text);
}

QString leftCharacters(const QString& text, qsizetype count) {
    if (count <= 0) {
        return {};
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    qsizetype end = 0;
    while (seen < count) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1) {
            return text;
        }
        end = next;
        ++seen;
    }
    return text.left(end);
}

QString utf8Prefix(const QString& text, qsizetype maxBytes) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    qsizetype bytes = 0;
    while (true) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1) {
            return text;
        }
        bytes += QStringView(text).mid(start, next - start).toUtf8().size();
        if (bytes > maxBytes) {
            return text.left(start);
        }
        start = next;
    }
}

bool hasVisibleCharacter(const QString& text) {
    for (const QChar c : text) {
        if (!c.isSpace()) {
            return true;
        }
    }
    return false;
}

} // namespace penwick::AIText
