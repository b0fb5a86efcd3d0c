#include "editor/core/EditorDecorations.h"

#include <algorithm>

namespace penwick {

void EditorDecorations::index(Set& set) {
    std::stable_sort(set.items.begin(), set.items.end(), [](const auto& a, const auto& b) {
        return a.range.location < b.range.location;
    });
    set.longest = 0;
    for (const Decoration& item : std::as_const(set.items))
        set.longest = std::max(set.longest, item.range.length);
}

void EditorDecorations::set(DecorationKind kind, QList<Decoration> decorations) {
    decorations.removeIf([](const Decoration& d) { return d.range.length <= 0; });
    Set fresh{std::move(decorations), 0};
    index(fresh);
    Set& current = m_sets[std::size_t(kind)];
    if (fresh.items == current.items)
        return;
    current = std::move(fresh);
    emit changed(kind);
}

const QList<Decoration>& EditorDecorations::decorations(DecorationKind kind) const {
    return m_sets[std::size_t(kind)].items;
}

bool EditorDecorations::isEmpty() const {
    return std::all_of(m_sets.begin(), m_sets.end(),
                       [](const Set& set) { return set.items.isEmpty(); });
}

void EditorDecorations::visit(
    TextRange range, const std::function<void(DecorationKind, const Decoration&)>& visitor) const {
    for (DecorationKind kind : stackingOrder) {
        const Set& set = m_sets[std::size_t(kind)];
        // Sorted by location, so only those starting before the range's end and no further
        // back than the longest decoration can meet it.
        const auto stop =
            std::partition_point(set.items.begin(), set.items.end(), [&](const Decoration& d) {
                return d.range.location < range.end();
            });
        auto start = std::partition_point(set.items.begin(), stop, [&](const Decoration& d) {
            return d.range.location + set.longest <= range.location;
        });
        for (auto it = start; it != stop; ++it) {
            if (it->range.intersects(range) ||
                (range.isEmpty() && it->range.contains(range.location)))
                visitor(kind, *it);
        }
    }
}

void EditorDecorations::follow(const TextChange& change) {
    if (change.oldLength == 0 && change.newLength == 0)
        return;
    for (DecorationKind kind : stackingOrder) {
        Set& set = m_sets[std::size_t(kind)];
        if (set.items.isEmpty())
            continue;
        bool dropped = false;
        QList<Decoration> kept;
        kept.reserve(set.items.size());
        for (const Decoration& item : std::as_const(set.items)) {
            if (const auto moved = change.follow(item.range)) {
                kept.append(item);
                kept.last().range = *moved;
            } else {
                dropped = true;
            }
        }
        set.items = std::move(kept);
        // Moving keeps the order; only a dropped decoration changes what is shown.
        if (dropped) {
            index(set);
            emit changed(kind);
        }
    }
}

} // namespace penwick
