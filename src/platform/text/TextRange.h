#pragma once

#include <QDebug>
#include <QMetaType>
#include <QtGlobal>

#include <algorithm>
#include <ostream>

namespace penwick {

// A span of text in UTF-16 code units, the unit QString indexes and every text position uses.
struct TextRange {
    qsizetype location = 0;
    qsizetype length = 0;

    constexpr qsizetype end() const { return location + length; }
    constexpr bool isEmpty() const { return length == 0; }
    constexpr bool contains(qsizetype index) const { return index >= location && index < end(); }
    constexpr bool intersects(TextRange other) const {
        return location < other.end() && other.location < end();
    }
    // Empty when the two do not overlap; its location is then meaningless.
    constexpr TextRange intersected(TextRange other) const {
        const qsizetype start = std::max(location, other.location);
        const qsizetype stop = std::min(end(), other.end());
        return stop > start ? TextRange{start, stop - start} : TextRange{start, 0};
    }
    constexpr TextRange united(TextRange other) const {
        const qsizetype start = std::min(location, other.location);
        return {start, std::max(end(), other.end()) - start};
    }
    // The range limited to [0, textLength]; a negative location or length counts as 0.
    constexpr TextRange clampedTo(qsizetype textLength) const {
        const qsizetype start = std::clamp<qsizetype>(location, 0, textLength);
        const qsizetype stop =
            std::clamp<qsizetype>(location + std::max<qsizetype>(length, 0), start, textLength);
        return {start, stop - start};
    }
    constexpr TextRange shifted(qsizetype offset) const { return {location + offset, length}; }

    friend constexpr bool operator==(TextRange, TextRange) = default;
};

inline QDebug operator<<(QDebug debug, TextRange range) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "TextRange(" << range.location << ", " << range.length << ')';
    return debug;
}

inline std::ostream& operator<<(std::ostream& out, TextRange range) {
    return out << "TextRange(" << range.location << ", " << range.length << ')';
}

} // namespace penwick

Q_DECLARE_METATYPE(penwick::TextRange)
