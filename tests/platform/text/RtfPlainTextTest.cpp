// The words of RTF the reader refuses for its structure: however deep its groups nest, or when
// they are never closed, what a reader would see comes out as plain text, and what the
// destinations hold (fonts, pictures, fields' instructions, hidden groups) does not.
#include "platform/text/RtfPlainText.h"
#include "platform/text/Rtf.h"

#include <gtest/gtest.h>

namespace penwick {
namespace {

TEST(RtfPlainText, TheWordsOfAnyStructureWithoutWhatDestinationsHold) {
    const QByteArray deep = QByteArray("{").repeated(100'000);
    const QByteArray closed = QByteArray("}").repeated(100'000);
    struct Case {
        const char* name;
        QByteArray rtf;
        QString words;
        bool readerRefuses = false;
    };
    const Case cases[] = {
        {"nested past the reader's limit",
         "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}" + deep + "Dear Ann,\\par thanks" + closed +
             "}",
         "Dear Ann,\nthanks", true},
        {"never closed", "{\\rtf1\\ansi " + QByteArray("{\\b ").repeated(50'000) + "open text",
         "open text", true},
        {"escapes, code page and Unicode",
         "{\\rtf1\\ansi\\ansicpg1252\\uc1 caf\\'e9 \\u8212? dash\\tab x\\~y \\{braces\\}}",
         QString::fromUtf8("caf\u00e9 \u2014 dash\tx\u00a0y {braces}")},
        {"destinations left out",
         "{\\rtf1{\\colortbl;\\red0\\green0\\blue0;}{\\*\\generator Writer;}"
         "{\\field{\\*\\fldinst HYPERLINK \"https://a.example\"}{\\fldrslt link}}"
         "{\\pict\\pngblip 89504e47}after}",
         "linkafter"},
        {"a picture's bytes in \\bin", "{\\rtf1 a{\\pict\\bin4 {}\\x}b}", "ab"},
        // Control words read as the reader reads them: a minus needs a digit to be a sign.
        {"a minus without digits", "{\\rtf1 a\\b- b}", "a- b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.readerRefuses) {
            EXPECT_FALSE(RtfReader::read(c.rtf)) << "the reader refuses it";
        }
        EXPECT_EQ(rtfPlainText(c.rtf), c.words);
    }
    EXPECT_EQ(rtfPlainText("plain words"), std::nullopt) << "no RTF at all";
    EXPECT_EQ(rtfPlainText("{\\rtf1 x}", 4), std::nullopt) << "over its size";
}

} // namespace
} // namespace penwick
