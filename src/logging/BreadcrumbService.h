#pragma once

#include "foundation/Clock.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace penwick {

class SerialWorker;

// Keeps the last 50 notable events so a crash or non-fatal report tells what the program was
// doing just before. All ring state is touched only by the service's own serial executor; callers
// hand breadcrumbs over without waiting.
class BreadcrumbService {
public:
    enum class BreadcrumbType { navigation, userAction, system, state, error };

    struct Breadcrumb {
        QDateTime timestamp;
        BreadcrumbType type = BreadcrumbType::state;
        QString category;
        QString message;
    };

    static constexpr int kCapacity = 50;
    // An identical message accepted less than this long ago is a repeat.
    static constexpr qint64 kRepeatWindowMsecs = 500;

    // `serial` runs the service's work one item at a time; `mainThread` runs the crash-key writes.
    using Executor = std::function<void(std::function<void()>)>;
    BreadcrumbService(const Clock& clock, Executor serial, Executor mainThread);
    ~BreadcrumbService();

    // The process-wide instance: its own background queue, and the main thread's scheduler for
    // the crash keys. Never destroyed.
    static BreadcrumbService& shared();

    // Hands a breadcrumb to the service; returns at once.
    void add(const QString& message, BreadcrumbType type, const QString& category);

    // Every breadcrumb in the ring as its line, oldest first. Only on the service's executor.
    QStringList formattedBreadcrumbs() const;
    int count() const { return m_count; }

    // Calls the crash-keys hook for "last_screen", "recent_trail" and "breadcrumb_count".
    static void writeCrashKeys(const QString& lastScreen, const QString& trail, int count);

    static QString typeName(BreadcrumbType type);
    static std::optional<BreadcrumbType> typeFromName(QStringView name);
    static QString formatLine(BreadcrumbType type, const QString& category, const QString& message);

    using CrashKeysHook = std::function<void(const QString& value, const QString& key)>;
    static void setCrashKeysHook(CrashKeysHook hook);
    static CrashKeysHook crashKeysHook();

    // Tests point the shared instance at a virtual clock and scheduler; work already queued on
    // the previous executor still runs there.
    void setExecutors(const Clock& clock, Executor serial, Executor mainThread);
    // Blocks until the default background queue is idle. For tests of the threaded path.
    void drainBackgroundQueue();
    // Empties the ring and forgets the last message. For tests, while nothing is queued.
    void resetForTesting();

private:
    struct KeyValues {
        QString lastScreen;
        QString trail;
        int count = 0;
    };

    void drainInbox();
    void addOnExecutor(const QString& message, BreadcrumbType type, const QString& category);
    const Breadcrumb& held(int indexFromOldest) const;
    QString lastScreen() const;
    void scheduleCrashKeys(KeyValues values);

    struct Executors {
        const Clock* clock;
        Executor serial;
        Executor mainThread;
    };
    std::shared_ptr<const Executors> executors() const;

    mutable std::mutex m_executorsMutex;
    std::shared_ptr<const Executors> m_executors;
    std::unique_ptr<SerialWorker> m_background;

    // Breadcrumbs handed over and not yet taken by the executor. One drain task runs for a
    // whole burst, so a log line costs a short lock and no allocation of its own.
    struct Pending {
        QString message;
        BreadcrumbType type;
        QString category;
    };
    static constexpr std::size_t kMaxPending = 4096;
    std::mutex m_inboxMutex;
    std::vector<Pending> m_inbox;
    std::vector<Pending> m_draining;

    // Executor-only state.
    std::array<std::optional<Breadcrumb>, kCapacity> m_buffer;
    int m_writeIndex = 0;
    int m_count = 0;
    QString m_lastMessage;
    QDateTime m_lastTimestamp;

    // Crash-key writes waiting for the main thread: only the newest values matter, so a burst of
    // breadcrumbs queues one main-thread task rather than one each.
    std::mutex m_keysMutex;
    std::optional<KeyValues> m_pendingKeys;
};

} // namespace penwick
