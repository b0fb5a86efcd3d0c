#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The conversion between marker-annotated text and Apertium's stream format. Run markers whose
// pair encloses words travel as word-bound blanks ("[[t:pw:1]]big dog[[/]]"), which the engine
// attaches to each enclosed word so the formatting moves with its words; every other marker and
// token travels as a superblank ("[<m1/>]"), which keeps its place between words. Characters the
// stream reserves are escaped. Each line ends in a sentence stop, added where the line has none
// and removed again from the answer, so the engine never moves a word across a line break.

namespace penwick::ApertiumStream {

struct LineShape {
    bool leadingSpace = false;
    bool trailingSpace = false;
};

struct Request {
    QByteArray stream; // UTF-8, without the NUL that ends a request
    QList<LineShape> lines;
};

Request encode(const QString& markedText);

// The marker-annotated text of an answer to `request`: word-bound blanks back to run markers
// (neighbouring pieces of one run joined again), superblanks back to their text, added stops
// removed, and space at the ends of a line trimmed where the request's line had none.
QString decode(const QByteArray& answer, const Request& request);

} // namespace penwick::ApertiumStream
