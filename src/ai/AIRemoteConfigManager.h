#pragma once

#include "ai/AIFeature.h"
#include "foundation/Task.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

namespace penwick {

class RemoteConfigClient;
class Scheduler;

// Holds the prompt-template identifier in force for every AI feature. It starts from the
// built-in identifiers, takes the remote configuration's values ("ai_template_" plus the
// feature's raw value) after configure() fetched them, and keeps them current through the
// configuration's update listener. It never fails towards its callers: without the remote
// configuration the built-in identifiers stay in force. Confined to the main thread; the
// listener's calls, which may come on other threads, are handed to it through `mainThread`.
class AIRemoteConfigManager : public QObject {
    Q_OBJECT
public:
    static constexpr double kMinimumFetchInterval = 3600;

    AIRemoteConfigManager(std::shared_ptr<RemoteConfigClient> client, Scheduler& mainThread,
                          QObject* parent = nullptr);
    ~AIRemoteConfigManager() override;

    // Sets up the client (fetch interval, in-app defaults), fetches and activates, and installs
    // the update listener whether or not the fetch succeeded. Never throws. Called once.
    Task<> configure();

    // The identifier to send for `feature`; never empty. Callable at any time.
    QString templateID(AIFeature feature) const;

    // All 19 features, from creation on.
    const QHash<AIFeature, QString>& activeTemplateIDs() const { return m_activeTemplateIDs; }
    bool isListening() const { return m_registration != nullptr; }

    // Copies the client's non-empty active values into activeTemplateIDs(); an empty value
    // leaves its entry as it was.
    void refreshTemplateIDs();

Q_SIGNALS:
    // Only when the map changed.
    void activeTemplateIDsChanged();

private:
    std::shared_ptr<RemoteConfigClient> m_client;
    Scheduler& m_mainThread;
    QHash<AIFeature, QString> m_activeTemplateIDs;
    std::shared_ptr<void> m_registration;
};

} // namespace penwick
