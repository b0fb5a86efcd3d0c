#pragma once

#include "editor/core/EditorExtension.h"
#include "foundation/Scheduler.h"

#include <QColor>

#include <functional>
#include <optional>

namespace penwick {

// One coloured stretch of code, in document positions.
struct HighlightSpan {
    TextRange range;
    QColor color;
    friend bool operator==(const HighlightSpan&, const HighlightSpan&) = default;
};

// Colours the code in code blocks with a few language-neutral patterns. The colours are the
// editor's syntax decorations, which the view draws, never document attributes, so copying or
// saving code carries none of them. A pass runs 0.2 s after the last edit.
class SyntaxHighlightExtension final : public EditorExtension {
public:
    // `scheduler` runs the delayed pass.
    explicit SyntaxHighlightExtension(Scheduler& scheduler);
    ~SyntaxHighlightExtension() override;

    QString name() const override { return QStringLiteral("syntaxHighlight"); }
    int priority() const override;
    void onUpdate(EditorContext& context) override;

    static const QStringList& keywords();
    // The colours of `code`, relative to its start; later patterns win where they overlap.
    static QList<HighlightSpan> highlightSpans(const QString& code);

    void scheduleHighlight(EditorContext& context);
    void highlightCodeBlocks(EditorContext& context);
    const QList<HighlightSpan>& highlights() const { return m_highlights; }
    // Told after every pass that changed the colours.
    std::function<void()> onHighlightsChanged;

private:
    Scheduler* m_scheduler;
    std::optional<TimerId> m_pending;
    QList<HighlightSpan> m_highlights;
};

} // namespace penwick
