#include "settings/TextUtilities.h"
#include "platform/text/AttributedText.h"
#include "platform/text/TextAttributes.h"
#include "settings/EmojiShortcodes.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>

#include <gtest/gtest.h>

#include <set>

using namespace penwick;

TEST(TextUtilitiesTest, Sha256HexIsTheStandardDigest) {
    EXPECT_EQ(sha256Hex(u"abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256Hex(u""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256Hex(u"x-coredata://A1B2/Template/p42"),
              "71debc3a85970e5637f0737db3d5a9d41d05344766aaa8189ea0a1eaa22095a2");
    // Of the UTF-8 bytes, not the UTF-16 code units or Latin-1.
    EXPECT_EQ(sha256Hex(QStringLiteral("caf\u00e9 \U0001F600")),
              "043764df773ac7ceea6175e1498893e6ee33e79885288417cc1d75cba6094827");
}

TEST(EmojiShortcodesTest, TableHoldsTheTellingRows) {
    const auto& table = emojiShortcodes();
    EXPECT_GT(table.size(), 1700);
    const std::vector<std::pair<QString, QString>> rows = {
        {"+1", QStringLiteral("\U0001F44D")},
        {"thumbsup", QStringLiteral("\U0001F44D")},
        {"-1", QStringLiteral("\U0001F44E")},
        {"heart", QStringLiteral("\u2764\uFE0F")},
        {"hash", QStringLiteral("#\uFE0F\u20E3")},
        {"100", QStringLiteral("\U0001F4AF")},
        {"uk", QStringLiteral("\U0001F1EC\U0001F1E7")},
        {"gb", QStringLiteral("\U0001F1EC\U0001F1E7")},
        {"grinning", QStringLiteral("\U0001F600")},
        {"laughing", QStringLiteral("\U0001F606")},
        {"satisfied", QStringLiteral("\U0001F606")},
        {"flag-ac", QStringLiteral("\U0001F1E6\U0001F1E8")},
        {"flag-zw", QStringLiteral("\U0001F1FF\U0001F1FC")},
        {"rofl", QStringLiteral("\U0001F923")},
        {"rolling_on_the_floor_laughing", QStringLiteral("\U0001F923")},
        {"man_in_tuxedo", QStringLiteral("\U0001F935\u200D\u2642\uFE0F")},
        {"woman_in_tuxedo", QStringLiteral("\U0001F935\u200D\u2640\uFE0F")},
        {"person_in_tuxedo", QStringLiteral("\U0001F935")},
    };
    for (const auto& [name, emoji] : rows) {
        EXPECT_EQ(emojiForShortcode(name), emoji) << name.toStdString();
    }
    EXPECT_TRUE(emojiForShortcode(u"transgender_flag")->contains(QChar(0x200D)));
    EXPECT_FALSE(emojiForShortcode(u"Smile").has_value());
    for (auto it = table.begin(); it != table.end(); ++it) {
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^[a-z0-9_+\\-]{1,64}$")).match(it.key()).hasMatch())
            << it.key().toStdString();
    }
}

TEST(EmojiShortcodesTest, PlainTextReplacement) {
    const QString smile = *emojiForShortcode(u"smile");
    const std::vector<std::pair<QString, QString>> table = {
        {"Hello :smile: world", "Hello " + smile + " world"},
        {"12:30", "12:30"},
        {"a::b", "a::b"},
        {":smile", ":smile"},
        {"smile:", "smile:"},
        {":foo:smile:", ":foo" + smile},
        {":unknown:smile:", ":unknown" + smile},
        {":smile::smile:", smile + smile},
        {":" + QString(65, u'a') + ":", ":" + QString(65, u'a') + ":"},
        {":caf\u00e9:", ":caf\u00e9:"},
    };
    for (const auto& [in, out] : table) {
        EXPECT_EQ(replacingEmojiShortcodes(in), out) << in.toStdString();
    }
}

TEST(EmojiShortcodesTest, LongestKnownNameIsReplaced) {
    QString longest;
    for (auto it = emojiShortcodes().begin(); it != emojiShortcodes().end(); ++it) {
        if (it.key().size() > longest.size()) {
            longest = it.key();
        }
    }
    ASSERT_LE(longest.size(), 64);
    EXPECT_EQ(replacingEmojiShortcodes(":" + longest + ":"), emojiShortcodes().value(longest));
    EXPECT_EQ(richTextEmojiReplacements(":" + longest + ":").size(), 1u);
}

TEST(EmojiShortcodesTest, RichTextReplacementKeepsFormatsAndSkipsAfterUnknownNames) {
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(QStringLiteral("https://example.com"));
    cursor.insertText(QStringLiteral(":+1:"), bold);
    cursor.insertText(QStringLiteral(" and "), QTextCharFormat());
    cursor.insertText(QStringLiteral(":-1:"), link);
    replaceEmojiShortcodes(doc);

    const QString up = *emojiForShortcode(u"+1");
    const QString down = *emojiForShortcode(u"-1");
    ASSERT_EQ(doc.toPlainText(), up + " and " + down);
    QTextCursor probe(&doc);
    probe.setPosition(1);
    EXPECT_EQ(probe.charFormat().fontWeight(), QFont::Bold);
    probe.setPosition(static_cast<int>(doc.toPlainText().size()));
    EXPECT_EQ(probe.charFormat().anchorHref(), "https://example.com");

    QTextDocument unknown;
    unknown.setPlainText(QStringLiteral(":unknown:smile:"));
    replaceEmojiShortcodes(unknown);
    EXPECT_EQ(unknown.toPlainText(), ":unknown:smile:");
}

TEST(TextUtilitiesTest, AttachmentDetection) {
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("plain text"));
    EXPECT_FALSE(containsAttachment(doc));
    QTextCursor cursor(&doc);
    cursor.movePosition(QTextCursor::End);
    QTextImageFormat image;
    image.setName(QStringLiteral("pic.png"));
    cursor.insertImage(image);
    EXPECT_TRUE(containsAttachment(doc));
}

