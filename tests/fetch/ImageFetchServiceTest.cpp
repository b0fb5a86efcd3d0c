#include "fetch/ImageFetchService.h"

#include "EventLoopRunner.h"
#include "TlsTestCertificate.h"
#include "support/LoopbackHttpServer.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace penwick;
using test::LoopbackHttpServer;
using Kind = FetchError::Kind;

namespace {

QByteArray encode(const QImage& image, const char* format) {
    return *ImageFetchService::encodeImage(image, format, 90);
}

QImage opaqueImage(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 60));
    return image;
}

QImage transparentImage(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter(&image).fillRect(0, 0, w / 2, h / 2, QColor(0, 0, 255, 128));
    return image;
}

quint32 crc32(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= static_cast<unsigned char>(c);
        for (int k = 0; k < 8; ++k) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

QByteArray chunk(const QByteArray& type, const QByteArray& data) {
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(data.size()), out.data());
    out += type + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32(type + data), crc.data());
    return out + crc;
}

// A valid 1-bit greyscale PNG of width × height, all black: a few kilobytes that decode to
// width × height pixels.
QByteArray blackPng(quint32 width, quint32 height) {
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(width, ihdr.data());
    qToBigEndian<quint32>(height, ihdr.data() + 4);
    ihdr[8] = 1; // bit depth
    ihdr[9] = 0; // greyscale
    const qsizetype row = 1 + (width + 7) / 8;
    const QByteArray raw(row * height, '\0');
    const QByteArray zlib = qCompress(raw, 9).mid(4); // qCompress prefixes the length
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", zlib) +
           chunk("IEND", {});
}

QImage decodeDataUrl(const QString& url, QString* mime) {
    const qsizetype comma = url.indexOf(u',');
    *mime = url.mid(5, url.indexOf(u';') - 5);
    const QByteArray bytes = QByteArray::fromBase64(url.mid(comma + 1).toLatin1());
    return QImage::fromData(bytes);
}

template <typename T> std::optional<Kind> failureKind(const test::TaskOutcome<T>& out) {
    if (auto e = out.template errorAs<FetchError>()) {
        return e->kind();
    }
    return std::nullopt;
}

} // namespace

TEST(ImageFetchAddressPolicyTest, PrivateAndPublicHostsAndAddresses) {
    for (const char* host : {"localhost",
                             "printer.local",
                             "app.localhost",
                             "LOCALHOST",
                             "localhost.",
                             "10.1.2.3",
                             "127.0.0.1",
                             "0.0.0.0",
                             "169.254.1.1",
                             "172.16.0.1",
                             "172.31.255.255",
                             "192.168.0.10",
                             "100.64.0.1",
                             "100.127.255.254",
                             "224.0.0.1",
                             "239.255.255.250",
                             "255.255.255.255",
                             "[::1]",
                             "::",
                             "::ffff:127.0.0.1",
                             "::ffff:10.0.0.1",
                             "::7f00:1",
                             "fe80::1",
                             "febf::1",
                             "fec0::1",
                             "2001:db8::1",
                             "fc00::1",
                             "fd12::1",
                             "ff02::1",
                             "64:ff9b::7f00:1",
                             "2002:c0a8:0101::1"}) {
        EXPECT_TRUE(ImageFetchService::isPrivateHost(QString::fromLatin1(host))) << host;
    }
    for (const char* host : {"172.32.0.1", "169.253.1.1", "192.169.1.1", "256.1.1.1", "1.2.3",
                             "100.128.0.1", "8.8.8.8", "2606:4700::1111", "::ffff:8.8.8.8",
                             "64:ff9b::808:808", "2002:808:808::1", "2001:db9::1", "example.com"}) {
        EXPECT_FALSE(ImageFetchService::isPrivateHost(QString::fromLatin1(host))) << host;
    }
    EXPECT_FALSE(ImageFetchService::isPrivateHost(std::nullopt));
    EXPECT_FALSE(ImageFetchService::isPrivateHost(QString()));
}

class ImageFetchServiceTest : public ::testing::Test {
protected:
    ImageFetchService::Options options(QList<QHostAddress> allowed = {}) {
        ImageFetchService::Options o;
        o.allowPlainHttpForTesting = true;
        o.testAddressesAllowed = std::move(allowed);
        o.resolver = [](const QString& host) -> Task<QList<QHostAddress>> {
            QList<QHostAddress> addresses;
            if (host == u"images.test") {
                addresses.append(QHostAddress(QStringLiteral("127.0.0.1")));
            } else if (host == u"rebind.test") {
                addresses.append(QHostAddress(QStringLiteral("127.0.0.3")));
            } else if (host == u"mixed.test") {
                addresses.append(QHostAddress(QStringLiteral("93.184.216.34")));
                addresses.append(QHostAddress(QStringLiteral("10.0.0.7")));
            }
            co_return addresses;
        };
        return o;
    }
    QList<QHostAddress> loopbackOnly() { return {QHostAddress(QStringLiteral("127.0.0.1"))}; }

