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

TEST(HtmlProducers, WordListParagraphs) {
    EXPECT_EQ(
        read("word-lists.html"),
        (QStringList{"p Shopping", "bullet:1 • Milk", "bullet:2 ◦ Oat **milk**",
                     "bullet:3 ▪ Barista", "bullet:1 • Bread", "p Steps", "ordered:1 1. First",
                     "ordered:2 a. Nested", "ordered:2 b. Nested again", "ordered:3 i. Deepest",
                     "ordered:1 2. Second", "p Between", "ordered:1 3. Third, numbered on"}));
}

TEST(HtmlProducers, SlackMessage) {
    EXPECT_EQ(read("slack-message.html"),
              (QStringList{"p Standup notes",
                           "p Read [the plan](https://example.com/plan) and "
                           "[the notes](https://example.com/notes)",
                           "p **Done** by Friday"}));
}

TEST(HtmlProducers, GoogleDocsChecklist) {
    EXPECT_EQ(read("google-docs-checklist.html"),
              (QStringList{"p **Errands**", "task:1:x ☑ ~Buy milk~", "task:1:_ ☐ Call the bank"}));
}

TEST(HtmlProducers, Windows1252PageWithoutBom) {
    EXPECT_EQ(read("windows-1252.html"), (QStringList{"p Total: 40 € – “paid”", "p Café naïve ™"}));
}

TEST(HtmlProducers, Utf16PageWithBom) {
    EXPECT_EQ(read("utf-16le-bom.html"), (QStringList{"h1 日本語 😀", "p Ελληνικά and **𝄞 clef**"}));
}

} // namespace
