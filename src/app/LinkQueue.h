#pragma once

#include "foundation/Scheduler.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <deque>
#include <functional>
#include <memory>

namespace penwick {

// The links Penwick is asked to open (by a later start, the desktop's Open), opened a few at a
// time, one batch a turn of the event loop, so that however many arrive at once the window and a
// quit still get their turn. A link already waiting is not queued again; past kMaxWaiting the
// rest are left out, and the log says how many. Main thread only.
class LinkQueue {
public:
    static constexpr qsizetype kBatch = 25;
    static constexpr qsizetype kMaxWaiting = 10'000;

    LinkQueue(Scheduler& scheduler, std::function<void(const QUrl&)> open);
    ~LinkQueue();
    LinkQueue(const LinkQueue&) = delete;
    LinkQueue& operator=(const LinkQueue&) = delete;

    void add(const QList<QUrl>& links);
    qsizetype waiting() const { return qsizetype(m_waiting.size()); }
    // Drops what waits (the program is quitting).
    void clear();

private:
    void openBatch();

    Scheduler& m_scheduler;
    std::function<void(const QUrl&)> m_open;
    std::deque<QUrl> m_waiting;
    QSet<QString> m_queued;
    bool m_posted = false;
    std::shared_ptr<int> m_life = std::make_shared<int>(0);
};

} // namespace penwick