    LoopbackHttpServer server;
};

TEST_F(ImageFetchServiceTest, RefusesEveryPrivateFormWithoutConnecting) {
    server.route("/p.png", {200, "image/png", encode(opaqueImage(4, 4), "png"), {}});
    ImageFetchService service(options());
    const QString port = QString::number(server.port());
    for (const char* host :
         {"127.1", "2130706433", "0x7f.0.0.1", "0177.0.0.1", "127.0.0.1", "[::ffff:127.0.0.1]",
          "localhost", "app.localhost", "rebind.test", "mixed.test"}) {
        const QString url = QStringLiteral("http://%1:%2/p.png").arg(QLatin1String(host), port);
        auto out = test::runEventLoopUntilDone(service.fetchDataURL(url));
        ASSERT_TRUE(out->finished) << host;
        EXPECT_EQ(failureKind(*out), Kind::privateNetworkBlocked) << host;
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ImageFetchServiceTest, SchemesAndMalformedAddresses) {
    ImageFetchService::Options o = options();
    o.allowPlainHttpForTesting = false;
    ImageFetchService service(o);
    const std::vector<std::pair<QString, Kind>> table = {
        {"http://example.com/a.png", Kind::unsupportedScheme},
        {"ftp://example.com/a.png", Kind::unsupportedScheme},
        {"example.com/a.png", Kind::invalidURL},
        {"https://exa mple.com/a.png", Kind::invalidURL},
        {"HTTPS://localhost/a.png", Kind::privateNetworkBlocked},
    };
    for (const auto& [url, kind] : table) {
        auto out = test::runEventLoopUntilDone(service.fetchDataURL(url));
        EXPECT_EQ(failureKind(*out), kind) << url.toStdString();
    }
}

TEST_F(ImageFetchServiceTest, FetchesReencodesAndConnectsToTheCheckedAddress) {
    server.route("/photo.jpg", {200, "image/jpeg", encode(opaqueImage(2000, 1500), "jpeg"), {}});
    server.route("/alpha.png", {200, "image/png", encode(transparentImage(40, 30), "png"), {}});
    ImageFetchService service(options(loopbackOnly()));

    auto photo = test::runEventLoopUntilDone(
        service.fetchDataURL(QStringLiteral("http://images.test:%1/photo.jpg").arg(server.port())));
    ASSERT_TRUE(photo->value.has_value());
    QString mime;
    const QImage decoded = decodeDataUrl(*photo->value, &mime);
    EXPECT_TRUE(photo->value->startsWith(QLatin1String("data:image/jpeg;base64,")));
    EXPECT_EQ(decoded.size(), QSize(1600, 1200));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].host, "images.test:" + QByteArray::number(server.port()));

    auto alpha = test::runEventLoopUntilDone(service.fetchDataURL(server.base() + "/alpha.png"));
    ASSERT_TRUE(alpha->value.has_value());
    EXPECT_TRUE(alpha->value->startsWith(QLatin1String("data:image/png;base64,")));
    EXPECT_TRUE(decodeDataUrl(*alpha->value, &mime).hasAlphaChannel());
}

