#pragma once

#include <QString>

#include <optional>

namespace penwick {

class EditorContext;
class TextStorage;

// What Return does in the native template editor before (or instead of) the line break: in a
// list it writes the next item's marker, moves an empty nested item one level out or ends the
// list on an empty top-level item; in a code block, block quote or heading with text it keeps
// the new line in the block; on a blank line of such a block it ends the block.
namespace ReturnKeyHandling {

// Return pressed with the caret at `location`. True lets the ordinary line break through (after
// the typing attributes were prepared); false means the key was handled here.
bool handleReturn(EditorContext& context, qsizetype location);

// "3. text" gives 3; none without a number before the first ".", or without a space after it.
std::optional<qint64> parseOrderedNumber(const QString& text);

// Whether the paragraph before `start` is a blank line of a code block: a second blank code
// line in a row ends the block.
bool isEmptyCodeLineBefore(qsizetype start, const TextStorage& storage);

} // namespace ReturnKeyHandling

} // namespace penwick
