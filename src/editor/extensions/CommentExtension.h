#pragma once

#include "editor/core/EditorExtension.h"
#include "editor/core/ReviewRecords.h"

#include <QColor>

#include <functional>
#include <optional>

namespace penwick {

class Clock;

// Comment threads anchored on stretches of text through "penwick.comment" (the thread id).
// Threads live in memory for the open document; their ranges are saved by the annotations.
class CommentExtension final : public MarkExtension {
public:
    // `clock` stamps new comments.
    explicit CommentExtension(const Clock& clock) : m_clock(clock) {}

    QString name() const override { return QStringLiteral("comment"); }
    MarkType markType() const override { return MarkType::custom(); }
    int priority() const override;
    EditorCommandMap commands() override;
    BlockBackgroundRendererList blockBackgroundRenderers() override;
    void onSelectionUpdate(EditorContext& context) override;

    static QColor commentHighlight();
    // The attribute value of a thread.
    static QString threadKey(const QUuid& id);

    const QList<CommentThread>& threads() const { return m_threads; }
    std::function<void(const std::optional<CommentThread>&)> onSelectThread;

    void addComment(EditorContext& context);
    void resolveComment(EditorContext& context);
    // The thread whose id the character at the caret carries.
    CommentThread* threadAtCaret(EditorContext& context);

private:
    void select(const std::optional<CommentThread>& thread);

    const Clock& m_clock;
    QList<CommentThread> m_threads;
};

} // namespace penwick
