#pragma once

#include "editor/core/EditorExtension.h"

#include <QColor>
#include <QRectF>

#include <functional>

namespace penwick {

// Inserts mention tokens ("{{label}}" carrying "penwick.mention") and follows the two triggers,
// "@" and "{{", reporting the typed query to the host while one is open.
class MentionExtension final : public MarkExtension {
public:
    enum class TriggerType { at, braces };

    QString name() const override { return QStringLiteral("mention"); }
    MarkType markType() const override { return MarkType::custom(); }
    int priority() const override;
    EditorCommandMap commands() override;
    void onUpdate(EditorContext& context) override;

    static QColor mentionBackground();
    static QColor mentionTextColor();
    static AttributedText token(const QString& id, const QString& label);

    void insertMention(const QString& id, const QString& label, EditorContext& context);

    bool isTracking() const { return m_isTracking; }
    qsizetype triggerLocation() const { return m_triggerLocation; }
    TriggerType triggerType() const { return m_triggerType; }

    // The query and the rectangle of the trigger (when it opens) or of the selection (as the
    // query grows), in the coordinates of the view's window, or of the screen outside a window;
    // empty when the view cannot tell where the text is drawn.
    std::function<void(const QString& query, const QRectF& anchor)> onTrigger;
    std::function<void()> onDismiss;

private:
    void open(TriggerType type, qsizetype location, EditorContext& context);
    void close();
    QRectF windowRect(EditorContext& context, TextRange range) const;

    bool m_isTracking = false;
    qsizetype m_triggerLocation = 0;
    TriggerType m_triggerType = TriggerType::at;
};

} // namespace penwick
