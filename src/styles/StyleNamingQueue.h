#pragma once

#include "foundation/Task.h"
#include "platform/store/PersistentIdentifier.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>

namespace penwick {

class Scheduler;
class StyleStore;

// Names new styles from their samples through the AI service, one style at a time. The service
// takes one request per rate window and cancels an earlier request when a new one is accepted,
// so naming several styles at once would lose names; here each request waits for the one before
// it and, when refused as rateLimited, waits out the delay the refusal gives and asks again.
//
// A name is applied only to a style still called Placeholder: a name the user typed meanwhile
// wins. Requests outlive the collection that made them, but not their store (held weakly) or
// this queue. Main thread only.
class StyleNamingQueue {
public:
    // The AI service's nameStyle: the cleaned name for the samples, or a thrown error.
    using Namer = std::function<Task<QString>(QStringList samples)>;

    static constexpr const char* Placeholder = "Untitled";
    // Requests per style, refusals included.
    static constexpr int MaxAttempts = 5;

    StyleNamingQueue(Namer namer, Scheduler& scheduler);
    ~StyleNamingQueue();
    StyleNamingQueue(const StyleNamingQueue&) = delete;
    StyleNamingQueue& operator=(const StyleNamingQueue&) = delete;

    // `bucketId` (the channel) is only written to the log.
    void enqueue(std::weak_ptr<StyleStore> store, PersistentIdentifier styleId, QStringList texts,
                 QString bucketId);
    // No request waiting or running.
    bool isIdle() const { return !m_running && m_requests.empty(); }

private:
    struct Request {
        std::weak_ptr<StyleStore> store;
        PersistentIdentifier styleId;
        QStringList texts;
        QString bucketId;
    };
    Task<> drain();
    Task<> name(Request request);

    Namer m_namer;
    Scheduler& m_scheduler;
    std::deque<Request> m_requests;
    bool m_running = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace penwick