TEST(TextUtilitiesTest, ChannelIconsAndServiceNames) {
    using ChannelIcon::assetName;
    EXPECT_EQ(assetName(QStringLiteral("com.tinyspeck.slackmacgap")), "Icons/channel-slack");
    EXPECT_EQ(assetName(QStringLiteral("web.acme.zendesk.com")), "Icons/channel-zendesk");
    EXPECT_EQ(assetName(QStringLiteral("web.zendesk.com")), "Icons/channel-zendesk");
    EXPECT_EQ(assetName(QStringLiteral("web.notzendesk.com")), std::nullopt);
    EXPECT_EQ(assetName(QStringLiteral("web.app.intercom.io")), "Icons/channel-intercom");
    EXPECT_EQ(assetName(QStringLiteral("org.gnome.Terminal")), std::nullopt);
    EXPECT_EQ(assetName(std::nullopt), std::nullopt);

    EXPECT_EQ(serviceDisplayName(QStringLiteral("mail.google.com")), "Gmail");
    EXPECT_EQ(serviceDisplayName(QStringLiteral("acme.myshopify.com")), "Shopify");
    EXPECT_EQ(serviceDisplayName(QStringLiteral("x.com")), "Twitter / X");
    EXPECT_EQ(serviceDisplayName(QStringLiteral("notx.com")), "notx.com");
    EXPECT_EQ(serviceDisplayName(QStringLiteral("example.org")), "example.org");
}

TEST(EmojiShortcodesTest, AttributedTextReplacementKeepsTheReplacedAttributes) {
    AttributedText text;
    text.append(QStringLiteral(":+1:"), {{TextKey::ForegroundColor, QColor(Qt::red)}});
    text.append(QStringLiteral(" and "));
    text.append(QStringLiteral(":-1:"),
                {{TextKey::Link, QUrl(QStringLiteral("https://example.com"))}});
    text.append(QStringLiteral(" :nope:smile:"));
    replaceEmojiShortcodes(text);
    const QString up = *emojiForShortcode(u"+1");
    const QString down = *emojiForShortcode(u"-1");
    ASSERT_EQ(text.string(), up + " and " + down + " :nope:smile:");
    EXPECT_EQ(text.attribute(TextKey::ForegroundColor, 0).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(TextAttr::linkString(text.attributesAt(up.size() + 5)), "https://example.com");
}

TEST(TextUtilitiesTest, AttributedTextAttachmentDetection) {
    AttributedText text(QStringLiteral("no attachment here"));
    EXPECT_FALSE(containsAttachment(text));
    TextAttachment image;
    image.mimeType = QStringLiteral("image/png");
    text.append(QString(AttachmentCharacter), {{TextKey::Attachment, QVariant::fromValue(image)}});
    text.append(QStringLiteral(" tail"));
    EXPECT_TRUE(containsAttachment(text));
}
