#include "platform/translation/ApertiumStream.h"

#include <QRegularExpression>
#include <QStringList>

#include <vector>

namespace penwick::ApertiumStream {

namespace {

const QString kStop = QStringLiteral("<stop/>");

bool isReserved(QChar c) {
    switch (c.unicode()) {
    case u'\\':
    case u'[':
    case u']':
    case u'^':
    case u'$':
    case u'@':
    case u'/':
    case u'<':
    case u'>':
    case u'{':
    case u'}':
        return true;
    default:
        return false;
    }
}

void appendEscaped(QString& out, QStringView text) {
    for (QChar c : text) {
        if (isReserved(c)) {
            out.append(u'\\');
        }
        out.append(c);
    }
}

void appendSuperblank(QString& out, QStringView content) {
    out.append(u'[');
    for (QChar c : content) {
        if (c == u'\\' || c == u'[' || c == u']') {
            out.append(u'\\');
        }
        out.append(c);
    }
    out.append(u']');
}

bool endsSentence(QStringView text) {
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return true;
    }
    static const QString stops = QStringLiteral(".!?:;\u2026\u3002\uFF01\uFF1F");
    return stops.contains(trimmed.back());
}

bool hasWord(QStringView text) {
    for (QChar c : text) {
        if (c.isLetterOrNumber()) {
            return true;
        }
    }
    return false;
}

struct Item {
    enum Kind { text, open, close, token } kind;
    QString value; // the text, or the marker or token as written
    qint64 number = 0;
    bool wordBound = false;
};

std::vector<Item> items(const QString& line) {
    static const QRegularExpression marker(
        QStringLiteral("<(/?)pw([0-9]+)>|<(?:pwc|m|e|img|lit)[0-9]+/>"));
    std::vector<Item> out;
    qsizetype at = 0;
    auto it = marker.globalMatch(line);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.capturedStart(0) > at) {
            out.push_back({Item::text, line.mid(at, m.capturedStart(0) - at)});
        }
        if (m.capturedLength(2) > 0) {
            bool ok = false;
            const qint64 n = m.captured(2).toLongLong(&ok);
            if (ok) {
                out.push_back(
                    {m.capturedLength(1) > 0 ? Item::close : Item::open, m.captured(0), n});
            } else {
                out.push_back({Item::token, m.captured(0)});
            }
        } else {
            out.push_back({Item::token, m.captured(0)});
        }
        at = m.capturedEnd(0);
    }
    if (at < line.size()) {
        out.push_back({Item::text, line.mid(at)});
    }
    // A pair travels bound to its words when it encloses words and no other run marker.
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i].kind != Item::open) {
            continue;
        }
        bool words = false;
        for (std::size_t j = i + 1; j < out.size(); ++j) {
            if (out[j].kind == Item::text) {
                words = words || hasWord(out[j].value);
            } else if (out[j].kind == Item::open) {
                break;
            } else if (out[j].kind == Item::close) {
                if (out[j].number == out[i].number && words) {
                    out[i].wordBound = out[j].wordBound = true;
                }
                break;
            }
        }
    }
    return out;
}

} // namespace

Request encode(const QString& markedText) {
    Request request;
    QString stream;
    stream.reserve(markedText.size() + markedText.size() / 4 + 16);
    const QStringList lines = markedText.split(u'\n');
    for (qsizetype l = 0; l < lines.size(); ++l) {
        const QString& line = lines.at(l);
        QString visible;
        for (const Item& item : items(line)) {
            switch (item.kind) {
            case Item::text:
                appendEscaped(stream, item.value);
                visible.append(item.value);
                break;
            case Item::open:
                if (item.wordBound) {
                    stream.append(QStringLiteral("[[t:pw:%1]]").arg(item.number));
                } else {
                    appendSuperblank(stream, item.value);
                }
                break;
            case Item::close:
                if (item.wordBound) {
                    stream.append(QStringLiteral("[[/]]"));
                } else {
                    appendSuperblank(stream, item.value);
                }
                break;
            case Item::token:
                appendSuperblank(stream, item.value);
                break;
            }
        }
        LineShape shape;
        shape.leadingSpace = !line.isEmpty() && line.front().isSpace();
        shape.trailingSpace = !line.isEmpty() && line.back().isSpace();
        request.lines.append(shape);
        const bool last = l + 1 == lines.size();
        const bool addStop = !endsSentence(visible) && hasWord(visible);
        if (addStop) {
            stream.append(u'.');
        }
        if (!last) {
            appendSuperblank(stream, addStop ? kStop + u'\n' : QStringLiteral("\n"));
        } else {
            // The stream always ends in a blank: the analyser finishes a word only when a blank
            // follows it, and would otherwise wait for more input.
            appendSuperblank(stream, addStop ? kStop : QString());
        }
    }
    request.stream = stream.toUtf8();
    return request;
}

