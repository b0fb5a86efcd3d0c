#pragma once

#include "foundation/Task.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace penwick {

// The seam in place of the remote-configuration service: text parameters with in-app defaults,
// a fetch that activates the server's values, and a real-time update listener.
//
// The listener and the activation callback may be called on threads of the client's own; they
// must hand any work on the caller's objects to the caller's thread.
class RemoteConfigClient {
public:
    // fetchAndActivate() statuses.
    static constexpr int kFetchedFromRemote = 0;
    static constexpr int kUsingPreFetchedData = 1;

    // Removes the listener when removed or destroyed.
    class ListenerRegistration {
    public:
        virtual ~ListenerRegistration() = default;
        virtual void remove() = 0;
    };

    // Called with the keys an update touched, or with the description of an error.
    using UpdateListener =
        std::function<void(std::optional<QStringList> updatedKeys, std::optional<QString> error)>;
    // Called once, with whether anything changed or the description of an error.
    using ActivationCallback = std::function<void(bool changed, std::optional<QString> error)>;

    virtual ~RemoteConfigClient() = default;

    virtual void setMinimumFetchInterval(double seconds) = 0;
    // Values used for keys the server does not set.
    virtual void setDefaults(QMap<QString, QString> defaults) = 0;
    // Fetches the server's values and makes them active. Returns a status above; fails with
    // penwick::Error when the server cannot be reached or refuses.
    virtual Task<int> fetchAndActivate() = 0;
    // The active value of `key`, else its default, else the empty text.
    virtual QString stringValue(const QString& key) const = 0;
    virtual std::unique_ptr<ListenerRegistration>
    addOnConfigUpdateListener(UpdateListener listener) = 0;
    // Makes fetched values active.
    virtual void activate(ActivationCallback done) = 0;
};

// The embedded remote configuration: the in-app defaults are the only values. A fetch succeeds
// with kUsingPreFetchedData and changes nothing, and no update ever arrives.
class BuiltInRemoteConfig final : public RemoteConfigClient {
public:
    void setMinimumFetchInterval(double seconds) override;
    void setDefaults(QMap<QString, QString> defaults) override;
    Task<int> fetchAndActivate() override;
    QString stringValue(const QString& key) const override;
    std::unique_ptr<ListenerRegistration>
    addOnConfigUpdateListener(UpdateListener listener) override;
    void activate(ActivationCallback done) override;

    double minimumFetchInterval() const;

private:
    mutable std::mutex m_mutex;
    double m_minimumFetchInterval = 0;
    QMap<QString, QString> m_defaults;
};

} // namespace penwick
