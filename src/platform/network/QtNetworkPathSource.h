#pragma once

#include "platform/network/NetworkPathSource.h"

#include <QNetworkInformation>
#include <QObject>

#include <optional>

namespace penwick {

// Network reports from QNetworkInformation (NetworkManager or GLib backends on Linux). Must be
// started on the main thread.
class QtNetworkPathSource final : public QObject, public NetworkPathSource {
    Q_OBJECT
public:
    explicit QtNetworkPathSource(QObject* parent = nullptr);
    bool start(Handler handler) override;
    QString backendName() const override;

    // The report for what the backend says; nothing while it cannot tell (reachability unknown),
    // so the "assume connected" state stands rather than a guess.
    static std::optional<NetworkPath>
    pathFor(QNetworkInformation::Reachability reachability,
            std::optional<QNetworkInformation::TransportMedium> medium);

private:
    void report();

    Handler m_handler;
    QString m_backend;
};

} // namespace penwick
