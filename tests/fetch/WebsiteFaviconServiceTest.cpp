#include "fetch/WebsiteFaviconService.h"

#include "EventLoopRunner.h"
#include "support/LogCapture.h"
#include "support/LoopbackHttpServer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace penwick;
using test::LoopbackHttpServer;

namespace {

QByteArray pngOf(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            image.setPixel(x, y,
                           qRgba((x * 53 + y * 7) % 256, (x * y * 13) % 256, (x ^ y) % 256, 255));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray iconPath(const char* domain) {
    return QByteArray("/s2/favicons?domain=") + domain + "&sz=64";
}

class WebsiteFaviconServiceTest : public ::testing::Test {
protected:
    WebsiteFaviconOptions options() {
        return {server.base() + QStringLiteral("/s2/favicons?domain="), cache.path(), 6000, true};
    }
    std::optional<QByteArray> fetch(WebsiteFaviconService& service, const QString& host) {
        auto out = test::runEventLoopUntilDone(service.icon(host));
        return out->value.value_or(std::nullopt);
    }

    test::LogCapture log;
    LoopbackHttpServer server;
    QTemporaryDir cache;
    const QByteArray icon = pngOf(16, 16);
};

} // namespace

TEST(WebsiteFaviconCandidatesTest, HostThenParentDomains) {
    EXPECT_EQ(WebsiteFaviconService::hostCandidates("a.b.example.com"),
              QStringList({"a.b.example.com", "b.example.com", "example.com"}));
    EXPECT_EQ(WebsiteFaviconService::hostCandidates("example.com"), QStringList({"example.com"}));
    EXPECT_EQ(WebsiteFaviconService::hostCandidates("localhost"), QStringList({"localhost"}));
}

TEST(WebsiteFaviconCandidatesTest, OnlyPlainHostNamesBecomeCacheFiles) {
    EXPECT_EQ(WebsiteFaviconService::cacheKey("Mail.Example.COM"), "mail.example.com");
    EXPECT_EQ(WebsiteFaviconService::cacheKey(QStringLiteral("b\u00fccher.de")),
              "xn--bcher-kva.de");
    for (const char* hostile : {"", "..", ".", "../../etc/passwd", "a/b", "a\\b", "host name",
                                "evil.com%2f..", "a:80", "..%2F"}) {
        EXPECT_EQ(WebsiteFaviconService::cacheKey(QString::fromLatin1(hostile)), std::nullopt)
            << hostile;
    }
}

TEST_F(WebsiteFaviconServiceTest, CaseInsensitiveHostsShareOneDownloadAndFile) {
    server.route(iconPath("mail.example.com"), {200, "image/png", icon, {}});
    WebsiteFaviconService service(options());

    // Two requests before either download finishes share one transfer.
    auto first = test::start(service.icon(QStringLiteral("Mail.Example.COM")));
    auto second = test::runEventLoopUntilDone(service.icon(QStringLiteral("mail.example.com")));
    ASSERT_TRUE(first->finished);
    EXPECT_EQ(first->value, std::optional<QByteArray>(icon));
    EXPECT_EQ(second->value, std::optional<QByteArray>(icon));
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(QFile::exists(cache.filePath("mail.example.com.png")));
    const auto others = QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeGroup |
                        QFileDevice::ExeOther | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    EXPECT_EQ(QFile::permissions(cache.filePath("mail.example.com.png")) & others, 0);
    EXPECT_EQ(QFile::permissions(cache.path()) & others, 0);
    EXPECT_EQ(
        log.lines("network").last(),
        QString("Favicon fetched {bytes=%1, candidate=mail.example.com, host=mail.example.com}")
            .arg(icon.size()));

    // Served from memory, then after a restart from disk, without a request.
    EXPECT_EQ(fetch(service, "MAIL.example.com"), icon);
    WebsiteFaviconService restarted(options());
    EXPECT_EQ(fetch(restarted, "mail.example.com"), icon);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(WebsiteFaviconServiceTest, ParentDomainIconIsStoredUnderTheRequestedHost) {
    server.route(iconPath("a.b.example.com"), {404, "text/plain", "no", {}});
    server.route(iconPath("b.example.com"), {200, "image/png", QByteArray(), {}});
    server.route(iconPath("example.com"), {200, "image/png", icon, {}});
    WebsiteFaviconService service(options());
    EXPECT_EQ(fetch(service, "a.b.example.com"), icon);
    EXPECT_EQ(server.requests().size(), 3);
    EXPECT_TRUE(QFile::exists(cache.filePath("a.b.example.com.png")));
    EXPECT_FALSE(QFile::exists(cache.filePath("example.com.png")));
    const QStringList lines = log.lines("network");
    EXPECT_TRUE(lines.contains("Favicon non-200 {candidate=a.b.example.com}"));
    EXPECT_TRUE(
        lines.contains("Favicon byte-size out of range {bytes=0, candidate=b.example.com}"));
}

TEST_F(WebsiteFaviconServiceTest, SizeBoundsAndDecoding) {
    QByteArray padded = pngOf(16, 16);
    padded.append(QByteArray(WebsiteFaviconService::kMaxIconBytes - padded.size(), '\0'));
    ASSERT_EQ(padded.size(), 65536);
    ASSERT_FALSE(QImage::fromData(padded).isNull());
    server.route(iconPath("exact.com"), {200, "image/png", padded, {}});
    server.route(iconPath("big.com"), {200, "image/png", padded + "x", {}});
    server.route(iconPath("junk.com"), {200, "image/png", "not an image", {}});
    WebsiteFaviconService service(options());

    EXPECT_EQ(fetch(service, "exact.com"), padded);
    EXPECT_EQ(fetch(service, "big.com"), std::nullopt);
    EXPECT_EQ(fetch(service, "junk.com"), std::nullopt);
    const QStringList lines = log.lines("network");
    EXPECT_TRUE(lines.contains("Favicon byte-size out of range {bytes=65537, candidate=big.com}"));
    EXPECT_TRUE(lines.contains("Favicon decode failed {candidate=junk.com}"));

    // A host without an icon is asked for again next time.
    const qsizetype before = server.requests().size();
    EXPECT_EQ(fetch(service, "junk.com"), std::nullopt);
    EXPECT_EQ(server.requests().size(), before + 1);
}

TEST_F(WebsiteFaviconServiceTest, ATransferCutShortIsNeitherReturnedNorCached) {
    QByteArray whole;
    QBuffer buffer(&whole);
    buffer.open(QIODevice::WriteOnly);
    QImage::fromData(pngOf(64, 64)).save(&buffer, "JPEG");
    const QByteArray cut = whole.left(whole.size() / 2);
    // The cut file still decodes: only the transfer itself tells that it is not whole.
    ASSERT_FALSE(QImage::fromData(cut).isNull());
    server.route(iconPath("short.com"), {200, "image/jpeg", cut, {}, true});
    WebsiteFaviconService service(options());
    EXPECT_EQ(fetch(service, "short.com"), std::nullopt);
    EXPECT_FALSE(QFile::exists(cache.filePath("short.com.png")));
    EXPECT_TRUE(log.lines("network").last().startsWith(
        QStringLiteral("Favicon fetch failed {candidate=short.com, error=")))
        << log.lines("network").last().toStdString();
    // Nothing was kept in memory either: the next request asks the server again.
    const qsizetype before = server.requests().size();
    EXPECT_EQ(fetch(service, "short.com"), std::nullopt);
    EXPECT_EQ(server.requests().size(), before + 1);
}

TEST_F(WebsiteFaviconServiceTest, HostileHostsSendNothingAndWriteNothing) {
    WebsiteFaviconService service(options());
    for (const char* host : {"", "../../outside", "a/b", "..", "x y"}) {
        EXPECT_EQ(fetch(service, QString::fromLatin1(host)), std::nullopt) << host;
    }
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(QDir(cache.path()).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(QFile::exists(QDir(cache.path()).filePath("../outside.png")));
}

TEST_F(WebsiteFaviconServiceTest, PlainHttpEndpointIsRefusedOutsideTests) {
    WebsiteFaviconOptions o = options();
    o.allowPlainHttpForTesting = false;
    WebsiteFaviconService service(o);
    EXPECT_EQ(fetch(service, "example.com"), std::nullopt);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(log.lines("network").contains("Favicon URL build failed {candidate=example.com}"));
}
