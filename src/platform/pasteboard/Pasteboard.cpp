#include "platform/pasteboard/Pasteboard.h"

#include <coroutine>
#include <functional>
#include <memory>

namespace penwick {

std::optional<QString> Pasteboard::string() const {
    if (const auto bytes = data(PasteboardType::Plain))
        return QString::fromUtf8(*bytes);
    return std::nullopt;
}

namespace {

// The first of a delivery and the deadline resumes the waiter; the other finds it gone.
struct DeliveryWait {
    bool done = false;
    bool delivered = false;
    std::coroutine_handle<> waiter;
    QMetaObject::Connection connection;
    TimerId timer = 0;

    void finish(bool wasDelivered) {
        if (done)
            return;
        done = true;
        delivered = wasDelivered;
        QObject::disconnect(connection);
        if (auto handle = std::exchange(waiter, nullptr))
            handle.resume();
    }
};

struct DeliveryAwaitable {
    std::shared_ptr<DeliveryWait> state;
    bool await_ready() const noexcept { return state->done; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { state->waiter = handle; }
    bool await_resume() const noexcept { return state->delivered; }
};

// Resumes when `count()` passes `sinceCount`, checked at each `signal`, or after `maxWait`.
template <typename Signal>
Task<bool> waitForCount(Pasteboard* board, Signal signal, std::function<qint64()> count,
                        Scheduler& scheduler, qint64 sinceCount, Duration maxWait) {
    if (count() > sinceCount)
        co_return true;
    auto state = std::make_shared<DeliveryWait>();
    state->connection = QObject::connect(board, signal, board, [state, count, sinceCount] {
        if (count() > sinceCount)
            state->finish(true);
    });
    state->timer = scheduler.postAfter(maxWait, [state] { state->finish(false); });
    DeliveryAwaitable awaitable{state};
    const bool passed = co_await awaitable;
    scheduler.cancel(state->timer);
    co_return passed;
}

} // namespace

Task<bool> Pasteboard::waitForDelivery(Scheduler& scheduler, qint64 sinceCount, Duration maxWait) {
    return waitForCount(
        this, &Pasteboard::delivered, [this] { return deliveryCount(); }, scheduler, sinceCount,
        maxWait);
}

Task<bool> Pasteboard::waitForTargetDelivery(Scheduler& scheduler, qint64 sinceCount,
                                             Duration maxWait) {
    return waitForCount(
        this, &Pasteboard::targetDelivered, [this] { return targetDeliveryCount(); }, scheduler,
        sinceCount, maxWait);
}

Task<PasteboardItem> Pasteboard::readPrimary(Scheduler& scheduler, QStringList types,
                                             Duration maxWait, std::optional<PasteTarget> heldBy) {
    Q_UNUSED(scheduler);
    Q_UNUSED(maxWait);
    if (heldBy && !primaryIsHeldBy(*heldBy))
        co_return PasteboardItem();
    const PasteboardItem whole = primaryContents();
    PasteboardItem wanted;
    for (const QString& type : types) {
        if (auto bytes = whole.data(type))
            wanted.set(type, std::move(*bytes));
    }
    co_return wanted;
}

Task<bool> Pasteboard::waitForChange(Scheduler& scheduler, qint64 sinceCount, Duration maxWait) {
    return waitForCount(
        this, &Pasteboard::changed, [this] { return changeCount(); }, scheduler, sinceCount,
        maxWait);
}

Task<bool> Pasteboard::waitForX11Owner(Scheduler& scheduler, X11Selection selection,
                                       Duration maxWait) {
    if (!m_bridgedToX11)
        co_return true;
    const int at = int(selection);
    // Named: g++ 12 destroys a temporary in a co_await expression twice.
    auto waiting = waitForCount(
        this, &Pasteboard::x11OwnerChanged, [this, at] { return m_x11Owners[at]; }, scheduler,
        m_x11OwnersAtWrite[at], maxWait);
    co_return co_await waiting;
}

void Pasteboard::noteX11Write(X11Selection selection) {
    m_x11OwnersAtWrite[int(selection)] = m_x11Owners[int(selection)];
}

void Pasteboard::noteX11Owner(X11Selection selection) {
    ++m_x11Owners[int(selection)];
    emit x11OwnerChanged();
}

} // namespace penwick
