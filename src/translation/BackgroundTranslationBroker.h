#pragma once

#include "foundation/CancellationToken.h"
#include "foundation/Scheduler.h"
#include "foundation/Task.h"
#include "platform/translation/TranslationEngine.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace penwick {

class TranslationSession;
class TranslationSessionFactory;

// Lets code outside the screens (the template indexer, which wants an English version of every
// template body) translate on the device. A caller awaits translate(); the broker lists the request
// as pending until a host serves it with a session (process()), the caller cancels it, or the host
// goes (drain()). Every request ends with a translation or with no result, never an error.
//
// Each request is bounded as a whole: `timeoutSeconds` after it was made the caller gets no result
// whether the request still waits for a host or its translation is under way, and a translation
// that arrives later is dropped. Confined to the main thread.
class BackgroundTranslationBroker : public QObject {
    Q_OBJECT
public:
    struct PendingRequest {
        QUuid id;
        LanguagePair configuration;
        QString text; // trimmed, never empty
    };

    struct Collaborators {
        Scheduler& mainThread;
        double timeoutSeconds = 15;
    };

    explicit BackgroundTranslationBroker(const Collaborators& collaborators,
                                         QObject* parent = nullptr);
    // Ends every request still open with no result.
    ~BackgroundTranslationBroker() override;

    // The translation of the trimmed text, or none. A blank text returns none at once. Cancelling
    // `token` ends the request with none.
    Task<std::optional<QString>> translate(QString text, QString source, QString target,
                                           CancellationToken token = {});

    // Serves one pending request with a session; does nothing when the request is no longer
    // pending.
    Task<> process(std::shared_ptr<TranslationSession> session, QUuid id);
    // Ends one pending request with no result.
    void cancel(const QUuid& id, const QString& reason);
    // Ends every pending request with no result.
    void drain();

    QList<PendingRequest> pendingRequests() const;
    // How many requests are being translated right now.
    qsizetype inFlightCount() const { return m_inFlight.size(); }

Q_SIGNALS:
    void pendingRequestsChanged();

private:
    struct Outcome;
    struct Entry {
        PendingRequest request;
        std::shared_ptr<Outcome> outcome;
    };
    void enqueue(Entry entry);
    void timeOut(const QUuid& id);

    Scheduler& m_scheduler;
    const double m_timeoutSeconds;
    QList<Entry> m_pending;
    QHash<QUuid, std::shared_ptr<Outcome>> m_inFlight;
};

// Serves the broker while it lives: each request that becomes pending gets its own session and is
// processed on the next turn of the main thread. Destroying the host drains the broker.
class TranslationBrokerHost : public QObject {
    Q_OBJECT
public:
    TranslationBrokerHost(BackgroundTranslationBroker& broker, TranslationSessionFactory& sessions,
                          Scheduler& mainThread, QObject* parent = nullptr);
    ~TranslationBrokerHost() override;

private:
    void serve();

    QPointer<BackgroundTranslationBroker> m_broker;
    TranslationSessionFactory& m_sessions;
    Scheduler& m_scheduler;
    QSet<QUuid> m_served;
    bool m_serveQueued = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Translates template bodies into English for the embedding indexer.
class TemplateBodyTranslator {
public:
    virtual ~TemplateBodyTranslator() = default;
    // The English text, or none; never fails.
    virtual Task<std::optional<QString>> translateToEnglish(QString text,
                                                            QString sourceLanguage) = 0;
};

// Translates through the broker when the device has the language pair installed; starts no
// installation.
class OnDeviceTemplateBodyTranslator final : public TemplateBodyTranslator {
public:
    OnDeviceTemplateBodyTranslator(BackgroundTranslationBroker& broker,
                                   const TranslationSessionFactory& sessions);
    Task<std::optional<QString>> translateToEnglish(QString text, QString sourceLanguage) override;

private:
    QPointer<BackgroundTranslationBroker> m_broker;
    const TranslationSessionFactory& m_sessions;
};

} // namespace penwick
