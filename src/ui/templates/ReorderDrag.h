#pragma once

#include "foundation/Scheduler.h"

#include <chrono>
#include <functional>
#include <memory>

namespace penwick {

// The live reordering of one grid (collections, or the templates of one collection): while an
// item is dragged, each entry of the pointer into another item moves the dragged item to that
// item's place in the store at once; the drop only ends the drag and keeps the dropped item
// hidden for a moment, so it fades in where it landed.
//
// Every way a drag ends clears it: a drop on a target (drop()), and a release outside every
// target or a cancel (end()), which the view calls once its drag has finished whatever the
// outcome. A drag that was left hanging would keep its item invisible.
//
// `Item` is compared by identity. Main thread only.
template <typename Item> class ReorderDrag {
public:
    using Pointer = std::shared_ptr<Item>;
    // Moves `dragged` to `target`'s place in the store.
    using ReorderStep = std::function<void(const Pointer& dragged, const Pointer& target)>;

    static constexpr std::chrono::milliseconds justDroppedDelay{350};

    ReorderDrag(Scheduler& scheduler, ReorderStep step, std::function<void()> changed)
        : m_scheduler(scheduler), m_step(std::move(step)), m_changed(std::move(changed)) {}
    ~ReorderDrag() { m_scheduler.cancel(m_resetTimer); }
    ReorderDrag(const ReorderDrag&) = delete;
    ReorderDrag& operator=(const ReorderDrag&) = delete;

    const Pointer& active() const { return m_active; }
    bool hasChangedLocation() const { return m_hasChangedLocation; }
    const Pointer& justDropped() const { return m_justDropped; }

    // Drawn as an empty slot: the dragged item once it has moved, and the item just dropped.
    bool isPlaceholder(const Item* item) const {
        return item &&
               ((m_active.get() == item && m_hasChangedLocation) || m_justDropped.get() == item);
    }

    void start(const Pointer& item) {
        m_active = item;
        m_hasChangedLocation = false;
        notify();
    }

    // The pointer entered `target`'s drop area.
    void enter(const Pointer& target) {
        if (!m_active || !target || m_active.get() == target.get()) {
            return;
        }
        m_hasChangedLocation = true;
        const Pointer dragged = m_active;
        m_step(dragged, target);
        notify();
    }

    // A drop on any target of the grid. Always accepted.
    bool drop() {
        const Pointer dropped = m_active;
        m_hasChangedLocation = false;
        m_justDropped = dropped;
        m_active.reset();
        // Only the newest drop's reset runs, so a quick second drop keeps its own pause.
        m_scheduler.cancel(m_resetTimer);
        m_resetTimer = m_scheduler.postAfter(justDroppedDelay, [this] {
            m_resetTimer = 0;
            m_justDropped.reset();
            notify();
        });
        notify();
        return true;
    }

    // The drag finished without reaching a target (released outside, or cancelled); after a
    // drop it changes nothing.
    void end() {
        if (!m_active && !m_hasChangedLocation) {
            return;
        }
        m_active.reset();
        m_hasChangedLocation = false;
        notify();
    }

private:
    void notify() {
        if (m_changed) {
            m_changed();
        }
    }

    Scheduler& m_scheduler;
    ReorderStep m_step;
    std::function<void()> m_changed;
    Pointer m_active;
    bool m_hasChangedLocation = false;
    Pointer m_justDropped;
    TimerId m_resetTimer = 0;
};

} // namespace penwick
