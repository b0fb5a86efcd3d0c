#pragma once

#include "platform/network/NetworkPathSource.h"

#include <QObject>
#include <QPointer>

namespace penwick {

// Network reports from QNetworkInformation (NetworkManager or GLib backends on Linux). Must be
// started on the main thread.
class QtNetworkPathSource final : public QObject, public NetworkPathSource {
    Q_OBJECT
public:
    explicit QtNetworkPathSource(QObject* parent = nullptr);
    bool start(Handler handler) override;
    QString backendName() const override;

private:
    void report();

    Handler m_handler;
    QString m_backend;
};

} // namespace penwick
