#pragma once

#include "editor/core/EditorExtension.h"

#include <QRectF>

#include <functional>
#include <optional>

namespace penwick {

// The hook-up point for a paragraph drag handle. It has no behaviour of its own: a host that
// draws a handle beside the hovered paragraph reports through these fields, and nothing in the
// editor sets, reads or calls them today.
class DragHandleExtension final : public EditorExtension {
public:
    QString name() const override { return QStringLiteral("dragHandle"); }
    int priority() const override;

    std::function<void(TextRange paragraph, const QRectF& rect)> onShowHandle;
    std::function<void()> onHideHandle;
    std::function<void(TextRange paragraph)> onDragStart;
    std::function<void(TextRange paragraph, int destination)> onDragEnd;
    std::optional<TextRange> hoveredParagraphRange;
};

} // namespace penwick
