// The primitives against published known answers, and the refusals that keep bad input away from
// the library.
#include "platform/crypto/Crypto.h"
#include "platform/crypto/RandomSource.h"
#include "platform/crypto/SecureBytes.h"

#include <gtest/gtest.h>

using namespace penwick;

namespace {

QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

QByteArray bytesOf(const SecureBytes& secret) {
    return secret.toByteArray();
}

TEST(CryptoKnownAnswers, Sha256OfAbc) {
    EXPECT_EQ(crypto::sha256("abc").toHex(),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(crypto::sha256("").toHex(),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(CryptoKnownAnswers, Pbkdf2HmacSha256) {
    struct Case {
        quint32 iterations;
        const char* expected;
    };
    const Case cases[] = {
        {1, "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
        {2, "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"},
        {4096, "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iterations);
        EXPECT_EQ(bytesOf(crypto::pbkdf2HmacSha256("password", "salt", c.iterations, 32)).toHex(),
                  c.expected);
    }
    EXPECT_THROW(crypto::pbkdf2HmacSha256("password", "salt", 0, 32), CryptoError);
}

TEST(CryptoKnownAnswers, HkdfSha256Rfc5869) {
    const QByteArray ikm(22, '\x0b');
    // Case 1: salt and info given.
    EXPECT_EQ(
        bytesOf(crypto::hkdfSha256(ikm, hex("000102030405060708090a0b0c"),
                                   hex("f0f1f2f3f4f5f6f7f8f9"), 42))
            .toHex(),
        "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865");
    // Case 3: no salt, no info.
    EXPECT_EQ(
        bytesOf(crypto::hkdfSha256(ikm, {}, {}, 42)).toHex(),
        "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8");
}

TEST(CryptoKnownAnswers, Aes256GcmTestCases13And14) {
    const QByteArray key(32, '\0');
    const QByteArray nonce(12, '\0');
    // Case 13: nothing to encrypt, only the tag.
    EXPECT_EQ(crypto::aes256GcmSeal(key, nonce, {}).toHex(), "530f8afbc74536b9a963b4f1c4cb738b");
    // Case 14: sixteen zero bytes.
    const QByteArray sealed = crypto::aes256GcmSeal(key, nonce, QByteArray(16, '\0'));
    EXPECT_EQ(sealed.toHex(), "cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919");
    EXPECT_EQ(bytesOf(crypto::aes256GcmOpen(key, nonce, sealed)), QByteArray(16, '\0'));
    EXPECT_TRUE(
        crypto::aes256GcmOpen(key, nonce, hex("530f8afbc74536b9a963b4f1c4cb738b")).isEmpty());
}

TEST(CryptoGcm, AnyAlteredByteOrWrongKeyOrNonceIsRefused) {
    const QByteArray key(32, '\x11');
    const QByteArray nonce(12, '\x22');
    const QByteArray sealed = crypto::aes256GcmSeal(key, nonce, "organization key bytes");
    for (qsizetype i = 0; i < sealed.size(); ++i) {
        SCOPED_TRACE(i);
        QByteArray altered = sealed;
        altered[i] = char(altered[i] ^ 0x01);
        EXPECT_THROW(crypto::aes256GcmOpen(key, nonce, altered), CryptoError);
    }
    QByteArray otherKey = key;
    otherKey[31] = 0;
    EXPECT_THROW(crypto::aes256GcmOpen(otherKey, nonce, sealed), CryptoError);
    EXPECT_THROW(crypto::aes256GcmOpen(key, QByteArray(12, '\0'), sealed), CryptoError);
    EXPECT_THROW(crypto::aes256GcmOpen(key, nonce, sealed.first(15)), CryptoError);
    try {
        crypto::aes256GcmOpen(key, nonce, sealed.first(sealed.size() - 1));
        ADD_FAILURE() << "opened a shortened box";
    } catch (const CryptoError& error) {
        EXPECT_EQ(error.userMessage(), QStringLiteral("authentication failed"));
    }
}

TEST(CryptoGcm, KeysAndNoncesOfTheWrongSizeNeverReachTheCipher) {
    const QByteArray nonce(12, '\0');
    for (const qsizetype size : {0, 16, 31, 33}) {
        SCOPED_TRACE(size);
        const QByteArray key(size, '\x01');
        EXPECT_THROW(crypto::aes256GcmSeal(key, nonce, "x"), CryptoError);
        EXPECT_THROW(crypto::aes256GcmOpen(key, nonce, QByteArray(17, '\0')), CryptoError);
    }
    EXPECT_THROW(crypto::aes256GcmSeal(QByteArray(32, '\0'), QByteArray(16, '\0'), "x"),
                 CryptoError);
}

TEST(CryptoText, Utf8IsTakenByteForByteAndUnpairedSurrogatesAreRefused) {
    const QString composed = QStringLiteral("caf\u00e9");
    const QString decomposed = QStringLiteral("cafe\u0301");
    EXPECT_EQ(bytesOf(crypto::utf8Of(composed)), composed.toUtf8());
    EXPECT_NE(bytesOf(crypto::utf8Of(composed)), bytesOf(crypto::utf8Of(decomposed)));
    EXPECT_EQ(bytesOf(crypto::utf8Of(QStringLiteral("\U0001F511 key"))),
              QStringLiteral("\U0001F511 key").toUtf8());
    EXPECT_TRUE(crypto::utf8Of(QString()).isEmpty());
    const QChar lone[] = {QLatin1Char('a'), QChar(0xD800), QLatin1Char('b')};
    EXPECT_THROW(crypto::utf8Of(QStringView(lone, 3)), CryptoError);
}

TEST(CryptoCompare, ConstantTimeEqualsComparesWholeStrings) {
    EXPECT_TRUE(crypto::constantTimeEquals(QByteArray(), QByteArray()));
    EXPECT_FALSE(crypto::constantTimeEquals("abc", "abcd"));
    QByteArray a(100, 'x');
    QByteArray b = a;
    EXPECT_TRUE(crypto::constantTimeEquals(a, b));
    b[99] = 'y';
    EXPECT_FALSE(crypto::constantTimeEquals(a, b));
    b = a;
    b[3] = 'y';
    EXPECT_FALSE(crypto::constantTimeEquals(a, b));
}

TEST(SecureBytesTest, MovesOwnershipAndComparesByValue) {
    SecureBytes a = SecureBytes::copyOf("secret");
    SecureBytes b = std::move(a);
    EXPECT_TRUE(a.isEmpty()); // NOLINT(bugprone-use-after-move): the moved-from state is defined
    EXPECT_EQ(b.toByteArray(), QByteArray("secret"));
    EXPECT_TRUE(b == SecureBytes::copyOf("secret"));
    EXPECT_FALSE(b == SecureBytes::copyOf("secreT"));
    EXPECT_FALSE(b == SecureBytes::copyOf("secrets"));
    b.clear();
    EXPECT_TRUE(b.isEmpty());
    EXPECT_EQ(SecureBytes(4).toByteArray(), QByteArray(4, '\0'));
}

TEST(SystemRandomSourceTest, FillsAndDiffersBetweenDraws) {
    unsigned char a[32] = {};
    unsigned char b[32] = {};
    ASSERT_EQ(SystemRandomSource::instance().fill(a, 32), 0);
    ASSERT_EQ(SystemRandomSource::instance().fill(b, 32), 0);
    EXPECT_NE(QByteArrayView(a, 32), QByteArrayView(b, 32));
}

} // namespace
