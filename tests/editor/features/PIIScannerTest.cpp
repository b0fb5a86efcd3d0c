#include "editor/features/PIIScanner.h"
#include "SearchTestSupport.h"
#include "editor/features/NameGazetteer.h"
#include "editor/features/NameTagger.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <iostream>

using namespace penwick;

namespace {

const PIIScanner& scanner() {
    static const PIIScanner shared(QStringLiteral("US"));
    return shared;
}

// The findings of `text` as "category:text" pairs.
QStringList found(const QString& text) {
    QStringList out;
    for (const PIIEntity& e : scanner().scan(text)) {
        EXPECT_EQ(text.mid(e.range.location, e.range.length), e.text);
        out.append(PIICategories::rawValue(e.category) + u':' + e.text);
    }
    return out;
}

TEST(PIICategory, RawValuesAndColours) {
    EXPECT_EQ(PIICategories::all().size(), 12);
    for (PIICategory category : PIICategories::all())
        EXPECT_EQ(PIICategories::fromRawValue(PIICategories::rawValue(category)), category);
    EXPECT_FALSE(PIICategories::fromRawValue("PersonName"));
    EXPECT_EQ(PIICategories::highlightColor(PIICategory::placeName),
              QColor::fromRgbF(0.96f, 0.87f, 0.7f, 0.45f));
    EXPECT_EQ(PIICategories::highlightColor(PIICategory::url),
              QColor::fromRgbF(1.0f, 0.9f, 0.6f, 0.4f));
    EXPECT_EQ(PIICategories::highlightColor(PIICategory::iban),
              QColor::fromRgbF(1.0f, 0.8f, 0.5f, 0.5f));
}

// One row per category: texts that must be found as exactly that, and texts that must not.
TEST(PIIScanner, EachCategoryFindsItsOwnAndNotItsLookalikes) {
    struct Case {
        QString text;
        QStringList expected;
    };
    const QList<Case> cases{
        // social-security numbers
        {"SSN 123-45-6789.", {"ssn:123-45-6789"}},
        {"000-12-3456 666-12-3456 912-34-5678 123-00-4567 123-45-0000", {}},
        // card numbers
        {"card 4111 1111 1111 1111 ok", {"creditCard:4111 1111 1111 1111"}},
        {"card 4111-1111-1111-1111", {"creditCard:4111-1111-1111-1111"}},
        {"card 4111 1111 1111 1112 ok", {}},
        // IP addresses
        {"host 10.0.0.1 up", {"ipAddress:10.0.0.1"}},
        {"host 192.168.1.300 down", {}},
        {"v6 2001:0db8:85a3:0000:0000:8a2e:0370:7334 and fe80::1",
         {"ipAddress:2001:0db8:85a3:0000:0000:8a2e:0370:7334", "ipAddress:fe80::1"}},
        {"at 10:30 today", {}},
        // IBANs, in groups with their spaces, and not past the number
        {"IBAN DE89 3704 0044 0532 0130 00 THANKS", {"iban:DE89 3704 0044 0532 0130 00"}},
        {"GB82WEST12345698765432", {"iban:GB82WEST12345698765432"}},
        {"IBAN DE88 3704 0044 0532 0130 00", {}},
        // e-mail and links
        {"write to jane.doe@example.com today", {"email:jane.doe@example.com"}},
        {"mailto:ops@example.org", {"email:mailto:ops@example.org"}},
        {"see https://example.com/a?b=1, then www.example.org.",
         {"url:https://example.com/a?b=1", "url:www.example.org"}},
        {"(docs at example.io/guide)", {"url:example.io/guide"}},
        {"version 1.2.3 and file.txt", {}},
        // phone numbers
        {"Call (650) 253-0000 now", {"phoneNumber:(650) 253-0000"}},
        {"Berlin office +49 30 901820", {"placeName:Berlin", "phoneNumber:+49 30 901820"}},
        {"order 12345 shipped", {}},
        // dates
        {"due 2024-01-15", {"date:2024-01-15"}},
        {"due 2024-13-45", {}},
        {"on 03/14/2025 and 14.03.2025", {"date:03/14/2025", "date:14.03.2025"}},
        {"on March 3, 2025 or 4th of July", {"date:March 3, 2025", "date:4th of July"}},
        {"Friday, June 6 works", {"date:Friday, June 6"}},
        // street addresses
        {"Ship to 1600 Pennsylvania Avenue, Washington, DC 20500 please",
         {"address:1600 Pennsylvania Avenue, Washington, DC 20500"}},
        // names: the exclusion list and the length rule
        {"May we start? I think so.", {}},
        {"Hi J, see you", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(found(c.text), c.expected) << c.text.toStdString();
    EXPECT_TRUE(scanner().scan(QString()).isEmpty());
}

TEST(PIIScanner, OverlapsKeepTheFirstAndTheEarlierSource) {
    // A name inside an e-mail address is not a name of its own; a place inside a street
    // address belongs to the address.
    EXPECT_EQ(found("From: John.Smith@example.com"), QStringList{"email:John.Smith@example.com"});
    EXPECT_EQ(found("10 Downing Street, London"), QStringList{"address:10 Downing Street, London"});
    // Text in another script before a phone number keeps its offsets right.
    EXPECT_EQ(found("Ünïcødé 😀 (650) 253-0000"), QStringList{"phoneNumber:(650) 253-0000"});
}

TEST(PIIScanner, PhoneNumbersComeFromTheirModuleAndWithoutItTheRestIsStillFound) {
    const QString text = QStringLiteral("Call (650) 253-0000 or mail ana@example.com");
    const auto categories = [&](const PIIScanner& scanner) {
        QStringList out;
        for (const PIIEntity& e : scanner.scan(text))
            out.append(PIICategories::rawValue(e.category));
        return out;
    };
    ProgramModule<PhoneNumberModule> beside(PIIScanner::PhoneNumberModuleName,
                                            {QStringLiteral(PENWICK_PROGRAM_DIR)});
    EXPECT_EQ(categories(PIIScanner(NameGazetteer::shared(), QStringLiteral("US"), beside)),
              (QStringList{"phoneNumber", "email"}));
    EXPECT_FALSE(beside.isLinked());

    const QTemporaryDir empty;
    ProgramModule<PhoneNumberModule> missing(PIIScanner::PhoneNumberModuleName, {empty.path()});
    EXPECT_EQ(categories(PIIScanner(NameGazetteer::shared(), QStringLiteral("US"), missing)),
              QStringList{"email"});
}

TEST(PIIScanner, ChecksumsAlone) {
    EXPECT_TRUE(PIIScanner::passesLuhn(u"79927398713"
                                       u"00"));
    EXPECT_FALSE(PIIScanner::passesLuhn(u"4111111111111"
                                        u"112"));
    EXPECT_FALSE(PIIScanner::passesLuhn(u"424242424242")) << "fewer than 13 digits";
    EXPECT_TRUE(PIIScanner::passesIbanCheck(u"NL91ABNA0417164300"));
    EXPECT_FALSE(PIIScanner::passesIbanCheck(u"NL91ABNA04171643-0"));
    EXPECT_FALSE(PIIScanner::passesIbanCheck(u"NL91ABNA0417"));
}

struct Labelled {
    PIICategory category;
    TextRange range;
    friend bool operator==(const Labelled&, const Labelled&) = default;
};

// The sample's paragraphs with their marks taken out, the marked names, and where the lines
// held out from tuning start.
std::tuple<QString, QList<Labelled>, qsizetype> labelledSample() {
    QFile file(QStringLiteral(PENWICK_FEATURE_FIXTURES "/pii-names-sample.txt"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QString text;
    QList<Labelled> labels;
    qsizetype heldOut = -1;
    static const QRegularExpression mark(QStringLiteral(R"(\[\[(person|org|place):([^\]]+)\]\])"));
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.startsWith(u"# Held out"))
            heldOut = text.size();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        qsizetype at = 0;
        auto it = mark.globalMatch(line);
        while (it.hasNext()) {
            const auto m = it.next();
            text += line.mid(at, m.capturedStart() - at);
            const PIICategory category = m.captured(1) == u"person" ? PIICategory::personName
                                         : m.captured(1) == u"org"  ? PIICategory::organizationName
                                                                    : PIICategory::placeName;
            labels.append({category, {text.size(), m.capturedLength(2)}});
            text += m.captured(2);
            at = m.capturedEnd();
        }
        text += line.mid(at) + u'\n';
    }
    return {text, labels, heldOut};
}

// Precision and recall of the name tagger on a small labelled sample of business writing; a
// finding counts when its category and its range are exactly the label's.
TEST(NameTagger, PrecisionAndRecallOnTheLabelledSample) {
    ASSERT_GT(NameGazetteer::shared().givenNameCount(), 4000) << "the census name lists";
    ASSERT_GT(NameGazetteer::shared().placeCount(), 20000) << "the place lists";
    const auto [text, labels, heldOut] = labelledSample();
    ASSERT_GE(labels.size(), 40);
    ASSERT_GT(heldOut, 0);
    QList<Labelled> tagged;
    for (const PIIEntity& e : NameTagger(NameGazetteer::shared()).tag(text))
        tagged.append({e.category, e.range});
    for (const Labelled& t : tagged) {
        if (!labels.contains(t))
            std::cout << "  extra: " << PIICategories::rawValue(t.category).toStdString() << " "
                      << text.mid(t.range.location, t.range.length).toStdString() << "\n";
    }
    for (const Labelled& l : labels) {
        if (!tagged.contains(l))
            std::cout << "  missed: " << PIICategories::rawValue(l.category).toStdString() << " "
                      << text.mid(l.range.location, l.range.length).toStdString() << "\n";
    }
    // Precision and recall over the labels and findings from `from` on.
    const auto figures = [&](qsizetype from) {
        const auto inPart = [from](const Labelled& l) { return l.range.location >= from; };
        const auto found = std::count_if(tagged.cbegin(), tagged.cend(), inPart);
        const auto wanted = std::count_if(labels.cbegin(), labels.cend(), inPart);
        const auto hits = std::count_if(tagged.cbegin(), tagged.cend(), [&](const Labelled& t) {
            return inPart(t) && labels.contains(t);
        });
        std::cout << "name tagger from " << from << ": " << wanted << " labelled, " << found
                  << " found, precision " << double(hits) / std::max<qsizetype>(found, 1)
                  << ", recall " << double(hits) / wanted << std::endl;
        return std::pair{double(hits) / std::max<qsizetype>(found, 1), double(hits) / wanted};
    };
    const auto [precision, recall] = figures(0);
    const auto [heldOutPrecision, heldOutRecall] = figures(heldOut);
    EXPECT_GE(heldOutPrecision, 0.8);
    EXPECT_GE(heldOutRecall, 0.8);
    EXPECT_GE(precision, 0.85);
    EXPECT_GE(recall, 0.8);
}

TEST(NameTagger, ContextDecidesAmbiguousWords) {
    const NameTagger tagger(NameGazetteer::shared());
    const auto names = [&](const QString& text) {
        QStringList out;
        for (const PIIEntity& e : tagger.tag(text))
            out.append(PIICategories::rawValue(e.category) + u':' + e.text);
        return out;
    };
    EXPECT_EQ(names("Will you come?"), QStringList{});
    EXPECT_EQ(names("I asked Will."), QStringList{"personName:Will"});
    EXPECT_EQ(names("Nice work."), QStringList{});
    EXPECT_EQ(names("We drove to Nice."), QStringList{"placeName:Nice"});
    EXPECT_EQ(names("Thanks, Mrs Jones"), QStringList{"personName:Jones"});
    EXPECT_EQ(names("Leonardo da Vinci"), QStringList{"personName:Leonardo da Vinci"});
    EXPECT_EQ(names("the Bank of England"), QStringList{"organizationName:Bank of England"});
    EXPECT_EQ(names("J. Smith signed"), QStringList{"personName:J. Smith"});
    EXPECT_EQ(names("NASA and IBM"), QStringList{}) << "acronyms are not names";
}

} // namespace