namespace {

// Removes the stop added at the end of `line`: the last "." when only spaces and markers follow.
void removeAddedStop(QString& line) {
    static const QRegularExpression trailing(QStringLiteral("\\.((?:\\s|</pw[0-9]+>)*)$"));
    const auto m = trailing.match(line);
    if (m.hasMatch()) {
        line.replace(m.capturedStart(0), m.capturedLength(0), m.captured(1));
    }
}

QString finishLine(QString line, const LineShape* shape) {
    // Neighbouring pieces of one run, apart only by spaces and tokens, become one span again.
    static const QRegularExpression rejoin(
        QStringLiteral("</pw([0-9]+)>((?:\\s|<(?:pwc|m|e|img|lit)[0-9]+/>)*)<pw\\1>"));
    if (line.contains(QStringLiteral("</pw"))) {
        line.replace(rejoin, QStringLiteral("\\2"));
    }
    if (shape) {
        if (!shape->leadingSpace) {
            qsizetype i = 0;
            while (i < line.size() && line.at(i).isSpace()) {
                ++i;
            }
            line.remove(0, i);
        }
        if (!shape->trailingSpace) {
            qsizetype i = line.size();
            while (i > 0 && line.at(i - 1).isSpace()) {
                --i;
            }
            line.truncate(i);
        }
    }
    return line;
}

} // namespace

QString decode(const QByteArray& answer, const Request& request) {
    const QString in = QString::fromUtf8(answer);
    QStringList lines;
    QString line;
    std::vector<qint64> open;
    const auto endLine = [&] {
        const auto index = lines.size();
        lines.append(
            finishLine(line, index < request.lines.size() ? &request.lines.at(index) : nullptr));
        line.clear();
    };
    // The text up to the unescaped `closing` from `from`, unescaped; `end` receives its position.
    const auto readUntil = [&](qsizetype from, QStringView closing, qsizetype& end) {
        QString content;
        qsizetype i = from;
        while (i < in.size()) {
            if (in.at(i) == u'\\' && i + 1 < in.size()) {
                content.append(in.at(i + 1));
                i += 2;
                continue;
            }
            if (QStringView(in).mid(i).startsWith(closing)) {
                end = i + closing.size();
                return content;
            }
            content.append(in.at(i));
            ++i;
        }
        end = in.size();
        return content;
    };

    qsizetype i = 0;
    while (i < in.size()) {
        const QChar c = in.at(i);
        if (c == u'\\' && i + 1 < in.size()) {
            line.append(in.at(i + 1));
            i += 2;
        } else if (c == u'[' && i + 1 < in.size() && in.at(i + 1) == u'[') {
            qsizetype end = 0;
            const QString content = readUntil(i + 2, u"]]", end);
            i = end;
            if (content == u"/") {
                if (!open.empty()) {
                    line.append(QStringLiteral("</pw%1>").arg(open.back()));
                    open.pop_back();
                }
                continue;
            }
            for (const QString& part : content.split(u';', Qt::SkipEmptyParts)) {
                const QString p = part.trimmed();
                if (p.startsWith(QStringLiteral("t:pw:"))) {
                    bool ok = false;
                    const qint64 n = p.mid(5).toLongLong(&ok);
                    if (ok) {
                        line.append(QStringLiteral("<pw%1>").arg(n));
                        open.push_back(n);
                    }
                }
            }
        } else if (c == u'[') {
            qsizetype end = 0;
            const QString content = readUntil(i + 1, u"]", end);
            i = end;
            if (content == kStop + u'\n' || content == kStop) {
                removeAddedStop(line);
            }
            if (content.endsWith(u'\n')) {
                endLine();
            } else if (content != kStop) {
                line.append(content);
            }
        } else if (c == u'^' || c == u'$') {
            ++i; // Stray lexical-unit delimiters carry no text.
        } else {
            line.append(c);
            ++i;
        }
    }
    endLine();
    return lines.join(u'\n');
}

} // namespace penwick::ApertiumStream