TEST_F(ImageFetchServiceTest, RedirectsAreCheckedAtEveryHop) {
    const QByteArray port = QByteArray::number(server.port());
    server.route("/ok.png", {200, "image/png", encode(opaqueImage(8, 8), "png"), {}});
    server.route("/to-ok", {302, "", {}, {{"Location", "/ok.png"}}});
    server.route("/to-loopback",
                 {302, "", {}, {{"Location", "http://127.0.0.2:" + port + "/ok.png"}}});
    server.route("/to-short",
                 {302, "", {}, {{"Location", "http://0x7f.0.0.2:" + port + "/ok.png"}}});
    server.route("/to-mapped", {301, "", {}, {{"Location", "http://[::ffff:10.0.0.1]/ok.png"}}});
    server.route("/to-rebind",
                 {307, "", {}, {{"Location", "http://rebind.test:" + port + "/ok.png"}}});
    server.route("/to-ftp", {302, "", {}, {{"Location", "ftp://images.test/ok.png"}}});
    server.route("/loop", {302, "", {}, {{"Location", "/loop"}}});
    ImageFetchService service(options(loopbackOnly()));

    auto ok = test::runEventLoopUntilDone(service.fetchDataURL(server.base() + "/to-ok"));
    EXPECT_TRUE(ok->value.has_value());
    const std::vector<std::pair<const char*, Kind>> table = {
        {"/to-loopback", Kind::privateNetworkBlocked}, {"/to-short", Kind::privateNetworkBlocked},
        {"/to-mapped", Kind::privateNetworkBlocked},   {"/to-rebind", Kind::privateNetworkBlocked},
        {"/to-ftp", Kind::unsupportedScheme},          {"/loop", Kind::network},
    };
    for (const auto& [path, kind] : table) {
        const qsizetype before = server.requests().size();
        auto out = test::runEventLoopUntilDone(service.fetchDataURL(server.base() + path));
        EXPECT_EQ(failureKind(*out), kind) << path;
        if (kind == Kind::privateNetworkBlocked) {
            EXPECT_EQ(server.requests().size(), before + 1) << "only the first hop is fetched";
        }
    }
}

TEST_F(ImageFetchServiceTest, StatusAndMimeTypeAreChecked) {
    const QByteArray png = encode(opaqueImage(8, 8), "png");
    server.route("/missing.png", {404, "image/png", png, {}});
    server.route("/error.png", {500, "image/png", png, {}});
    server.route("/page", {200, "text/html", "<html></html>", {}});
    server.route("/untyped", {200, "", png, {}});
    server.route("/lies.png", {200, "image/png", "hello, not a picture", {}});
    ImageFetchService service(options(loopbackOnly()));
    const std::vector<std::pair<const char*, Kind>> table = {
        {"/missing.png", Kind::badStatus}, {"/error.png", Kind::badStatus},
        {"/page", Kind::missingMimeType},  {"/untyped", Kind::missingMimeType},
        {"/lies.png", Kind::notImage},
    };
    for (const auto& [path, kind] : table) {
        auto out = test::runEventLoopUntilDone(service.fetchDataURL(server.base() + path));
        EXPECT_EQ(failureKind(*out), kind) << path;
    }
}

TEST_F(ImageFetchServiceTest, DownloadStopsOneBytePastTheLimit) {
    ImageFetchService::Options o = options(loopbackOnly());
    o.limits.downloadLimit = 1000;
    server.route("/exact", {200, "image/png", QByteArray(1000, 'x'), {}});
    server.route("/over", {200, "image/png", QByteArray(200000, 'x'), {}});
    ImageFetchService service(o);

    auto exact = test::runEventLoopUntilDone(service.fetchDataURL(server.base() + "/exact"));
    EXPECT_EQ(failureKind(*exact), Kind::notImage) << "the limit itself is accepted";
    auto over = test::runEventLoopUntilDone(service.fetchDataURL(server.base() + "/over"));
    ASSERT_EQ(failureKind(*over), Kind::responseTooLarge);
    EXPECT_EQ(over->errorAs<FetchError>()->payload(), 1001);
}

TEST_F(ImageFetchServiceTest, ATransferCutShortIsANetworkFailureNotAPicture) {
    QImage gradient(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < gradient.height(); ++y) {
        for (int x = 0; x < gradient.width(); ++x) {
            gradient.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
        }
    }
    const QByteArray jpeg = encode(gradient, "jpeg");
    const QByteArray half = jpeg.left(jpeg.size() / 2);
    // The first half alone still decodes: only the transfer itself tells that it is not whole.
    ASSERT_NO_THROW(ImageFetchService::normalizeForEmbedding(half, {}));
    server.route("/short.jpg", {200, "image/jpeg", jpeg, {}, half.size()});
    // A compressed body is whole although its announced length is not what it inflates to.
    server.route("/deflated.jpg",
                 {200, "image/jpeg", qCompress(jpeg, 9).mid(4), {{"Content-Encoding", "deflate"}}});
    ImageFetchService service(options(loopbackOnly()));
    auto cut = test::runEventLoopUntilDone(service.fetchDataURL(server.base() + "/short.jpg"));
    ASSERT_TRUE(cut->finished);
    EXPECT_EQ(failureKind(*cut), Kind::network);
    auto deflated =
        test::runEventLoopUntilDone(service.fetchDataURL(server.base() + "/deflated.jpg"));
    ASSERT_TRUE(deflated->value.has_value());
    QString mime;
    EXPECT_EQ(decodeDataUrl(*deflated->value, &mime).size(), QSize(400, 300));
}

