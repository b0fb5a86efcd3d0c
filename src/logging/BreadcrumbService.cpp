#include "logging/BreadcrumbService.h"

#include "foundation/QtScheduler.h"
#include "foundation/SerialWorker.h"
#include "logging/Log.h"

#include <algorithm>
#include <atomic>

namespace penwick {

namespace {

std::atomic<std::shared_ptr<const BreadcrumbService::CrashKeysHook>>& crashKeysSlot() {
    static auto* slot = new std::atomic<std::shared_ptr<const BreadcrumbService::CrashKeysHook>>();
    return *slot;
}

constexpr std::array<const char*, 5> kTypeNames = {"navigation", "userAction", "system", "state",
                                                   "error"};

constexpr int kTrailLength = 5;

// Breadcrumbs only compare and keep instants; UTC skips the time-zone lookup that local time
// costs on every call.
class UtcClock final : public Clock {
public:
    QDateTime currentDateTime() const override { return QDateTime::currentDateTimeUtc(); }
};

} // namespace

BreadcrumbService::BreadcrumbService(const Clock& clock, Executor serial, Executor mainThread) {
    setExecutors(clock, std::move(serial), std::move(mainThread));
}

BreadcrumbService::~BreadcrumbService() {
    // The worker may still be draining into the ring: stop it before the ring goes.
    m_background.reset();
}

BreadcrumbService& BreadcrumbService::shared() {
    static const UtcClock clock;
    static auto* instance = new BreadcrumbService(clock, {}, {});
    return *instance;
}

void BreadcrumbService::setExecutors(const Clock& clock, Executor serial, Executor mainThread) {
    if (!serial) {
        std::lock_guard lock(m_executorsMutex);
        if (!m_background)
            m_background = std::make_unique<SerialWorker>(
                QStringLiteral("breadcrumbs"), QtScheduler::main(),
                SerialWorker::Options{.capacity = 4096,
                                      .gatheringDelay = std::chrono::milliseconds(1)});
        serial = [queue = m_background.get()](std::function<void()> work) {
            queue->post(std::move(work));
        };
    }
    if (!mainThread) {
        mainThread = [](std::function<void()> work) { QtScheduler::main().post(std::move(work)); };
    }
    auto next = std::make_shared<const Executors>(
        Executors{&clock, std::move(serial), std::move(mainThread)});
    std::lock_guard lock(m_executorsMutex);
    m_executors = std::move(next);
}

std::shared_ptr<const BreadcrumbService::Executors> BreadcrumbService::executors() const {
    std::lock_guard lock(m_executorsMutex);
    return m_executors;
}

void BreadcrumbService::drainBackgroundQueue() {
    SerialWorker* queue = nullptr;
    {
        std::lock_guard lock(m_executorsMutex);
        queue = m_background.get();
    }
    if (queue)
        queue->waitUntilIdle();
}

void BreadcrumbService::resetForTesting() {
    {
        std::lock_guard lock(m_inboxMutex);
        m_inbox.clear();
    }
    m_buffer.fill(std::nullopt);
    m_writeIndex = 0;
    m_count = 0;
    m_lastMessage.clear();
    m_lastTimestamp = QDateTime();
    std::lock_guard lock(m_keysMutex);
    m_pendingKeys.reset();
}

void BreadcrumbService::add(const QString& message, BreadcrumbType type, const QString& category) {
    bool startDrain = false;
    {
        std::lock_guard lock(m_inboxMutex);
        if (m_inbox.size() >= kMaxPending) {
            // Only the newest 50 survive the ring anyway: make room by forgetting the oldest half.
            m_inbox.erase(m_inbox.begin(), m_inbox.begin() + kMaxPending / 2);
        }
        m_inbox.push_back(Pending{message, type, category});
        startDrain = m_inbox.size() == 1;
    }
    if (startDrain)
        executors()->serial([this] { drainInbox(); });
}

void BreadcrumbService::drainInbox() {
    {
        std::lock_guard lock(m_inboxMutex);
        m_draining.swap(m_inbox);
    }
    for (const Pending& pending : m_draining)
        addOnExecutor(pending.message, pending.type, pending.category);
    m_draining.clear(); // keeps its capacity for the next burst
}

void BreadcrumbService::addOnExecutor(const QString& message, BreadcrumbType type,
                                      const QString& category) {
    const auto current = executors();
    const QDateTime now = current->clock->currentDateTime();
    // A wall clock set back would otherwise make every later copy of the message look like a
    // repeat until the clock caught up again.
    const qint64 gap = m_lastTimestamp.isValid() ? m_lastTimestamp.msecsTo(now) : -1;
    if (message == m_lastMessage && gap >= 0 && gap < kRepeatWindowMsecs)
        return;
    m_lastMessage = message;
    m_lastTimestamp = now;

    m_buffer[static_cast<std::size_t>(m_writeIndex)] = Breadcrumb{now, type, category, message};
    m_writeIndex = (m_writeIndex + 1) % kCapacity;
    m_count = std::min(m_count + 1, kCapacity);

    Log::forwardToCrashLog(formatLine(type, category, message));

    // Only the newest few make the trail: format those, not the whole ring, for every line.
    QStringList trail;
    for (int i = std::max(0, m_count - kTrailLength); i < m_count; ++i) {
        const Breadcrumb& crumb = held(i);
        trail.append(formatLine(crumb.type, crumb.category, crumb.message));
    }
    scheduleCrashKeys(KeyValues{lastScreen(), trail.join(QStringLiteral(" -> ")), m_count});
}

const BreadcrumbService::Breadcrumb& BreadcrumbService::held(int indexFromOldest) const {
    const int slot =
        m_count < kCapacity ? indexFromOldest : (m_writeIndex + indexFromOldest) % kCapacity;
    return *m_buffer[static_cast<std::size_t>(slot)];
}

QStringList BreadcrumbService::formattedBreadcrumbs() const {
    QStringList lines;
    lines.reserve(m_count);
    for (int i = 0; i < m_count; ++i) {
        const Breadcrumb& crumb = held(i);
        lines.append(formatLine(crumb.type, crumb.category, crumb.message));
    }
    return lines;
}

QString BreadcrumbService::lastScreen() const {
    for (int i = m_count - 1; i >= 0; --i) {
        const Breadcrumb& crumb = held(i);
        if (crumb.type == BreadcrumbType::navigation)
            return crumb.message;
    }
    return QStringLiteral("unknown");
}

void BreadcrumbService::scheduleCrashKeys(KeyValues values) {
    {
        std::lock_guard lock(m_keysMutex);
        const bool alreadyScheduled = m_pendingKeys.has_value();
        m_pendingKeys = std::move(values);
        if (alreadyScheduled)
            return;
    }
    executors()->mainThread([this] {
        std::optional<KeyValues> keys;
        {
            std::lock_guard lock(m_keysMutex);
            keys.swap(m_pendingKeys);
        }
        if (keys)
            writeCrashKeys(keys->lastScreen, keys->trail, keys->count);
    });
}

void BreadcrumbService::writeCrashKeys(const QString& lastScreen, const QString& trail, int count) {
    const auto hook = crashKeysSlot().load();
    if (!hook)
        return;
    (*hook)(lastScreen, QStringLiteral("last_screen"));
    (*hook)(trail, QStringLiteral("recent_trail"));
    (*hook)(QString::number(count), QStringLiteral("breadcrumb_count"));
}

QString BreadcrumbService::typeName(BreadcrumbType type) {
    return QString::fromLatin1(kTypeNames[static_cast<std::size_t>(type)]);
}

std::optional<BreadcrumbService::BreadcrumbType> BreadcrumbService::typeFromName(QStringView name) {
    for (std::size_t i = 0; i < kTypeNames.size(); ++i) {
        if (name == QLatin1String(kTypeNames[i]))
            return static_cast<BreadcrumbType>(i);
    }
    return std::nullopt;
}

QString BreadcrumbService::formatLine(BreadcrumbType type, const QString& category,
                                      const QString& message) {
    return QLatin1Char('[') + typeName(type) + QLatin1Char(':') + category + QStringLiteral("] ") +
           message;
}

void BreadcrumbService::setCrashKeysHook(CrashKeysHook hook) {
    std::shared_ptr<const CrashKeysHook> next;
    if (hook)
        next = std::make_shared<const CrashKeysHook>(std::move(hook));
    crashKeysSlot().store(std::move(next));
}

BreadcrumbService::CrashKeysHook BreadcrumbService::crashKeysHook() {
    auto hook = crashKeysSlot().load();
    return hook ? *hook : CrashKeysHook{};
}

} // namespace penwick
