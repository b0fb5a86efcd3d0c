#include "editor/extensions/MentionExtension.h"

#include "editor/core/ExtensionCatalogue.h"
#include "editor/extensions/ExtensionSupport.h"
#include "palette/ThemeColors.h"

namespace penwick {

int MentionExtension::priority() const {
    return ExtensionPriority::mention;
}

QColor MentionExtension::mentionBackground() {
    return colorFromHex(u"E8F0FE");
}

QColor MentionExtension::mentionTextColor() {
    return colorFromHex(u"1A73E8");
}

AttributedText MentionExtension::token(const QString& id, const QString& label) {
    TextAttributes attributes = EditorContext::defaultTypingAttributes();
    TextFont font;
    font.pointSize = 12;
    font.weight = TextFont::Medium;
    attributes.insert(TextKey::Mention, id);
    attributes.insert(TextKey::BackgroundColor, QVariant::fromValue(mentionBackground()));
    attributes.insert(TextKey::ForegroundColor, QVariant::fromValue(mentionTextColor()));
    attributes.insert(TextKey::Font, QVariant::fromValue(font));
    return AttributedText(QStringLiteral("{{") + label + QStringLiteral("}}"), attributes);
}

EditorCommandMap MentionExtension::commands() {
    return {{QStringLiteral("insertMention"),
             ext::action<MentionExtension>(sharedSelf<MentionExtension>(), [](auto& me, auto& c) {
                 me.insertMention(QStringLiteral("placeholder"), QStringLiteral("variable"), c);
             })}};
}

void MentionExtension::insertMention(const QString& id, const QString& label,
                                     EditorContext& context) {
    auto* storage = context.textStorage();
    if (!storage)
        return;
    const TextRange selected = storage->selectedRange();
    if (!m_isTracking) {
        context.insertText(token(id, label), selected);
        return;
    }
    if (m_triggerLocation <= selected.location) {
        context.insertText(token(id, label),
                           {m_triggerLocation, selected.location - m_triggerLocation});
    }
    close();
}

void MentionExtension::open(TriggerType type, qsizetype location, EditorContext& context) {
    m_isTracking = true;
    m_triggerType = type;
    m_triggerLocation = location;
    if (onTrigger)
        onTrigger(QString(), windowRect(context, {location, 0}));
}

void MentionExtension::close() {
    m_isTracking = false;
    if (onDismiss)
        onDismiss();
}

QRectF MentionExtension::windowRect(EditorContext& context, TextRange range) const {
    const QRectF screen = context.firstRect(range).value_or(QRectF());
    return context.convertToWindow(screen).value_or(screen);
}

void MentionExtension::onUpdate(EditorContext& context) {
    auto* storage = context.textStorage();
    if (!storage)
        return;
    const qsizetype caret = storage->selectedRange().location;
    const QString text = storage->string();
    if (caret <= 0) {
        if (m_isTracking)
            close();
        return;
    }
    if (caret > text.size())
        return;
    if (!m_isTracking && text.at(caret - 1) == u'@') {
        open(TriggerType::at, caret - 1, context);
        return;
    }
    if (!m_isTracking && caret >= 2 && text.mid(caret - 2, 2) == QStringLiteral("{{")) {
        open(TriggerType::braces, caret - 2, context);
        return;
    }
    if (!m_isTracking)
        return;
    const qsizetype queryStart = m_triggerLocation + (m_triggerType == TriggerType::at ? 1 : 2);
    if (queryStart < caret) {
        const QString query = text.mid(queryStart, caret - queryStart);
        if (query.contains(u' ') || query.contains(u'\n'))
            close();
        else if (onTrigger)
            onTrigger(query, windowRect(context, storage->selectedRange()));
        return;
    }
    if (m_triggerLocation >= caret)
        close();
}

} // namespace penwick
