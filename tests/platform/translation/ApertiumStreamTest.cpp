#include "platform/translation/ApertiumStream.h"

#include <gtest/gtest.h>

namespace penwick {
namespace {

QString encoded(const QString& text) {
    return QString::fromUtf8(ApertiumStream::encode(text).stream);
}

TEST(ApertiumStream, RunsWithWordsBecomeWordBoundBlanksAndTokensSuperblanks) {
    EXPECT_EQ(encoded(QStringLiteral("The <pw1>big dog</pw1> runs <m1/>.")),
              QStringLiteral("The [[t:pw:1]]big dog[[/]] runs [<m1/>].[]"));
    // A pair around no word cannot ride on one: it keeps its place as superblanks.
    EXPECT_EQ(encoded(QStringLiteral("Hi <pw2><e1/></pw2>!")),
              QStringLiteral("Hi [<pw2>][<e1/>][</pw2>]![]"));
}

TEST(ApertiumStream, ReservedCharactersAreEscapedAndLinesEndInStops) {
    EXPECT_EQ(
        encoded(QStringLiteral("a < b [x] $5 ^ @c/d\\e\nsecond line")),
        QStringLiteral("a \\< b \\[x\\] \\$5 \\^ \\@c\\/d\\\\e.[<stop/>\n]second line.[<stop/>]"));
    EXPECT_EQ(encoded(QStringLiteral("Done.\n\nNext?")), QStringLiteral("Done.[\n][\n]Next?[]"));
}

TEST(ApertiumStream, AnswerDecodesBackToMarkerText) {
    const auto request =
        ApertiumStream::encode(QStringLiteral("The <pw1>big dog</pw1> runs\nNext"));
    // As the engine answers: each word of the run carries the blank, the added stops come back.
    const QByteArray answer = QStringLiteral(" El [[t:pw:1]]perro[[/]] [[t:pw:1]]grande[[/]] corre."
                                             "[<stop/>\n]Siguiente.[<stop/>]")
                                  .toUtf8();
    EXPECT_EQ(ApertiumStream::decode(answer, request),
              QStringLiteral("El <pw1>perro grande</pw1> corre\nSiguiente"));
}

TEST(ApertiumStream, DecodeUnescapesAndKeepsSeparatePiecesOfARun) {
    const auto request = ApertiumStream::encode(QStringLiteral("x\ny"));
    const QByteArray answer =
        QStringLiteral("[[t:pw:3]]a[[/]] b [[t:pw:3]]c[[/]] \\<\\$[<m1/>][\n]z").toUtf8();
    EXPECT_EQ(ApertiumStream::decode(answer, request),
              QStringLiteral("<pw3>a</pw3> b <pw3>c</pw3> <$<m1/>\nz"));
}

} // namespace
} // namespace penwick
