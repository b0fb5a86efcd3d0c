#include "translation/BackgroundTranslationBroker.h"

#include "foundation/Error.h"
#include "logging/Log.h"
#include "translation/TranslationSession.h"

#include <coroutine>
#include <utility>

namespace penwick {

namespace {

constexpr auto kCategory = Log::Category::ai;

QString describe(const std::exception& error) {
    if (const auto* e = dynamic_cast<const Error*>(&error)) {
        return e->userMessage();
    }
    return QString::fromUtf8(error.what());
}

} // namespace

// Resumes the waiting caller exactly once; later results are ignored.
struct BackgroundTranslationBroker::Outcome {
    std::optional<QString> value;
    bool done = false;
    std::coroutine_handle<> waiter;

    void finish(std::optional<QString> result) {
        if (done) {
            return;
        }
        done = true;
        value = std::move(result);
        if (auto h = std::exchange(waiter, nullptr)) {
            h.resume();
        }
    }
};

namespace {

template <typename Outcome> struct OutcomeAwaitable {
    std::shared_ptr<Outcome> outcome;
    bool await_ready() const noexcept { return outcome->done; }
    void await_suspend(std::coroutine_handle<> h) noexcept { outcome->waiter = h; }
    std::optional<QString> await_resume() { return std::move(outcome->value); }
};

} // namespace

BackgroundTranslationBroker::BackgroundTranslationBroker(const Collaborators& collaborators,
                                                         QObject* parent)
    : QObject(parent), m_scheduler(collaborators.mainThread),
      m_timeoutSeconds(collaborators.timeoutSeconds) {}

BackgroundTranslationBroker::~BackgroundTranslationBroker() {
    QList<std::shared_ptr<Outcome>> open;
    for (const Entry& entry : std::as_const(m_pending)) {
        open.append(entry.outcome);
    }
    for (const auto& outcome : std::as_const(m_inFlight)) {
        open.append(outcome);
    }
    m_pending.clear();
    m_inFlight.clear();
    for (const auto& outcome : open) {
        outcome->finish(std::nullopt);
    }
}

QList<BackgroundTranslationBroker::PendingRequest>
BackgroundTranslationBroker::pendingRequests() const {
    QList<PendingRequest> out;
    for (const Entry& entry : m_pending) {
        out.append(entry.request);
    }
    return out;
}

void BackgroundTranslationBroker::enqueue(Entry entry) {
    m_pending.append(std::move(entry));
    Q_EMIT pendingRequestsChanged();
}

Task<std::optional<QString>> BackgroundTranslationBroker::translate(QString text, QString source,
                                                                    QString target,
                                                                    CancellationToken token) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        co_return std::nullopt;
    }
    const QUuid id = QUuid::createUuid();
    auto outcome = std::make_shared<Outcome>();
    QPointer<BackgroundTranslationBroker> self(this);
    Scheduler& scheduler = m_scheduler;
    const TimerId timer = scheduler.postAfter(seconds(m_timeoutSeconds), [self, id] {
        if (self) {
            self->timeOut(id);
        }
    });
    const auto callback = token.onCancel([self, id, &scheduler] {
        scheduler.post([self, id] {
            if (self) {
                self->cancel(id, QStringLiteral("task-cancelled"));
            }
        });
    });
    enqueue({{id, {source, target}, trimmed}, outcome});
    OutcomeAwaitable<Outcome> awaitable{outcome};
    std::optional<QString> result = co_await awaitable;
    scheduler.cancel(timer);
    token.removeCallback(callback);
    co_return result;
}

Task<> BackgroundTranslationBroker::process(std::shared_ptr<TranslationSession> session, QUuid id) {
    qsizetype index = -1;
    for (qsizetype i = 0; i < m_pending.size(); ++i) {
        if (m_pending.at(i).request.id == id) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        co_return;
    }
    const Entry entry = m_pending.takeAt(index);
    m_inFlight.insert(id, entry.outcome);
    Q_EMIT pendingRequestsChanged();

    QPointer<BackgroundTranslationBroker> self(this);
    std::optional<QString> result;
    try {
        const QString translated = (co_await session->translate(entry.request.text)).trimmed();
        if (!translated.isEmpty()) {
            result = translated;
        }
    } catch (const std::exception& e) {
        Log::error(kCategory, QStringLiteral("BackgroundTranslationBroker: translate failed"),
                   LogError(e), {{QStringLiteral("error"), describe(e)}});
    }
    // A request that timed out meanwhile, or whose broker is gone, was answered already.
    if (!self || !m_inFlight.remove(id)) {
        co_return;
    }
    entry.outcome->finish(std::move(result));
}

