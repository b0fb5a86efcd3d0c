#include "platform/cloud/AnalyticsClient.h"

#include "foundation/UserDefaults.h"
#include "platform/log/SystemLog.h"

#include <QUuid>

namespace penwick {

namespace {
const QString kDeviceIdKey = QStringLiteral("analyticsDeviceId");
const QString kAppVersionKey = QStringLiteral("analyticsAppVersion");

SystemLogger analyticsLogger() {
    return SystemLogger(QStringLiteral("com.vantu.penwick"), QStringLiteral("analytics"));
}
} // namespace

AnalyticsClient::AnalyticsClient(AnalyticsClientSettings settings,
                                 std::unique_ptr<AnalyticsSink> sink, Scheduler& scheduler,
                                 const Clock& clock, UserDefaults* storage)
    : m_settings(std::move(settings)), m_sink(std::move(sink)), m_scheduler(scheduler),
      m_clock(clock), m_storage(storage) {
    if (m_storage)
        m_deviceId = m_storage->stringValue(kDeviceIdKey).value_or(QString());
    if (m_deviceId.isEmpty()) {
        m_deviceId = newDeviceId();
        if (m_storage)
            m_storage->setValue(kDeviceIdKey, m_deviceId);
    }
    if (m_settings.trackAppLifecycle && !m_settings.optOut && m_storage)
        trackLifecycle();
}

void AnalyticsClient::trackLifecycle() {
    const QString version = m_settings.appVersion;
    const std::optional<QString> previous = m_storage->stringValue(kAppVersionKey);
    if (!previous) {
        track(QStringLiteral("application_installed"),
              QVariantMap{{QStringLiteral("version"), version}});
    } else if (*previous != version) {
        track(QStringLiteral("application_updated"),
              QVariantMap{{QStringLiteral("version"), version},
                          {QStringLiteral("previous_version"), *previous}});
    }
    m_storage->setValue(kAppVersionKey, version);
    track(QStringLiteral("application_opened"), QVariantMap{{QStringLiteral("version"), version}});
}

AnalyticsClient::~AnalyticsClient() {
    if (m_flushTimer)
        m_scheduler.cancel(*m_flushTimer);
    // The last chance to hand over what is queued; a sink that answers later is not waited for.
    if (m_settings.flushEventsOnClose && !m_uploading && (!m_queue.empty() || !m_batch.isEmpty()))
        uploadNext();
    *m_alive = false;
}

QString AnalyticsClient::newDeviceId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QJsonObject AnalyticsClient::makeRecord(const QString& eventType, const QVariantMap& properties,
                                        qint64 timeMs, qint64 sessionId) const {
    QJsonObject record{
        {QStringLiteral("event_type"), eventType},
        {QStringLiteral("device_id"), m_deviceId},
        {QStringLiteral("session_id"), sessionId},
        {QStringLiteral("time"), timeMs},
        {QStringLiteral("event_id"), m_nextEventId},
        {QStringLiteral("insert_id"), QUuid::createUuid().toString(QUuid::WithoutBraces)}};
    if (!properties.isEmpty())
        record.insert(QStringLiteral("event_properties"), QJsonObject::fromVariantMap(properties));
    if (m_userId)
        record.insert(QStringLiteral("user_id"), *m_userId);
    return record;
}

void AnalyticsClient::touchSession(qint64 nowMs) {
    const bool continues =
        m_sessionId >= 0 && nowMs - m_lastEventMs < m_settings.minTimeBetweenSessionsMillis;
    if (!continues) {
        if (m_sessionId >= 0 && m_settings.trackSessionEvents)
            enqueue(makeRecord(QStringLiteral("session_end"), {}, m_lastEventMs, m_sessionId));
        m_sessionId = nowMs;
        if (m_settings.trackSessionEvents)
            enqueue(makeRecord(QStringLiteral("session_start"), {}, nowMs, m_sessionId));
    }
    m_lastEventMs = nowMs;
}

void AnalyticsClient::track(const QString& eventType,
                            const std::optional<QVariantMap>& properties) {
    if (m_settings.optOut)
        return;
    const qint64 nowMs = m_clock.currentDateTime().toMSecsSinceEpoch();
    touchSession(nowMs);
    QJsonObject record =
        makeRecord(eventType, properties.value_or(QVariantMap()), nowMs, m_sessionId);
    if (properties && properties->isEmpty())
        record.insert(QStringLiteral("event_properties"), QJsonObject());
    enqueue(std::move(record));
}

void AnalyticsClient::identify(const std::vector<UserPropertyOperation>& operations) {
    if (m_settings.optOut)
        return;
    QJsonObject set;
    QJsonObject setOnce;
    for (const UserPropertyOperation& op : operations) {
        QJsonObject& target = op.kind == UserPropertyOperation::Kind::set ? set : setOnce;
        target.insert(op.key, QJsonValue::fromVariant(op.value));
    }
    QJsonObject userProperties;
    if (!set.isEmpty())
        userProperties.insert(QStringLiteral("$set"), set);
    if (!setOnce.isEmpty())
        userProperties.insert(QStringLiteral("$setOnce"), setOnce);
    const qint64 nowMs = m_clock.currentDateTime().toMSecsSinceEpoch();
    QJsonObject record = makeRecord(QStringLiteral("$identify"), {}, nowMs, m_sessionId);
    record.insert(QStringLiteral("user_properties"), userProperties);
    enqueue(std::move(record));
}

void AnalyticsClient::setUserId(const QString& userId) {
    m_userId = userId.isEmpty() ? std::nullopt : std::optional<QString>(userId);
}

void AnalyticsClient::reset() {
    m_userId.reset();
    m_deviceId = newDeviceId();
    if (m_storage)
        m_storage->setValue(kDeviceIdKey, m_deviceId);
}

void AnalyticsClient::enqueue(QJsonObject record) {
    ++m_nextEventId;
    m_queue.push_back(std::move(record));
    if (m_settings.maxQueuedEvents > 0) {
        while (m_queue.size() > static_cast<std::size_t>(m_settings.maxQueuedEvents))
            m_queue.pop_front();
    }
    if (m_queue.size() >= static_cast<std::size_t>(m_settings.flushQueueSize) && !m_uploading &&
        m_batch.isEmpty())
        flush();
    else
        scheduleFlush();
}

void AnalyticsClient::scheduleFlush() {
    if (m_flushTimer)
        return;
    std::weak_ptr<bool> alive = m_alive;
    m_flushTimer = m_scheduler.postAfter(std::chrono::milliseconds(m_settings.flushIntervalMillis),
                                         [this, alive] {
                                             if (alive.expired() || !*alive.lock())
                                                 return;
                                             m_flushTimer.reset();
                                             flush();
                                         });
}

void AnalyticsClient::flush() {
    if (m_flushTimer) {
        m_scheduler.cancel(*m_flushTimer);
        m_flushTimer.reset();
    }
    // Drains the whole queue, batch after batch, unless an upload fails.
    m_flushAgain = true;
    if (m_uploading)
        return;
    uploadNext();
}

void AnalyticsClient::uploadNext() {
    if (m_batch.isEmpty()) {
        while (!m_queue.empty() && m_batch.size() < kMaxBatchSize) {
            m_batch.append(m_queue.front());
            m_queue.pop_front();
        }
    }
    if (m_batch.isEmpty()) {
        m_flushAgain = false;
        return;
    }
    m_uploading = true;
    std::weak_ptr<bool> alive = m_alive;
    m_sink->upload(m_batch, [this, alive](bool ok) {
        if (alive.expired() || !*alive.lock())
            return;
        finishUpload(ok);
    });
}

void AnalyticsClient::finishUpload(bool ok) {
    m_uploading = false;
    if (ok) {
        m_batch = QJsonArray();
        m_batchFailures = 0;
    } else if (++m_batchFailures > m_settings.flushMaxRetries) {
        analyticsLogger().write(
            LogType::notice,
            QStringLiteral("Dropping analytics batch after failed uploads {count=%1}")
                .arg(m_batch.size()));
        m_batch = QJsonArray();
        m_batchFailures = 0;
    } else {
        // Retried at the next upload, not at once: the sink is failing now.
        m_flushAgain = false;
        scheduleFlush();
        return;
    }
    if (m_queue.empty()) {
        m_flushAgain = false;
        return;
    }
    if (m_flushAgain || m_queue.size() >= static_cast<std::size_t>(m_settings.flushQueueSize))
        uploadNext();
    else
        scheduleFlush();
}

} // namespace penwick
