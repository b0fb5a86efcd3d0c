#include "editor/extensions/CommentExtension.h"

#include "editor/core/ExtensionCatalogue.h"
#include "editor/extensions/BlockRenderers.h"
#include "editor/extensions/ExtensionSupport.h"
#include "foundation/Clock.h"

namespace penwick {

int CommentExtension::priority() const {
    return ExtensionPriority::comment;
}

QColor CommentExtension::commentHighlight() {
    return QColor::fromRgbF(1.0f, 212.0f / 255, 59.0f / 255, 0.2f);
}

QString CommentExtension::threadKey(const QUuid& id) {
    return uuidText(id).toUpper();
}

EditorCommandMap CommentExtension::commands() {
    const auto self = sharedSelf<CommentExtension>();
    return {{QStringLiteral("addComment"),
             ext::action<CommentExtension>(self, [](auto& me, auto& c) { me.addComment(c); })},
            {QStringLiteral("resolveComment"),
             ext::action<CommentExtension>(self, [](auto& me, auto& c) { me.resolveComment(c); })}};
}

BlockBackgroundRendererList CommentExtension::blockBackgroundRenderers() {
    return {std::make_shared<RoundedFillRenderer>(TextKey::Comment, commentHighlight(), 2)};
}

void CommentExtension::select(const std::optional<CommentThread>& thread) {
    if (onSelectThread)
        onSelectThread(thread);
}

CommentThread* CommentExtension::threadAtCaret(EditorContext& context) {
    const QVariant value = context.attribute(TextKey::Comment, ext::selection(context).location);
    if (value.typeId() != QMetaType::QString)
        return nullptr;
    for (auto& thread : m_threads) {
        if (threadKey(thread.id) == value.toString())
            return &thread;
    }
    return nullptr;
}

void CommentExtension::addComment(EditorContext& context) {
    auto* storage = context.textStorage();
    if (!storage || storage->selectedRange().isEmpty())
        return;
    const TextRange selected = storage->selectedRange();
    CommentThread thread;
    thread.id = QUuid::createUuid();
    thread.anchorRange = {selected.location, selected.length};
    thread.comments.append(Comment{QUuid::createUuid(), QStringLiteral("Me"), QString(),
                                   m_clock.currentDateTime(), false});
    m_threads.append(thread);
    {
        UndoStep edit(context);
        storage->addAttribute(TextKey::Comment, threadKey(thread.id), selected);
    }
    select(thread);
}

void CommentExtension::resolveComment(EditorContext& context) {
    CommentThread* thread = threadAtCaret(context);
    if (!thread)
        return;
    thread->isResolved = true;
    // The mark is removed where it lies now: text typed before it has moved it away from the
    // range it was made with.
    if (auto* storage = context.textStorage()) {
        const QString key = threadKey(thread->id);
        QList<TextRange> marked;
        storage->enumerateAttribute(TextKey::Comment, {0, storage->length()},
                                    [&](const QVariant& value, TextRange range) {
                                        if (value.toString() == key)
                                            marked.append(range);
                                        return true;
                                    });
        UndoStep edit(context);
        for (const TextRange& range : marked)
            storage->removeAttribute(TextKey::Comment, range);
    }
    select(std::nullopt);
}

void CommentExtension::onSelectionUpdate(EditorContext& context) {
    const CommentThread* thread = threadAtCaret(context);
    select(thread ? std::optional<CommentThread>(*thread) : std::nullopt);
}

} // namespace penwick
