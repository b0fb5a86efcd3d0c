#include "fetch/ImageFetchService.h"

#include "fetch/CappedDownload.h"

#include "foundation/QtScheduler.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QHostInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPromise>
#include <QSslConfiguration>
#include <QtEndian>

#include <variant>

namespace penwick {

namespace {

using CodecResult = std::variant<EncodedImage, FetchError>;

bool isLocalName(const QString& host) {
    QString name = host;
    while (name.endsWith(u'.')) {
        name.chop(1);
    }
    return name == u"localhost" || name.endsWith(QLatin1String(".localhost")) ||
           name.endsWith(QLatin1String(".local"));
}

bool inRange(quint32 ip, quint32 network, int prefix) {
    const quint32 mask = prefix == 0 ? 0 : ~quint32(0) << (32 - prefix);
    return (ip & mask) == (network & mask);
}

bool isPublicIPv4(quint32 ip) {
    struct Range {
        quint32 network;
        int prefix;
    };
    static constexpr Range blocked[] = {
        {0x00000000, 8},  // "this" network, 0.0.0.0
        {0x0A000000, 8},  // private
        {0x64400000, 10}, // shared address space (carrier-grade NAT)
        {0x7F000000, 8},  // loopback
        {0xA9FE0000, 16}, // link-local
        {0xAC100000, 12}, // private
        {0xC0000000, 24}, // protocol assignments
        {0xC0000200, 24}, // documentation
        {0xC0A80000, 16}, // private
        {0xC6120000, 15}, // benchmarking
        {0xC6336400, 24}, // documentation
        {0xCB007100, 24}, // documentation
        {0xE0000000, 4},  // multicast
        {0xF0000000, 4},  // reserved, and the broadcast address
    };
    for (const Range& r : blocked) {
        if (inRange(ip, r.network, r.prefix)) {
            return false;
        }
    }
    return true;
}

QByteArray hostHeader(const QUrl& url) {
    QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
    if (host.contains(':')) {
        host = '[' + host + ']';
    }
    if (url.port() != -1) {
        host += ':' + QByteArray::number(url.port());
    }
    return host;
}

Task<QList<QHostAddress>> systemResolve(const QString& host) {
    // Qt resolves on threads of its own and answers on this one.
    auto promise = std::make_shared<QPromise<QList<QHostAddress>>>();
    QFuture<QList<QHostAddress>> future = promise->future();
    promise->start();
    QHostInfo::lookupHost(host, [promise](const QHostInfo& info) {
        promise->addResult(info.addresses());
        promise->finish();
    });
    QList<QHostAddress> addresses = co_await future;
    co_return addresses;
}

CodecResult normalizeCatching(const QByteArray& body, const ImageFetchService::Limits& limits) {
    try {
        return ImageFetchService::normalizeForEmbedding(body, limits);
    } catch (const FetchError& e) {
        return e;
    }
}

} // namespace

FetchError::FetchError(Kind kind, qint64 payload, QString underlying)
    : Error(QStringLiteral("ImageFetchService.FetchError"), static_cast<int>(kind), describe(kind)),
      m_kind(kind), m_payload(payload), m_underlying(std::move(underlying)) {}

QString FetchError::describe(Kind kind) {
    switch (kind) {
    case Kind::invalidURL:
        return QStringLiteral("This image URL is invalid.");
    case Kind::unsupportedScheme:
        return QStringLiteral("Only secure (https) images can be loaded.");
    case Kind::privateNetworkBlocked:
        return QStringLiteral("This image points to a private address and was blocked.");
    case Kind::responseTooLarge:
    case Kind::decodedTooLarge:
        return QStringLiteral("This image is too large to load. Try linking a smaller version.");
    case Kind::stillTooLargeAfterCompression:
        return QStringLiteral("This image is too large to embed. Try a smaller version.");
    case Kind::missingMimeType:
    case Kind::notImage:
    case Kind::badStatus:
        return QStringLiteral("The server didn't return a valid image.");
    case Kind::compressionFailed:
        return QStringLiteral("Couldn't process this image.");
    case Kind::network:
        return QStringLiteral(
            "Couldn't reach the image server. Check your connection and try again.");
    }
    return {};
}

struct ImageFetchService::Response {
    int status = 0;
    QString mimeType;
    QByteArray body;
    std::optional<QUrl> redirect;
};

ImageFetchService::ImageFetchService(Options options)
    : m_options(std::move(options)), m_network(std::make_unique<QNetworkAccessManager>()),
      m_codec(QStringLiteral("image codec"), QtScheduler::main()) {
    if (!m_options.resolver) {
        m_options.resolver = systemResolve;
    }
    // A proxy would make the connected address someone else's choice, and the check meaningless.
    m_network->setProxy(QNetworkProxy::NoProxy);
    m_network->setCookieJar(nullptr);
}

ImageFetchService::~ImageFetchService() = default;

ImageFetchService& ImageFetchService::shared() {
    static ImageFetchService* instance = new ImageFetchService();
    return *instance;
}

bool ImageFetchService::isPublicAddress(const QHostAddress& address) {
    if (address.isNull()) {
        return false;
    }
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        return isPublicIPv4(address.toIPv4Address());
    }
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped) {
        return isPublicIPv4(v4);
    }
    static const auto kIPv4Compatible = QHostAddress::parseSubnet(QStringLiteral("::/96"));
    static const auto kNat64 = QHostAddress::parseSubnet(QStringLiteral("64:ff9b::/96"));
    static const auto k6to4 = QHostAddress::parseSubnet(QStringLiteral("2002::/16"));
    static const auto kDocumentation = QHostAddress::parseSubnet(QStringLiteral("2001:db8::/32"));
    const Q_IPV6ADDR a = address.toIPv6Address();
    // The IPv4 address an IPv6 one carries from byte `at`.
    auto embedded = [&](int at) { return qFromBigEndian<quint32>(a.c + at); };
    if (address.isInSubnet(kIPv4Compatible)) { // ::, ::1 and the old IPv4-compatible form
        return embedded(12) > 1 && isPublicIPv4(embedded(12));
    }
    if (address.isInSubnet(kNat64)) {
        return isPublicIPv4(embedded(12));
    }
    if (address.isInSubnet(k6to4)) {
        return isPublicIPv4(embedded(2));
    }
    return !address.isMulticast() && !address.isUniqueLocalUnicast() && !address.isLinkLocal() &&
           !address.isSiteLocal() && !address.isInSubnet(kDocumentation);
}