TEST(ImageNormalizeTest, PixelLimitIsReadFromTheHeaderBeforeDecoding) {
    const ImageFetchService::Limits limits;
    // 8001 × 5000 one-bit pixels compress to a few kilobytes: a decompression bomb.
    const QByteArray bomb = blackPng(8001, 5000);
    ASSERT_LT(bomb.size(), 64 * 1024);
    try {
        ImageFetchService::normalizeForEmbedding(bomb, limits);
        FAIL() << "accepted";
    } catch (const FetchError& e) {
        EXPECT_EQ(e.kind(), Kind::decodedTooLarge);
        EXPECT_EQ(e.payload(), 40'005'000);
    }
    const EncodedImage ok = ImageFetchService::normalizeForEmbedding(blackPng(8000, 5000), limits);
    EXPECT_EQ(ok.mimeType, "image/jpeg");
    EXPECT_EQ(QImage::fromData(ok.bytes).size(), QSize(1600, 1000));
}

TEST(ImageNormalizeTest, FormatsAndEmbedLimit) {
    ImageFetchService::Limits limits;
    EXPECT_EQ(ImageFetchService::normalizeForEmbedding(encode(opaqueImage(30, 20), "png"), limits)
                  .mimeType,
              "image/jpeg");
    EXPECT_EQ(
        ImageFetchService::normalizeForEmbedding(encode(transparentImage(30, 20), "png"), limits)
            .mimeType,
        "image/png");
    // A 1 × 1 GIF (Qt reads GIF but cannot write it).
    static const char gifBytes[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                                   "!\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00"
                                   "\x01\x00\x00\x02\x02D\x01\x00;";
    const EncodedImage gif = ImageFetchService::normalizeForEmbedding(
        QByteArray(gifBytes, sizeof(gifBytes) - 1), limits);
    EXPECT_EQ(QImage::fromData(gif.bytes).size(), QSize(1, 1));

    // A PNG that cannot fit falls back to JPEG; nothing fits a tiny limit at all.
    limits.embedLimit = 2000;
    QImage noisy(300, 300, QImage::Format_ARGB32);
    for (int y = 0; y < noisy.height(); ++y) {
        for (int x = 0; x < noisy.width(); ++x) {
            noisy.setPixel(x, y, qRgba((x * 37 + y * 11) % 256, (x * y) % 256, (x ^ y) % 256, 200));
        }
    }
    limits.embedLimit = encode(noisy, "png").size() - 1;
    EXPECT_EQ(ImageFetchService::normalizeForEmbedding(encode(noisy, "png"), limits).mimeType,
              "image/jpeg");
    limits.embedLimit = 100;
    try {
        ImageFetchService::normalizeForEmbedding(encode(noisy, "png"), limits);
        FAIL() << "accepted";
    } catch (const FetchError& e) {
        EXPECT_EQ(e.kind(), Kind::stillTooLargeAfterCompression);
    }
}

TEST(ImageFetchTlsTest, ConnectsToTheCheckedAddressButVerifiesTheName) {
    const test::TlsIdentity identity = test::makeSelfSignedIdentity("images.test");
    ASSERT_FALSE(identity.certificate.isNull());
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(identity.certificate);
    tls.setPrivateKey(identity.key);
    LoopbackHttpServer server(tls);
    server.route("/p.png", {200, "image/png", encode(opaqueImage(8, 8), "png"), {}});

    ImageFetchService::Options o;
    o.testAddressesAllowed = {QHostAddress(QStringLiteral("127.0.0.1"))};
    o.testCertificateAuthorities = {identity.certificate};
    o.resolver = [](const QString& host) -> Task<QList<QHostAddress>> {
        QList<QHostAddress> addresses;
        if (host == u"images.test" || host == u"other.test") {
            addresses.append(QHostAddress(QStringLiteral("127.0.0.1")));
        }
        co_return addresses;
    };
    ImageFetchService service(o);

    auto ok = test::runEventLoopUntilDone(
        service.fetchDataURL(QStringLiteral("https://images.test:%1/p.png").arg(server.port())));
    ASSERT_TRUE(ok->value.has_value()) << (ok->error ? "failed" : "unfinished");
    EXPECT_TRUE(ok->value->startsWith(QLatin1String("data:image/jpeg;base64,")));

    // The same address under a name the certificate does not cover is refused.
    auto wrongName = test::runEventLoopUntilDone(
        service.fetchDataURL(QStringLiteral("https://other.test:%1/p.png").arg(server.port())));
    EXPECT_EQ(failureKind(*wrongName), Kind::network);
    EXPECT_EQ(server.requests().size(), 1);
}
