#include "app/LinkQueue.h"

#include "logging/Log.h"

namespace penwick {

LinkQueue::LinkQueue(Scheduler& scheduler, std::function<void(const QUrl&)> open)
    : m_scheduler(scheduler), m_open(std::move(open)) {}

LinkQueue::~LinkQueue() = default;

void LinkQueue::add(const QList<QUrl>& links) {
    qsizetype repeated = 0;
    qsizetype leftOut = 0;
    for (const QUrl& link : links) {
        const QString key = link.toString(QUrl::FullyEncoded);
        if (m_queued.contains(key)) {
            ++repeated;
            continue;
        }
        if (waiting() >= kMaxWaiting) {
            ++leftOut;
            continue;
        }
        m_queued.insert(key);
        m_waiting.push_back(link);
    }
    if (repeated > 0 || leftOut > 0) {
        Log::warning(Log::Category::app, QStringLiteral("Links not opened"),
                     {{QStringLiteral("repeated"), QString::number(repeated)},
                      {QStringLiteral("overLimit"), QString::number(leftOut)}});
    }
    if (!m_waiting.empty() && !m_posted) {
        m_posted = true;
        m_scheduler.post([this, life = std::weak_ptr<int>(m_life)] {
            if (life.lock())
                openBatch();
        });
    }
}

void LinkQueue::openBatch() {
    m_posted = false;
    for (qsizetype n = 0; n < kBatch && !m_waiting.empty(); ++n) {
        const QUrl link = m_waiting.front();
        m_waiting.pop_front();
        m_queued.remove(link.toString(QUrl::FullyEncoded));
        m_open(link);
    }
    if (!m_waiting.empty()) {
        // The rest on a later turn: whatever else waits in the loop (a paint, a quit) goes first.
        m_posted = true;
        m_scheduler.postAfter(std::chrono::milliseconds(1),
                              [this, life = std::weak_ptr<int>(m_life)] {
                                  if (life.lock())
                                      openBatch();
                              });
    }
}

void LinkQueue::clear() {
    m_waiting.clear();
    m_queued.clear();
}

} // namespace penwick
