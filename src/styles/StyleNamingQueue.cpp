#include "styles/StyleNamingQueue.h"

#include "ai/AIError.h"
#include "foundation/Scheduler.h"
#include "logging/Log.h"
#include "styles/StyleStore.h"

#include <algorithm>

namespace penwick {

namespace {

constexpr auto kCategory = Log::Category::helperWick;

QString describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const AIError& e) {
        return e.caseDescription();
    } catch (const Error& e) {
        return e.userMessage();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

StyleNamingQueue::StyleNamingQueue(Namer namer, Scheduler& scheduler)
    : m_namer(std::move(namer)), m_scheduler(scheduler) {}

StyleNamingQueue::~StyleNamingQueue() = default;

void StyleNamingQueue::enqueue(std::weak_ptr<StyleStore> store, PersistentIdentifier styleId,
                               QStringList texts, QString bucketId) {
    m_requests.push_back({std::move(store), styleId, std::move(texts), std::move(bucketId)});
    if (!m_running) {
        m_running = true;
        spawn([this] { return drain(); });
    }
}

Task<> StyleNamingQueue::drain() {
    std::weak_ptr<bool> alive = m_alive;
    while (alive.lock() && !m_requests.empty()) {
        Request request = std::move(m_requests.front());
        m_requests.pop_front();
        co_await name(std::move(request));
    }
    if (alive.lock()) {
        m_running = false;
    }
}

Task<> StyleNamingQueue::name(Request request) {
    std::weak_ptr<bool> alive = m_alive;
    // Copies in this frame: the queue may go while a request waits.
    const Namer namer = m_namer;
    Scheduler& scheduler = m_scheduler;
    QString proposed;
    for (int attempt = 1;; ++attempt) {
        std::exception_ptr failure;
        std::optional<double> retryAfter;
        try {
            proposed = co_await namer(request.texts);
        } catch (const AIError& error) {
            if (error.kind() == AIError::Kind::rateLimited) {
                retryAfter = error.retryAfter();
            }
            failure = std::current_exception();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!alive.lock()) {
            co_return;
        }
        if (!failure) {
            break;
        }
        if (!retryAfter || attempt >= MaxAttempts) {
            Log::warning(kCategory,
                         QStringLiteral("Style name generation failed — keeping placeholder"),
                         {{QStringLiteral("bucket"), request.bucketId},
                          {QStringLiteral("error"), describe(failure)}});
            co_return;
        }
        // Named: g++ 12 destroys a temporary awaitable in a co_await expression twice.
        auto wait = scheduler.sleep(seconds(std::max(*retryAfter, 0.05)));
        co_await wait;
        if (!alive.lock()) {
            co_return;
        }
    }
    const QString trimmedName = proposed.trimmed();
    if (trimmedName.isEmpty()) {
        co_return;
    }
    const auto store = request.store.lock();
    const auto style = store ? store->style(request.styleId) : nullptr;
    if (!style) {
        Log::warning(kCategory, QStringLiteral("Style not found after AI name returned"),
                     {{QStringLiteral("styleId"), QString::number(request.styleId.rowId)},
                      {QStringLiteral("bucket"), request.bucketId}});
        co_return;
    }
    const QString before = style->name();
    if (before != QLatin1String(Placeholder)) {
        Log::info(kCategory, QStringLiteral("AI-generated style name skipped — renamed meanwhile"),
                  {{QStringLiteral("bucket"), request.bucketId}});
        co_return;
    }
    store->rename(style, trimmedName);
    const auto after = store->style(request.styleId);
    Log::info(kCategory, QStringLiteral("AI-generated style name applied"),
              {{QStringLiteral("before"), before},
               {QStringLiteral("applied"), trimmedName},
               {QStringLiteral("postFetch"), after ? after->name() : QStringLiteral("(missing)")},
               {QStringLiteral("bucket"), request.bucketId}});
}

} // namespace penwick
