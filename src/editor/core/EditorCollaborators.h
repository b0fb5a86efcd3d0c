#pragma once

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
    // neither offers nor reads RTF on the clipboard.
    std::shared_ptr<const RichTextCodec> codec;
};

} // namespace penwick
