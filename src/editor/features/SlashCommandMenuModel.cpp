#include "editor/features/SlashCommandMenuModel.h"

#include <algorithm>

namespace penwick {

SlashCommandMenuModel::SlashCommandMenuModel(QObject* parent) : QObject(parent) {}

QString SlashCommandMenuModel::headerQuery() const {
    const QString query = m_query;
    return query.isEmpty() ? QString() : u'"' + query + u'"';
}

void SlashCommandMenuModel::setSelectedIndex(int index) {
    if (m_items.isEmpty())
        return;
    m_selectedIndex = std::clamp(index, 0, int(m_items.size()) - 1);
}

std::optional<SlashCommandItem> SlashCommandMenuModel::selectedItem() const {
    const int index = m_selectedIndex;
    if (index < 0 || index >= m_items.size())
        return std::nullopt;
    return m_items.at(index);
}

void SlashCommandMenuModel::setContents(const QList<SlashCommandItem>& items,
                                        const QString& query) {
    m_items = items;
    m_query = query;
    m_selectedIndex = m_items.isEmpty() ? -1 : 0;
    emit itemsChanged();
}

void SlashCommandMenuModel::moveSelection(int delta) {
    const int count = int(m_items.size());
    if (count == 0)
        return;
    m_selectedIndex = ((m_selectedIndex + delta) % count + count) % count;
}

void SlashCommandMenuModel::choose(int index) {
    if (index >= 0 && index < m_items.size())
        emit chosen(index);
}

bool SlashCommandMenuModel::handleKey(SlashCommandExtension::MenuKey key) {
    using Key = SlashCommandExtension::MenuKey;
    switch (key) {
    case Key::up:
    case Key::down:
        if (m_items.isEmpty())
            return false;
        moveSelection(key == Key::up ? -1 : 1);
        return true;
    case Key::choose:
        if (m_items.isEmpty())
            return false;
        choose(m_selectedIndex);
        return true;
    case Key::dismiss:
        emit dismissRequested();
        return true;
    }
    return false;
}

QRectF SlashCommandMenuModel::panelFrame(const QRectF& caretRect, const QSizeF& size,
                                         const QRectF& screen) {
    qreal x = caretRect.left();
    qreal y = caretRect.bottom() + CaretGap;
    if (!screen.isValid())
        return QRectF(QPointF(x, y), size);
    if (y + size.height() > screen.bottom()) {
        const qreal above = caretRect.top() - CaretGap - size.height();
        // Above when it fits there; otherwise on whichever side has more room, then pushed in.
        if (above >= screen.top() ||
            caretRect.top() - screen.top() > screen.bottom() - caretRect.bottom())
            y = above;
    }
    y = std::max(screen.top(), std::min(y, screen.bottom() - size.height()));
    x = std::max(screen.left(), std::min(x, screen.right() - size.width()));
    return QRectF(QPointF(x, y), size);
}

} // namespace penwick
