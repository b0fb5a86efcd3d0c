#pragma once

#include "foundation/Clock.h"
#include "foundation/Scheduler.h"
#include "platform/cloud/AnalyticsSink.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace penwick {

class UserDefaults;

// One user-property operation: a set replaces the value, a set-once applies only when the user
// has no value for the key yet.
struct UserPropertyOperation {
    enum class Kind { set, setOnce };
    Kind kind = Kind::set;
    QString key;
    QVariant value;
};

// The program's narrow view of the product-analytics client.
class AnalyticsClientProtocol {
public:
    virtual ~AnalyticsClientProtocol() = default;
    virtual void track(const QString& eventType, const std::optional<QVariantMap>& properties) = 0;
    virtual void flush() = 0;
    virtual void setUserId(const QString& userId) = 0;
    virtual void identify(const std::vector<UserPropertyOperation>& operations) = 0;
    virtual void reset() = 0;
};

// The settings the analytics service creates its client with.
struct AnalyticsClientSettings {
    QString projectKey;
    int flushQueueSize = 30;
    int flushIntervalMillis = 30000;
    int flushMaxRetries = 6;
    qint64 minTimeBetweenSessionsMillis = 300000;
    int identifyBatchIntervalMillis = 30000;
    // -1: no limit of its own (batches that keep failing are dropped after their retries).
    int maxQueuedEvents = -1;
    bool optOut = false;
    bool flushEventsOnClose = true;
    bool trackSessionEvents = true;
    // "application_installed" or "application_updated", then "application_opened", when the
    // client starts; needs storage to tell an update from a first start.
    bool trackAppLifecycle = true;
    QString appVersion;
    QString serverZone = QStringLiteral("EU");
};

// Queues events with the current user, device and session, and uploads them in batches to its
// sink: when 30 are queued, every 30 seconds, and on flush(). A batch the sink refuses is
// retried at the next upload, and given up after its retries. Main-thread confined; no call
// blocks on the upload or fails.
class AnalyticsClient final : public AnalyticsClientProtocol {
public:
    AnalyticsClient(AnalyticsClientSettings settings, std::unique_ptr<AnalyticsSink> sink,
                    Scheduler& scheduler, const Clock& clock, UserDefaults* storage = nullptr);
    ~AnalyticsClient() override;

    void track(const QString& eventType, const std::optional<QVariantMap>& properties) override;
    void flush() override;
    void setUserId(const QString& userId) override;
    void identify(const std::vector<UserPropertyOperation>& operations) override;
    void reset() override;

    const AnalyticsClientSettings& settings() const { return m_settings; }
    std::optional<QString> userId() const { return m_userId; }
    QString deviceId() const { return m_deviceId; }
    qint64 sessionId() const { return m_sessionId; }
    std::size_t queuedCount() const { return m_queue.size(); }
    bool isUploading() const { return m_uploading; }

    static constexpr int kMaxBatchSize = 1000;

private:
    void enqueue(QJsonObject record);
    QJsonObject makeRecord(const QString& eventType, const QVariantMap& properties, qint64 timeMs,
                           qint64 sessionId) const;
    void touchSession(qint64 nowMs);
    void scheduleFlush();
    void uploadNext();
    void finishUpload(bool ok);
    static QString newDeviceId();
    void trackLifecycle();

    AnalyticsClientSettings m_settings;
    std::unique_ptr<AnalyticsSink> m_sink;
    Scheduler& m_scheduler;
    const Clock& m_clock;
    UserDefaults* m_storage;

    std::optional<QString> m_userId;
    QString m_deviceId;
    qint64 m_sessionId = -1;
    qint64 m_lastEventMs = -1;
    qint64 m_nextEventId = 1;

    std::deque<QJsonObject> m_queue;
    // The batch in flight or waiting for its retry, and how many times it has failed.
    QJsonArray m_batch;
    int m_batchFailures = 0;
    bool m_uploading = false;
    bool m_flushAgain = false;
    std::optional<TimerId> m_flushTimer;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace penwick
