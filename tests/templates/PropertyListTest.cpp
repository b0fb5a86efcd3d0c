// The property-list reader, on both forms and on damaged and hostile input.

#include "templates/PropertyList.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace penwick;

namespace {

QByteArray fixture(const char* name) {
    QFile file(QStringLiteral(PENWICK_TEMPLATE_FIXTURES "/") + QString::fromUtf8(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// A binary list of `objects` (each its encoded bytes) with one-byte references and offsets.
QByteArray binaryList(const std::vector<QByteArray>& objects, int top = 0) {
    QByteArray out("bplist00");
    QByteArray table;
    for (const QByteArray& object : objects) {
        table.append(char(out.size()));
        out.append(object);
    }
    const int tableOffset = int(out.size());
    out.append(table);
    QByteArray trailer(32, '\0');
    trailer[6] = 1;
    trailer[7] = 1;
    trailer[15] = char(objects.size());
    trailer[23] = char(top);
    trailer[31] = char(tableOffset);
    return out + trailer;
}

QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values) {
        out.append(char(v));
    }
    return out;
}

TEST(PropertyListTest, BothFormsOfTheExportReadTheSame) {
    const auto xml = PropertyListReader::read(fixture("Support Replies.xml.textexpander"));
    const auto binary = PropertyListReader::read(fixture("Support Replies.binary.textexpander"));
    ASSERT_TRUE(xml);
    ASSERT_TRUE(binary);
    EXPECT_TRUE(*xml == *binary);
    const auto* snippets = xml->value(u"snippetsTE2");
    ASSERT_TRUE(snippets && snippets->array());
    EXPECT_EQ(snippets->array()->size(), 10u);
    const auto& goodbye = snippets->array()->at(5);
    EXPECT_EQ(goodbye.value(u"plainText")->string(), QStringLiteral("Bye for now \U0001F44B"));
    EXPECT_EQ(goodbye.value(u"snippetType")->integer(), 0);
    EXPECT_EQ(std::get<QDateTime>(goodbye.value(u"creationDate")->storage()),
              QDateTime(QDate(2023, 4, 2), QTime(9, 30), Qt::UTC));
    EXPECT_EQ(xml->value(u"groupInfo")->value(u"expanded")->storage(),
              PropertyListValue::Storage(true));
}

TEST(PropertyListTest, BinaryScalarsDecode) {
    // A dictionary of: ascii key -> 16-byte integer, UTF-16 key -> negative 8-byte integer, ...
    const auto list = PropertyListReader::read(binaryList({
        bytes({0xD3, 1, 2, 3, 4, 5, 6}),
        bytes({0x51, 'a'}),
        bytes({0x61, 0x00, 'b'}),
        bytes({0x51, 'c'}),
        bytes({0x14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x02}),
        bytes({0x13, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}),
        bytes({0x42, 'x', 'y'}),
    }));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->value(u"a")->integer(), 0x0102);
    EXPECT_EQ(list->value(u"b")->integer(), -2);
    EXPECT_EQ(list->value(u"c")->storage(), PropertyListValue::Storage(QByteArray("xy")));
}

TEST(PropertyListTest, IntegersAtTheEdgesOfSixtyFourBitsReadExactly) {
    const std::pair<const char*, qint64> cases[] = {
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"0x7FFFFFFFFFFFFFFF", INT64_MAX},
    };
    for (const auto& [text, value] : cases) {
        const auto list = PropertyListReader::read(QByteArray("<plist><integer>") + text +
                                                   QByteArray("</integer></plist>"));
        ASSERT_TRUE(list) << text;
        EXPECT_EQ(list->integer(), value) << text;
    }
    const auto binary = PropertyListReader::read(binaryList(
        {bytes({0x14, 0, 0, 0, 0, 0, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})}));
    ASSERT_TRUE(binary);
    EXPECT_EQ(binary->integer(), INT64_MAX);
}

