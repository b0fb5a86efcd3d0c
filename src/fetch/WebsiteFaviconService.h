#pragma once

#include "foundation/Task.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;

namespace penwick {

struct WebsiteFaviconOptions {
    // The https address of a public favicon service, ending in "?domain="; the candidate domain
    // and "&sz=64" are appended.
    QString endpoint;
    // Where icons are kept across launches, one file per host.
    QString cacheDir;
    int timeoutMs = 6000;
    // For tests against a server on loopback only. Never set in the application.
    bool allowPlainHttpForTesting = false;
};

// The small icon of a website host, as bytes, or nothing. Icons found are kept in memory and on
// disk for good; a missing one is downloaded from the favicon service, trying the host and then
// its parent domains, and one host is downloaded at most once at a time. Main thread only.
class WebsiteFaviconService : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxIconBytes = 65'536;

    // "<application data>/Penwick/Favicons"; the endpoint from PENWICK_FAVICON_ENDPOINT or the
    // built-in public service.
    static WebsiteFaviconService& shared();
    static QString defaultEndpoint();
    static QString defaultCacheDir();

    explicit WebsiteFaviconService(WebsiteFaviconOptions options, QObject* parent = nullptr);
    ~WebsiteFaviconService() override;

    Task<std::optional<QByteArray>> icon(QString host);

    // The host, then each parent domain down to two labels.
    static QStringList hostCandidates(const QString& host);
    // The lower-case ASCII form of `host` when it is a plain host name (letters, digits, hyphens,
    // underscores and dots), which is the only form ever used as a file name; none otherwise.
    static std::optional<QString> cacheKey(const QString& host);
    QString cacheFilePath(const QString& key) const;

private:
    struct Inflight;
    struct InflightAwaiter;

    Task<std::optional<QByteArray>> fetchRemote(QString key);
    Task<std::optional<QByteArray>> fetchCandidate(QString candidate, QString key);

    WebsiteFaviconOptions m_options;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QHash<QString, QByteArray> m_memory;
    QHash<QString, std::shared_ptr<Inflight>> m_inflight;
};

} // namespace penwick