void BackgroundTranslationBroker::cancel(const QUuid& id, const QString& reason) {
    for (qsizetype i = 0; i < m_pending.size(); ++i) {
        if (m_pending.at(i).request.id != id) {
            continue;
        }
        const Entry entry = m_pending.takeAt(i);
        Q_EMIT pendingRequestsChanged();
        Log::info(kCategory,
                  QStringLiteral("BackgroundTranslationBroker: cancelled pending request"),
                  {{QStringLiteral("reason"), reason}});
        entry.outcome->finish(std::nullopt);
        return;
    }
}

void BackgroundTranslationBroker::timeOut(const QUuid& id) {
    const auto inFlight = m_inFlight.constFind(id);
    if (inFlight == m_inFlight.constEnd()) {
        cancel(id, QStringLiteral("timeout"));
        return;
    }
    const std::shared_ptr<Outcome> outcome = *inFlight;
    m_inFlight.erase(inFlight);
    Log::warning(kCategory, QStringLiteral("BackgroundTranslationBroker: translation timed out"),
                 {{QStringLiteral("timeoutSeconds"), QString::number(m_timeoutSeconds)}});
    outcome->finish(std::nullopt);
}

void BackgroundTranslationBroker::drain() {
    if (m_pending.isEmpty()) {
        return;
    }
    const QList<Entry> taken = std::exchange(m_pending, {});
    Q_EMIT pendingRequestsChanged();
    Log::info(kCategory, QStringLiteral("BackgroundTranslationBroker: drained pending requests"),
              {{QStringLiteral("count"), QString::number(taken.size())}});
    for (const Entry& entry : taken) {
        entry.outcome->finish(std::nullopt);
    }
}

TranslationBrokerHost::TranslationBrokerHost(BackgroundTranslationBroker& broker,
                                             TranslationSessionFactory& sessions,
                                             Scheduler& mainThread, QObject* parent)
    : QObject(parent), m_broker(&broker), m_sessions(sessions), m_scheduler(mainThread) {
    connect(&broker, &BackgroundTranslationBroker::pendingRequestsChanged, this, [this] {
        if (m_serveQueued) {
            return;
        }
        m_serveQueued = true;
        m_scheduler.post([this, alive = std::weak_ptr<bool>(m_alive)] {
            if (alive.lock()) {
                m_serveQueued = false;
                serve();
            }
        });
    });
    serve();
}

TranslationBrokerHost::~TranslationBrokerHost() {
    m_alive.reset();
    if (m_broker) {
        m_broker->drain();
    }
}

void TranslationBrokerHost::serve() {
    if (!m_broker) {
        return;
    }
    QSet<QUuid> pending;
    for (const auto& request : m_broker->pendingRequests()) {
        pending.insert(request.id);
        if (m_served.contains(request.id)) {
            continue;
        }
        m_served.insert(request.id);
        spawn([broker = m_broker, session = m_sessions.makeSession(request.configuration),
               id = request.id]() -> Task<> {
            if (broker) {
                co_await broker->process(session, id);
            }
        });
    }
    m_served.intersect(pending);
}

OnDeviceTemplateBodyTranslator::OnDeviceTemplateBodyTranslator(
    BackgroundTranslationBroker& broker, const TranslationSessionFactory& sessions)
    : m_broker(&broker), m_sessions(sessions) {}

Task<std::optional<QString>>
OnDeviceTemplateBodyTranslator::translateToEnglish(QString text, QString sourceLanguage) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        co_return std::nullopt;
    }
    const QString base = baseLanguage(sourceLanguage);
    const PairStatus status = m_sessions.status({base, QStringLiteral("en")});
    if (status != PairStatus::installed) {
        Log::info(
            kCategory,
            QStringLiteral("OnDeviceTemplateBodyTranslator: language pair not installed"),
            {{QStringLiteral("source"), base}, {QStringLiteral("status"), pairStatusName(status)}});
        co_return std::nullopt;
    }
    if (!m_broker) {
        co_return std::nullopt;
    }
    const QString english = QStringLiteral("en");
    co_return co_await m_broker->translate(trimmed, base, english);
}

} // namespace penwick
