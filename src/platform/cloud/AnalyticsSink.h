#pragma once

#include <QJsonArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace penwick {

// Where the analytics client uploads its batches. `done` is called once, on the calling
// thread's event loop or at once, with whether the batch was taken.
class AnalyticsSink {
public:
    virtual ~AnalyticsSink() = default;
    virtual void upload(const QJsonArray& batch, std::function<void(bool ok)> done) = 0;
};

// The default sink: appends every event as one JSON line to a local file, keeping the file and
// one rotated predecessor below a size limit.
class JsonLinesAnalyticsSink final : public AnalyticsSink {
public:
    static constexpr qint64 kDefaultMaxBytes = 8 * 1024 * 1024;

    explicit JsonLinesAnalyticsSink(QString filePath = defaultFilePath(),
                                    qint64 maxBytes = kDefaultMaxBytes);
    // "$XDG_DATA_HOME/Penwick/Analytics/events.jsonl".
    static QString defaultFilePath();

    void upload(const QJsonArray& batch, std::function<void(bool ok)> done) override;
    const QString& filePath() const { return m_filePath; }

private:
    void rotateIfNeeded(qint64 incoming);

    QString m_filePath;
    qint64 m_maxBytes;
};

// Sends batches over HTTPS to a configured endpoint. Used only when both an endpoint and a
// project key are configured; neither is built into the program.
class HttpsAnalyticsSink final : public AnalyticsSink {
public:
    struct Config {
        QUrl endpoint;
        QString projectKey;
    };

    // From PENWICK_ANALYTICS_ENDPOINT and PENWICK_ANALYTICS_KEY; nothing unless both are set and
    // the endpoint is acceptable.
    static std::optional<Config> configFromEnvironment();
    // HTTPS, or plain HTTP to a loopback address (local test servers only).
    static bool isAcceptableEndpoint(const QUrl& endpoint);

    explicit HttpsAnalyticsSink(Config config);
    ~HttpsAnalyticsSink() override;

    void upload(const QJsonArray& batch, std::function<void(bool ok)> done) override;

private:
    Config m_config;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

// The sink the app uses: HTTPS when configured, the local file otherwise.
std::unique_ptr<AnalyticsSink> makeDefaultAnalyticsSink();

} // namespace penwick