bool ImageFetchService::isPrivateHost(const std::optional<QString>& host) {
    if (!host) {
        return false;
    }
    QString name = host->toLower();
    if (name.startsWith(u'[') && name.endsWith(u']')) {
        name = name.mid(1, name.size() - 2);
    }
    if (name.isEmpty()) {
        return false;
    }
    if (isLocalName(name)) {
        return true;
    }
    // QUrl already turned the shorthand IPv4 forms (127.1, 2130706433, 0x7f.0.0.1, 0177.0.0.1)
    // into dotted decimal; a literal that parses is judged by the address itself.
    QHostAddress literal;
    if (literal.setAddress(name)) {
        return !isPublicAddress(literal);
    }
    return false;
}

bool ImageFetchService::addressAllowed(const QHostAddress& address) const {
    if (m_options.testAddressesAllowed.contains(address)) {
        return true;
    }
    return isPublicAddress(address);
}

void ImageFetchService::checkScheme(const QUrl& url) const {
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https") {
        return;
    }
    if (scheme == u"http" && m_options.allowPlainHttpForTesting) {
        return;
    }
    throw FetchError(FetchError::Kind::unsupportedScheme);
}

Task<QList<QHostAddress>> ImageFetchService::checkedAddresses(const QUrl& url) {
    const QString host = url.host();
    if (host.isEmpty()) {
        throw FetchError(FetchError::Kind::invalidURL);
    }
    if (isLocalName(host.toLower())) {
        throw FetchError(FetchError::Kind::privateNetworkBlocked);
    }
    QList<QHostAddress> addresses;
    QHostAddress literal;
    if (literal.setAddress(host)) {
        addresses.append(literal);
    } else {
        addresses = co_await m_options.resolver(host);
    }
    if (addresses.isEmpty()) {
        throw FetchError(FetchError::Kind::network, 0,
                         QStringLiteral("Host %1 not found").arg(host));
    }
    // Every address must be public: a name with one private address among public ones is the
    // usual shape of a rebinding attempt.
    for (const QHostAddress& a : addresses) {
        if (!addressAllowed(a)) {
            throw FetchError(FetchError::Kind::privateNetworkBlocked);
        }
    }
    co_return addresses;
}

Task<ImageFetchService::Response> ImageFetchService::downloadLimited(const QUrl& url,
                                                                     const QHostAddress& address) {
    // Connect to the checked address itself; the name still goes in the Host header and is what
    // the server's certificate is verified against.
    QUrl target = url;
    target.setHost(address.toString());
    QNetworkRequest request(target);
    request.setRawHeader("Host", hostHeader(url));
    request.setPeerVerifyName(url.host());
    request.setRawHeader("Accept", "image/*");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setTransferTimeout(m_options.limits.timeoutMs);
    if (!m_options.testCertificateAuthorities.isEmpty()) {
        QSslConfiguration tls = request.sslConfiguration();
        tls.addCaCertificates(m_options.testCertificateAuthorities);
        request.setSslConfiguration(tls);
    }

    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        m_network->get(request), [](QNetworkReply* r) { r->deleteLater(); });
    const qint64 limit = m_options.limits.downloadLimit;
    QNetworkReply* raw = reply.get();
    Response response;
    QByteArray body = co_await readCappedBody(raw, limit, m_options.limits.initialBuffer);
    response.body = std::move(body);
    if (response.body.size() > limit) {
        throw FetchError(FetchError::Kind::responseTooLarge, response.body.size());
    }
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    response.status = status.isValid() ? status.toInt() : 0;
    if (response.status >= 300 && response.status < 400 && raw->hasRawHeader("Location")) {
        response.redirect = url.resolved(QUrl::fromEncoded(raw->rawHeader("Location")));
        co_return response;
    }
    if (raw->error() != QNetworkReply::NoError && response.status == 0) {
        throw FetchError(FetchError::Kind::network, 0, raw->errorString());
    }
    // A picture cut short can still decode to its first half; only a whole one is embedded.
    if (response.status >= 200 && response.status <= 299) {
        if (const auto incomplete = incompleteTransfer(raw, response.body.size())) {
            throw FetchError(FetchError::Kind::network, 0, *incomplete);
        }
    }
    response.mimeType = raw->header(QNetworkRequest::ContentTypeHeader).toString();
    co_return response;
}

