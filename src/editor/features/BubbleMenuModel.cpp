#include "editor/features/BubbleMenuModel.h"

#include "editor/core/EditorContext.h"

namespace penwick {

namespace {

struct Entry {
    const char* command;
    const char* flag; // empty: the command has no toolbar flag
    const char* label;
};

constexpr Entry kEntries[] = {
    {"toggleBold", "isBold", "Bold"},
    {"toggleItalic", "isItalic", "Italic"},
    {"toggleUnderline", "isUnderline", "Underline"},
    {"toggleStrikethrough", "isStrikethrough", "Strikethrough"},
    {"toggleInlineCode", "", "Code"},
    {"toggleHighlight", "", "Highlight"},
    {"insertLink", "", "Link"},
};

} // namespace

BubbleMenuModel::BubbleMenuModel(EditorContext& context, QObject* parent)
    : QObject(parent), m_context(&context) {
    connect(&context, &EditorContext::toolbarStateChanged, this, &BubbleMenuModel::refresh);
    connect(&context, &EditorContext::extensionsChanged, this, &BubbleMenuModel::refresh);
    refresh();
}

void BubbleMenuModel::refresh() {
    QList<BubbleMenuItem> items;
    if (m_context) {
        const auto& commands = m_context->commandRegistry();
        const ToolbarState state = m_context->toolbarState();
        for (const auto& entry : kEntries) {
            const QString command = QString::fromLatin1(entry.command);
            if (!commands.contains(command))
                continue;
            const QString flag = QString::fromLatin1(entry.flag);
            items.append({command, QString::fromLatin1(entry.label),
                          !flag.isEmpty() && state.value(flag, false)});
        }
    }
    if (items == m_items)
        return;
    m_items = items;
    emit itemsChanged();
}

bool BubbleMenuModel::trigger(const QString& command) {
    return m_context && m_context->executeCommand(command);
}

QRectF BubbleMenuModel::menuFrame(const QRectF& selectionRect, const QSizeF& size,
                                  const QRectF& area) {
    qreal x = selectionRect.center().x() - size.width() / 2;
    qreal y = selectionRect.top() - SelectionGap - size.height();
    if (!area.isValid())
        return QRectF(QPointF(x, y), size);
    if (y < area.top())
        y = selectionRect.bottom() + SelectionGap;
    // A selection filling the area leaves room on neither side: the menu covers some of it.
    y = std::max(area.top(), std::min(y, area.bottom() - size.height()));
    x = std::max(area.left(), std::min(x, area.right() - size.width()));
    return QRectF(QPointF(x, y), size);
}

} // namespace penwick
