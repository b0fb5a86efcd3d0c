#pragma once

#include "editor/core/EditorExtension.h"

namespace penwick {

// Lets Down and Up (without modifiers) carry the caret over a text attachment (image, table,
// rule) that stands on its own line: Down from just before the attachment's line puts the caret
// directly after the attachment, Up from directly after it puts the caret at the end of the line
// above. Anywhere else the keys pass on to the view's own caret movement.
class GapCursorExtension final : public EditorExtension {
public:
    QString name() const override { return QStringLiteral("gapCursor"); }
    int priority() const override;
    QList<KeyBinding> keyBindings() override;

    // True when the caret moved (the key is consumed).
    static bool moveForward(EditorContext& context);
    static bool moveBackward(EditorContext& context);
};

} // namespace penwick
