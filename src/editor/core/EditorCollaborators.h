#pragma once

#include "editor/core/HtmlCodec.h"
#include "editor/core/RichTextCodec.h"

#include <memory>

namespace penwick {

class Clock;
class Scheduler;

// What an editor takes from outside itself. The scheduler and the clock outlive every editor and
// every extension catalogue made with them.
struct EditorCollaborators {
    // Runs the input rules on the turn after a keystroke, and the delayed syntax colouring.
    Scheduler& scheduler;
    // Stamps new comments.
    const Clock& clock;
    // Reads and writes the stored rich forms; with none the editor loads plain text only and
    // offers no rich clipboard data.
    std::shared_ptr<const RichTextCodec> codec;
    // Writes the HTML the editor copies and reads the HTML pasted into it; with none the editor
    // offers no HTML and reads pasted HTML as the plain text that comes with it.
    std::shared_ptr<const HtmlCodec> html;
};

} // namespace penwick