TEST(PropertyListTest, DamagedInputIsRefused) {
    const QByteArray xml = fixture("Support Replies.xml.textexpander");
    const QByteArray binary = fixture("Support Replies.binary.textexpander");
    QByteArray brokenTag = xml;
    brokenTag.replace("</dict>", "</dcit>");
    const QByteArray deep = QByteArray("<plist><array>")
                                .append(QByteArray("<array>").repeated(80))
                                .append(QByteArray("</array>").repeated(81))
                                .append("</plist>");
    const std::pair<const char*, QByteArray> cases[] = {
        {"empty", QByteArray()},
        {"plain text", QByteArray("Just some notes\n")},
        {"malformed XML", brokenTag},
        {"truncated XML", xml.left(xml.size() / 2)},
        {"truncated binary", binary.left(binary.size() / 2)},
        {"binary without its trailer", binary.left(binary.size() - 8)},
        {"two roots", QByteArray("<plist><string>a</string><string>b</string></plist>")},
        {"unknown element", QByteArray("<plist><thing/></plist>")},
        {"key without value", QByteArray("<plist><dict><key>a</key></dict></plist>")},
        {"bad integer", QByteArray("<plist><integer>12a</integer></plist>")},
        {"nested too deeply", deep},
        // A reference back to itself.
        {"cycle", binaryList({bytes({0xA1, 0})})},
        {"reference past the objects", binaryList({bytes({0xA1, 5})})},
        {"count past the data", binaryList({bytes({0x5F, 0x10, 0x7F, 'a'})})},
        {"key that is no string", binaryList({bytes({0xD1, 1, 1}), bytes({0x10, 1})})},
        {"key holding a NUL",
         binaryList({bytes({0xD1, 1, 2}), bytes({0x52, 'a', 0}), bytes({0x10, 1})})},
        {"bad real", QByteArray("<plist><real>1.5x</real></plist>")},
        {"Boolean with content", QByteArray("<plist><true>no</true></plist>")},
        {"key outside a dictionary", QByteArray("<plist><array><key>a</key></array></plist>")},
        // Integers no signed 64 bits hold, which libplist would read as other numbers.
        {"integer of 2^64", QByteArray("<plist><integer>18446744073709551616</integer></plist>")},
        {"integer of 2^63", QByteArray("<plist><integer>9223372036854775808</integer></plist>")},
        {"integer below -2^63",
         QByteArray("<plist><integer>-9223372036854775809</integer></plist>")},
        {"hex integer of 2^64",
         QByteArray("<plist><integer>0x10000000000000000</integer></plist>")},
        {"hex integer past 2^63",
         QByteArray("<plist><integer>0xFFFFFFFFFFFFFFFF</integer></plist>")},
        {"16-byte integer beyond 64 bits",
         binaryList({bytes({0x14, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0})})},
        {"16-byte integer past 2^63",
         binaryList({bytes({0x14, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0})})},
        {"32-byte integer", binaryList({bytes({0x15, 1})})},
    };
    for (const auto& [name, data] : cases) {
        QString error;
        EXPECT_FALSE(PropertyListReader::read(data, &error)) << name;
        EXPECT_FALSE(error.isEmpty()) << name;
    }
}

TEST(PropertyListTest, SharedObjectsCannotMultiplyTheWork) {
    // Forty arrays that each list the next twice: 2^40 paths to the last object.
    std::vector<QByteArray> objects;
    for (int i = 0; i < 40; ++i) {
        objects.push_back(bytes({0xA2, i + 1, i + 1}));
    }
    objects.push_back(bytes({0x10, 1}));
    QString error;
    EXPECT_FALSE(PropertyListReader::read(binaryList(objects), &error));
    EXPECT_EQ(error, QStringLiteral("too many object references"));
}

TEST(PropertyListTest, SharedObjectsReadWhereverTheyAreReferenced) {
    // An array that lists one string twice and a dictionary that shares it as key and value.
    const auto list = PropertyListReader::read(binaryList({
        bytes({0xA2, 1, 2}),
        bytes({0x51, 'x'}),
        bytes({0xD1, 1, 1}),
    }));
    ASSERT_TRUE(list && list->array());
    ASSERT_EQ(list->array()->size(), 2u);
    EXPECT_EQ(list->array()->at(0).string(), QStringLiteral("x"));
    EXPECT_EQ(list->array()->at(1).value(u"x")->string(), QStringLiteral("x"));
}

TEST(PropertyListTest, NestingIsBoundInBothForms) {
    PropertyListReader::Limits limits;
    limits.maxDepth = 2;
    struct Case {
        const char* name;
        QByteArray data;
        bool accepted;
    };
    const Case cases[] = {
        {"XML at the limit", "<plist><array><dict><key>a</key><true/></dict></array></plist>",
         true},
        {"XML past it", "<plist><array><array><array/></array></array></plist>", false},
        {"binary at the limit", binaryList({bytes({0xA1, 1}), bytes({0xA1, 2}), bytes({0x09})}),
         true},
        {"binary past it",
         binaryList({bytes({0xA1, 1}), bytes({0xA1, 2}), bytes({0xA1, 3}), bytes({0x09})}), false},
        // A child shared between a shallow and a deeper place counts at the deeper one.
        {"binary shared deeper",
         binaryList({bytes({0xA2, 1, 2}), bytes({0xA1, 3}), bytes({0xA1, 1}), bytes({0x09})}),
         false},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_EQ(PropertyListReader::read(c.data, limits, &error).has_value(), c.accepted)
            << c.name << ": " << error.toStdString();
        if (!c.accepted) {
            EXPECT_EQ(error, QStringLiteral("nested too deeply")) << c.name;
        }
    }
}

TEST(PropertyListTest, XmlNamesNothingOutsideItself) {
    const QByteArray external =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [<!ENTITY secret SYSTEM "
        "\"file:///etc/passwd\">]>\n<plist><string>&secret;</string></plist>";
    const QByteArray laughs =
        "<!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
        "<plist><string>&b;&b;&b;&b;</string></plist>";
    QString error;
    EXPECT_FALSE(PropertyListReader::read(external, &error));
    EXPECT_FALSE(PropertyListReader::read(laughs, &error));
    // The standard document type is only a name.
    EXPECT_TRUE(
        PropertyListReader::read("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                 "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"
                                 "<plist version=\"1.0\"><string>&lt;ok&gt;</string></plist>"));
}

TEST(PropertyListTest, OversizedInputIsRefusedBeforeParsing) {
    PropertyListReader::Limits limits;
    limits.maxBytes = 16;
    QString error;
    EXPECT_FALSE(PropertyListReader::read(QByteArray("<plist><string>0123456789</string></plist>"),
                                          limits, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("larger than")));
}

} // namespace
