#include "fetch/WebsiteFaviconService.h"

#include "fetch/CappedDownload.h"
#include "logging/Log.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

namespace penwick {

namespace {

bool isHostCharacter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_' ||
           c == u'.';
}

} // namespace

// One download shared by every request for the same host while it runs.
struct WebsiteFaviconService::Inflight {
    bool done = false;
    std::optional<QByteArray> result;
    std::vector<std::coroutine_handle<>> waiters;

    void finish(std::optional<QByteArray> value) {
        done = true;
        result = std::move(value);
        for (std::coroutine_handle<> h : std::exchange(waiters, {})) {
            h.resume();
        }
    }
};

struct WebsiteFaviconService::InflightAwaiter {
    std::shared_ptr<Inflight> state;
    bool await_ready() const noexcept { return state->done; }
    void await_suspend(std::coroutine_handle<> h) { state->waiters.push_back(h); }
    std::optional<QByteArray> await_resume() const { return state->result; }
};

QString WebsiteFaviconService::defaultEndpoint() {
    const QString configured = qEnvironmentVariable("PENWICK_FAVICON_ENDPOINT");
    return configured.isEmpty() ? QStringLiteral("https://www.google.com/s2/favicons?domain=")
                                : configured;
}

QString WebsiteFaviconService::defaultCacheDir() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) {
        base = QDir::tempPath();
    }
    return base + QStringLiteral("/Penwick/Favicons");
}

WebsiteFaviconService& WebsiteFaviconService::shared() {
    static WebsiteFaviconService* instance =
        new WebsiteFaviconService({defaultEndpoint(), defaultCacheDir()});
    return *instance;
}

