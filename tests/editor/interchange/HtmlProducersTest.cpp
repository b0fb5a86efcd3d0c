// HTML written by real producers, read from tests/fixtures/interchange (see its README).
#include "HtmlTestSupport.h"
#include "editor/interchange/HTMLTreeConverter.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace penwick;
using namespace penwick::test;

namespace {

QByteArray fixture(const char* name) {
    QFile file(QStringLiteral(PENWICK_INTERCHANGE_FIXTURES "/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

QStringList read(const char* name) {
    const auto text = withoutPasteMarker(HTMLTreeConverter::convert(fixture(name)));
    return text ? describe(*text) : QStringList{QStringLiteral("<nothing>")};
}

TEST(HtmlProducers, LibreOfficeWriter) {
    EXPECT_EQ(
        read("libreoffice-7.4.html"),
        (QStringList{"h1 Quarterly notes",
                     "p Plain text with **bold**, _italic_ and +underlined+ words, a "
                     "[link](https://example.com/report) and an emoji 😀 beyond the BMP.",
                     "h2 Tasks", "bullet:1 • First point", "bullet:2 ◦ Nested point",
                     "bullet:1 • Second point", "ordered:1 1. Step one", "ordered:1 2. Step two",
                     "p Region\tTotal", "p North\t42", "p Café crème – the end."}));
}

TEST(HtmlProducers, BrowserClipboardFragment) {
    EXPECT_EQ(
        read("browser-fragment.html"),
        (QStringList{"h2 Release plan",
                     "p Ship the **beta** on Friday — see [the plan](https://example.com/plan)"
                     " here.",
                     "bullet:1 • Tests 🧪", "bullet:1 • _Docs_"}));
}

TEST(HtmlProducers, Windows1252PageWithoutBom) {
    EXPECT_EQ(read("windows-1252.html"), (QStringList{"p Total: 40 € – “paid”", "p Café naïve ™"}));
}

TEST(HtmlProducers, Utf16PageWithBom) {
    EXPECT_EQ(read("utf-16le-bom.html"), (QStringList{"h1 日本語 😀", "p Ελληνικά and **𝄞 clef**"}));
}

} // namespace
