#pragma once

#include "platform/text/TextRange.h"

#include <optional>

namespace penwick {

// One change of a text's characters: `oldLength` units at `location` became `newLength` units.
// What keeps ranges computed on an older text (decorations, findings, search matches, a scan's
// results) pointing at the same characters after the text moved on.
struct TextChange {
    qsizetype location = 0;
    qsizetype oldLength = 0;
    qsizetype newLength = 0;

    // From an edit report: the range the change covers in the new text and its change in length.
    static constexpr TextChange fromReport(TextRange editedRange, qsizetype delta) {
        return {editedRange.location, std::max<qsizetype>(editedRange.length - delta, 0),
                editedRange.length};
    }

    constexpr qsizetype delta() const { return newLength - oldLength; }
    constexpr qsizetype oldEnd() const { return location + oldLength; }

    // A range that names characters: gone when the change replaced any of them or inserted
    // inside it; moved by the delta when it lies after the change (an insertion at its start
    // counts as after); kept as it is when it ends at or before the change.
    constexpr std::optional<TextRange> follow(TextRange range) const {
        if (range.end() <= location)
            return range;
        if (range.location >= oldEnd())
            return range.shifted(delta());
        return std::nullopt;
    }

    // A range that names a stretch to look at again (a dirty span): it grows or shrinks with a
    // change inside it, and one that meets the change covers the new text there.
    constexpr TextRange cover(TextRange range) const {
        const auto map = [this](qsizetype position, bool atEnd) {
            if (position < location || (position == location && !atEnd))
                return position;
            if (position >= oldEnd() && !(position == location && atEnd && oldLength == 0))
                return position + delta();
            return atEnd ? location + newLength : location;
        };
        const qsizetype start = map(range.location, false);
        const qsizetype stop = std::max(start, map(range.end(), true));
        return {start, stop - start};
    }
};

} // namespace penwick