WebsiteFaviconService::WebsiteFaviconService(WebsiteFaviconOptions options, QObject* parent)
    : QObject(parent), m_options(std::move(options)),
      m_network(std::make_unique<QNetworkAccessManager>()) {
    // A failure here only means later cache writes fail too. Which sites the user's styles
    // name is theirs alone, like every file of Penwick's.
    QDir().mkpath(m_options.cacheDir);
    QFile::setPermissions(m_options.cacheDir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

WebsiteFaviconService::~WebsiteFaviconService() = default;

std::optional<QString> WebsiteFaviconService::cacheKey(const QString& host) {
    const QString lowered = host.toLower();
    if (lowered.isEmpty()) {
        return std::nullopt;
    }
    QString ascii = QString::fromLatin1(QUrl::toAce(lowered));
    if (ascii.isEmpty()) {
        ascii = lowered;
    }
    bool hasAlphanumeric = false;
    for (QChar c : ascii) {
        if (!isHostCharacter(c)) {
            return std::nullopt;
        }
        hasAlphanumeric = hasAlphanumeric || (c != u'.' && c != u'-' && c != u'_');
    }
    if (!hasAlphanumeric || ascii.size() > 253) {
        return std::nullopt;
    }
    return ascii;
}

QString WebsiteFaviconService::cacheFilePath(const QString& key) const {
    return m_options.cacheDir + u'/' + key + QStringLiteral(".png");
}

QStringList WebsiteFaviconService::hostCandidates(const QString& host) {
    QStringList candidates{host};
    QStringList labels = host.split(u'.', Qt::SkipEmptyParts);
    while (labels.size() > 2) {
        labels.removeFirst();
        candidates.append(labels.join(u'.'));
    }
    return candidates;
}

Task<std::optional<QByteArray>> WebsiteFaviconService::icon(QString host) {
    // A host that is not a plain host name has no icon and never becomes a path.
    const std::optional<QString> key = cacheKey(host);
    if (!key) {
        co_return std::nullopt;
    }
    if (const auto it = m_memory.constFind(*key); it != m_memory.constEnd()) {
        co_return *it;
    }
    QFile file(cacheFilePath(*key));
    if (file.exists() && file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        m_memory.insert(*key, bytes);
        co_return bytes;
    }
    if (const auto it = m_inflight.constFind(*key); it != m_inflight.constEnd()) {
        InflightAwaiter shared{*it};
        std::optional<QByteArray> result = co_await shared;
        co_return result;
    }

    auto state = std::make_shared<Inflight>();
    m_inflight.insert(*key, state);
    QPointer<WebsiteFaviconService> self(this);
    std::optional<QByteArray> result = co_await fetchRemote(*key);
    if (self) {
        m_inflight.remove(*key);
    }
    state->finish(result);
    co_return result;
}

Task<std::optional<QByteArray>> WebsiteFaviconService::fetchRemote(QString key) {
    QPointer<WebsiteFaviconService> self(this);
    for (const QString& candidate : hostCandidates(key)) {
        if (!self) {
            co_return std::nullopt;
        }
        std::optional<QByteArray> bytes = co_await fetchCandidate(candidate, key);
        if (bytes && !bytes->isEmpty()) {
            co_return bytes;
        }
    }
    co_return std::nullopt;
}

Task<std::optional<QByteArray>> WebsiteFaviconService::fetchCandidate(QString candidate,
                                                                      QString key) {
    const Log::Metadata candidateOnly{{QStringLiteral("candidate"), candidate}};
    const QUrl url(m_options.endpoint +
                       QString::fromLatin1(QUrl::toPercentEncoding(candidate, ".-_")) +
                       QStringLiteral("&sz=64"),
                   QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const bool schemeAllowed =
        scheme == u"https" || (scheme == u"http" && m_options.allowPlainHttpForTesting);
    if (!url.isValid() || !schemeAllowed) {
        Log::debug(Log::Category::network, QStringLiteral("Favicon URL build failed"),
                   candidateOnly);
        co_return std::nullopt;
    }

    QNetworkRequest request(url);
    request.setRawHeader("Accept", "image/*");
    request.setTransferTimeout(m_options.timeoutMs);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        m_network->get(request), [](QNetworkReply* r) { r->deleteLater(); });
    QNetworkReply* raw = reply.get();
    QPointer<WebsiteFaviconService> self(this);
    // Named, not an argument: g++ 12 mishandles a co_await inside a call's argument list.
    const QByteArray body = co_await readCappedBody(raw, kMaxIconBytes);
    if (!self) {
        co_return std::nullopt;
    }
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() && body.size() <= kMaxIconBytes) {
        Log::warning(Log::Category::network, QStringLiteral("Favicon fetch failed"),
                     {{QStringLiteral("candidate"), candidate},
                      {QStringLiteral("error"), raw->errorString()}});
        co_return std::nullopt;
    }
    if (status.toInt() != 200) {
        Log::debug(Log::Category::network, QStringLiteral("Favicon non-200"), candidateOnly);
        co_return std::nullopt;
    }
    // Past the cap the transfer was aborted here on purpose; below it, a body cut short can still
    // decode and must never be kept.
    if (body.size() <= kMaxIconBytes) {
        if (const auto incomplete = incompleteTransfer(raw, body.size())) {
            Log::warning(
                Log::Category::network, QStringLiteral("Favicon fetch failed"),
                {{QStringLiteral("candidate"), candidate}, {QStringLiteral("error"), *incomplete}});
            co_return std::nullopt;
        }
    }
    if (body.isEmpty() || body.size() > kMaxIconBytes) {
        Log::debug(Log::Category::network, QStringLiteral("Favicon byte-size out of range"),
                   {{QStringLiteral("candidate"), candidate},
                    {QStringLiteral("bytes"), QString::number(body.size())}});
        co_return std::nullopt;
    }
    if (QImage::fromData(body).isNull()) {
        Log::debug(Log::Category::network, QStringLiteral("Favicon decode failed"), candidateOnly);
        co_return std::nullopt;
    }

    QSaveFile file(cacheFilePath(key));
    if (file.open(QIODevice::WriteOnly) &&
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.write(body);
        file.commit();
    }
    m_memory.insert(key, body);
    Log::info(Log::Category::network, QStringLiteral("Favicon fetched"),
              {{QStringLiteral("host"), key},
               {QStringLiteral("candidate"), candidate},
               {QStringLiteral("bytes"), QString::number(body.size())}});
    co_return body;
}

} // namespace penwick