Task<QString> ImageFetchService::fetchDataURL(QString address) {
    QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) {
        throw FetchError(FetchError::Kind::invalidURL);
    }
    Response response;
    for (int hop = 0;; ++hop) {
        checkScheme(url);
        // Names such as localhost are refused as written; every address, literal or resolved,
        // is judged by itself in checkedAddresses.
        const QList<QHostAddress> addresses = co_await checkedAddresses(url);
        response = co_await downloadLimited(url, addresses.front());
        if (!response.redirect) {
            break;
        }
        if (hop >= m_options.limits.maxRedirects) {
            throw FetchError(FetchError::Kind::network, 0, QStringLiteral("Too many redirects"));
        }
        url = *response.redirect;
        if (!url.isValid()) {
            throw FetchError(FetchError::Kind::invalidURL);
        }
    }
    // An error page is not the picture, whatever type it claims.
    if (response.status < 200 || response.status > 299) {
        throw FetchError(FetchError::Kind::badStatus, response.status);
    }
    if (!response.mimeType.trimmed().toLower().startsWith(QLatin1String("image/"))) {
        throw FetchError(FetchError::Kind::missingMimeType);
    }
    const Limits limits = m_options.limits;
    const QByteArray body = std::move(response.body);
    // Named, not temporaries in the co_await: g++ 12 destroys those twice.
    auto work = [body, limits] { return normalizeCatching(body, limits); };
    const CodecResult result = co_await m_codec.run(work);
    if (const auto* error = std::get_if<FetchError>(&result)) {
        throw *error;
    }
    const auto& image = std::get<EncodedImage>(result);
    co_return QStringLiteral("data:") + image.mimeType + QStringLiteral(";base64,") +
        QString::fromLatin1(image.bytes.toBase64());
}

EncodedImage ImageFetchService::normalizeForEmbedding(const QByteArray& body,
                                                      const Limits& limits) {
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    // Room for the largest accepted picture at four bytes a pixel, and no more.
    reader.setAllocationLimit(static_cast<int>((limits.pixelLimit * 4) / (1024 * 1024) + 1));
    if (!reader.canRead()) {
        throw FetchError(FetchError::Kind::notImage);
    }
    // The header alone gives the size; nothing is decoded before this check.
    const QSize size = reader.size();
    if (size.isValid()) {
        const qint64 pixels = qint64(size.width()) * qint64(size.height());
        if (pixels > limits.pixelLimit) {
            throw FetchError(FetchError::Kind::decodedTooLarge, pixels);
        }
    }
    if (size.isValid() && std::max(size.width(), size.height()) > limits.largestSide) {
        reader.setScaledSize(
            size.scaled(limits.largestSide, limits.largestSide, Qt::KeepAspectRatio));
    }
    QImage image = reader.read();
    if (image.isNull()) {
        if (reader.error() == QImageReader::UnsupportedFormatError ||
            reader.error() == QImageReader::InvalidDataError) {
            throw FetchError(FetchError::Kind::notImage);
        }
        throw FetchError(FetchError::Kind::compressionFailed);
    }
    if (std::max(image.width(), image.height()) > limits.largestSide) {
        image = image.scaled(limits.largestSide, limits.largestSide, Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
    }
    if (image.hasAlphaChannel()) {
        const auto png = encodeImage(image, "png", 100);
        if (png && png->size() <= limits.embedLimit) {
            return {*png, QStringLiteral("image/png")};
        }
    }
    const QImage opaque =
        image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_RGB32) : image;
    for (int quality : {85, 70, 55, 40}) {
        const auto jpeg = encodeImage(opaque, "jpeg", quality);
        if (jpeg && jpeg->size() <= limits.embedLimit) {
            return {*jpeg, QStringLiteral("image/jpeg")};
        }
    }
    throw FetchError(FetchError::Kind::stillTooLargeAfterCompression, 0);
}

std::optional<QByteArray> ImageFetchService::encodeImage(const QImage& image, const char* format,
                                                         int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image)) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace penwick
