#pragma once

#include "foundation/Error.h"
#include "foundation/SerialWorker.h"
#include "foundation/Task.h"

#include <QByteArray>
#include <QHostAddress>
#include <QImage>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace penwick {

// Why a remote image could not be embedded. The payload (a byte or pixel count, or an HTTP status)
// is for logs; the user reads userMessage().
class FetchError : public Error {
public:
    enum class Kind {
        invalidURL,
        unsupportedScheme,
        privateNetworkBlocked,
        responseTooLarge,
        decodedTooLarge,
        stillTooLargeAfterCompression,
        missingMimeType,
        notImage,
        compressionFailed,
        network,
        badStatus,
    };

    explicit FetchError(Kind kind, qint64 payload = 0, QString underlying = {});

    Kind kind() const { return m_kind; }
    qint64 payload() const { return m_payload; }
    // The transfer error behind a `network` failure.
    const QString& underlying() const { return m_underlying; }

    static QString describe(Kind kind);

private:
    Kind m_kind;
    qint64 m_payload;
    QString m_underlying;
};

// A picture re-encoded on this device, ready for a data URL.
struct EncodedImage {
    QByteArray bytes;
    QString mimeType; // "image/png" or "image/jpeg"
};

// The caps of one fetch.
struct ImageFetchLimits {
    qint64 downloadLimit = 15'728'640;
    qint64 initialBuffer = 1'048'576;
    qint64 pixelLimit = 40'000'000;
    int largestSide = 1600;
    qint64 embedLimit = 5'242'880;
    int timeoutMs = 5000;
    int maxRedirects = 5;
};

// Resolves a host name to its addresses; empty when it cannot be resolved.
using ImageFetchResolver = std::function<Task<QList<QHostAddress>>(const QString& host)>;

struct ImageFetchOptions {
    ImageFetchLimits limits;
    ImageFetchResolver resolver; // the system resolver when empty
    // For tests against a server on loopback only: plain http is accepted, and these exact
    // addresses count as public. Never set in the application.
    bool allowPlainHttpForTesting = false;
    QList<QHostAddress> testAddressesAllowed;
    // Extra certificate authorities a test server's certificate is checked against.
    QList<QSslCertificate> testCertificateAuthorities;
};

// Turns the address of a remote image into a self-contained "data:" URL. Only https images from
// public hosts are loaded: the host is resolved here and the very address that was checked is the
// one connected to, on every redirect, so a name that resolves to a private address or a redirect
// into the local network is refused. The download, the pixel count and the embedded size are
// capped, and the picture is always re-encoded, so the data URL never holds the server's bytes.
class ImageFetchService {
public:
    using Limits = ImageFetchLimits;
    using Resolver = ImageFetchResolver;
    using Options = ImageFetchOptions;

    ImageFetchService() : ImageFetchService(Options()) {}
    explicit ImageFetchService(Options options);
    ~ImageFetchService();

    static ImageFetchService& shared();

    // "data:image/png;base64,..." or "data:image/jpeg;base64,...". Throws FetchError.
    Task<QString> fetchDataURL(QString address);

    // The host as written is local or private: "localhost", *.localhost, *.local, or an IP literal
    // that is not a public address.
    static bool isPrivateHost(const std::optional<QString>& host);
    // Whether connecting to `address` reaches the public internet: loopback, unspecified, private,
    // shared (100.64/10), link-local, multicast, broadcast, reserved and documentation ranges are
    // not, nor IPv6 forms that embed such an IPv4 address.
    static bool isPublicAddress(const QHostAddress& address);

    // Decodes the first frame, refusing more than the pixel limit before anything is decoded,
    // scales it to the largest side with its orientation applied, and encodes PNG (with alpha) or
    // JPEG at falling qualities until it fits the embed limit. Throws FetchError.
    static EncodedImage normalizeForEmbedding(const QByteArray& body, const Limits& limits);
    static std::optional<QByteArray> encodeImage(const QImage& image, const char* format,
                                                 int quality);

private:
    struct Response;
    Task<QList<QHostAddress>> checkedAddresses(const QUrl& url);
    Task<Response> downloadLimited(const QUrl& url, const QHostAddress& address);
    void checkScheme(const QUrl& url) const;
    bool addressAllowed(const QHostAddress& address) const;

    Options m_options;
    std::unique_ptr<QNetworkAccessManager> m_network;
    // Decoding and encoding take turns on one worker, off the main thread.
    SerialWorker m_codec;
};

} // namespace penwick
