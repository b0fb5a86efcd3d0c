#include "editor/core/DocumentAnnotations.h"
#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"
#include "platform/language/FakeLanguageRecognizer.h"
#include "platform/translation/ApertiumEngine.h"
#include "platform/translation/FakeTranslationEngine.h"
#include "support/LogCapture.h"
#include "translation/AttributedStringReconstructor.h"
#include "translation/MarkerCleaner.h"
#include "translation/SegmentExtractor.h"
#include "translation/TranslationAssembly.h"
#include "translation/TranslationService.h"
#include "translation/TranslationTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace penwick {
namespace {

using namespace test;

const QString kHelp = QStringLiteral("https://help.example.com/a");
const QString kGrin = QStringLiteral("\U0001F600");

// A formatted template: bold, a link, a soft line break, italic, a mention, an image, an emoji
// and a paragraph break.
struct Template {
    AttributedText text;
    QByteArray annotations;
};

Template formattedTemplate() {
    Template t;
    t.text = rich({{"Hello ", plain()},
                   {"dear friend", bold()},
                   {", see ", plain()},
                   {"our help", link(kHelp)},
                   {".\u2028", plain()},
                   {"Thanks", italic()},
                   {" to ", plain()},
                   {"@Ann", plain()},
                   {" ", plain()},
                   {imageChar(), image(pngBytes())},
                   {" " + kGrin + "\nBye", plain()}});
    DocumentAnnotations a;
    const qsizetype at = t.text.string().indexOf(QStringLiteral("@Ann"));
    a.mentions.append({{at, 4}, {"u1", "@Ann", DocumentAnnotations::MentionType::user}});
    t.annotations = *a.encoded();
    return t;
}

const QHash<QString, QString> kDictionary = {
    {"hello", "hola"},     {"dear", "querido"}, {"friend", "amigo"},
    {"see", "mira"},       {"our", "nuestra"},  {"help", "ayuda"},
    {"thanks", "gracias"}, {"to", "a"},         {"bye", "adiós"},
};

// The range of `needle` in the text, or an empty range.
TextRange find(const AttributedText& text, const QString& needle) {
    const qsizetype at = text.string().indexOf(needle, 0, Qt::CaseInsensitive);
    return at < 0 ? TextRange{} : TextRange{at, needle.size()};
}

bool boldOver(const AttributedText& text, TextRange range) {
    if (range.isEmpty()) {
        return false;
    }
    for (qsizetype i = range.location; i < range.end(); ++i) {
        if (!isBoldAt(text, i)) {
            return false;
        }
    }
    return true;
}

qsizetype boldCount(const AttributedText& text) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.length(); ++i) {
        n += isBoldAt(text, i) ? 1 : 0;
    }
    return n;
}

QUrl linkAt(const AttributedText& text, qsizetype index) {
    return text.attribute(TextKey::Link, index).toUrl();
}

// What every rebuild keeps, however the markers came back: the words, no marker text, the
// mention, the image, the emoji and both kinds of break.
void expectStructureKept(const TranslationResult& r, bool imageKept = true) {
    const AttributedText& t = r.attributedString;
    const QString s = t.string();
    EXPECT_FALSE(s.contains(QStringLiteral("<pw"))) << s.toStdString();
    EXPECT_FALSE(s.contains(QStringLiteral("</pw"))) << s.toStdString();
    EXPECT_TRUE(s.contains(QStringLiteral("querido amigo")));
    EXPECT_EQ(s.count(QChar(0x2028)), 1);
    EXPECT_EQ(s.count(u'\n'), 1);
    EXPECT_TRUE(s.endsWith(QStringLiteral("\nAdiós")));
    const TextRange ann = find(t, QStringLiteral("@Ann"));
    ASSERT_FALSE(ann.isEmpty()) << s.toStdString();
    EXPECT_EQ(t.attribute(TextKey::Mention, ann.location).toString(), QStringLiteral("u1"));
    EXPECT_TRUE(s.contains(kGrin));
    const qsizetype image = s.indexOf(AttachmentCharacter);
    EXPECT_EQ(image >= 0, imageKept);
    if (image >= 0) {
        EXPECT_TRUE(TextAttr::attachment(t.attributesAt(image)).has_value());
    }
}

struct DamageCase {
    const char* name;
    std::function<QString(QString)> damage;
    std::function<void(const TranslationResult&)> check;
    bool imageKept = true;
};

QString replaced(QString s, const QString& from, const QString& to) {
    return s.replace(from, to);
}

TEST(RoundTrip, FakeEngineAnswersIntactAndDamagedKeepTheFormatting) {
    const DamageCase cases[] = {
        {"intact", [](QString s) { return s; },
         [](const TranslationResult& r) {
             const AttributedText& t = r.attributedString;
             EXPECT_EQ(t.string(), QStringLiteral("Hola querido amigo, mira nuestra ayuda.\u2028"
                                                  "Gracias a @Ann ") +
                                       imageChar() + u' ' + kGrin + QStringLiteral("\nAdiós"));
             EXPECT_TRUE(boldOver(t, find(t, "querido amigo")));
             EXPECT_EQ(boldCount(t), 13);
             EXPECT_EQ(linkAt(t, find(t, "nuestra ayuda").location), QUrl(kHelp));
             EXPECT_FALSE(linkAt(t, find(t, "mira").location).isValid());
             EXPECT_TRUE(isItalicAt(t, find(t, "Gracias").location));
             EXPECT_FALSE(isItalicAt(t, find(t, " a @Ann").location));
         }},
        {"whitespace inside markers",
         [](QString s) { return replaced(replaced(s, "<pw1>", "< pw1>"), "</pw2>", "</pw2 >"); },
         [](const TranslationResult& r) {
             EXPECT_TRUE(boldOver(r.attributedString, find(r.attributedString, "querido amigo")));
             EXPECT_EQ(linkAt(r.attributedString, find(r.attributedString, "ayuda").location),
                       QUrl(kHelp));
         }},
        {"closing marker lost", [](QString s) { return replaced(s, "</pw1>", ""); },
         [](const TranslationResult& r) {
             // The run falls back to where it stood in the source paragraph.
             EXPECT_GT(boldCount(r.attributedString), 0);
             EXPECT_TRUE(isBoldAt(r.attributedString, find(r.attributedString, "amigo").location));
         }},
        {"opening marker lost", [](QString s) { return replaced(s, "<pw2>", ""); },
         [](const TranslationResult& r) {
             EXPECT_FALSE(
                 linkAt(r.attributedString, find(r.attributedString, "ayuda").location).isValid());
             EXPECT_TRUE(boldOver(r.attributedString, find(r.attributedString, "querido amigo")));
         }},
        {"pair doubled",
         [](QString s) {
             return replaced(replaced(s, "<pw1>", "<pw1><pw1>"), "</pw1>", "</pw1></pw1>");
         },
         [](const TranslationResult& r) {
             EXPECT_TRUE(boldOver(r.attributedString, find(r.attributedString, "querido amigo")));
             EXPECT_EQ(boldCount(r.attributedString), 13);
         }},
        {"run split in two",
         [](QString s) { return replaced(s, "querido amigo", "querido</pw1> <pw1>amigo"); },
         [](const TranslationResult& r) {
             EXPECT_TRUE(
                 isBoldAt(r.attributedString, find(r.attributedString, "querido").location));
             EXPECT_TRUE(isBoldAt(r.attributedString, find(r.attributedString, "amigo").location));
         }},
        {"pair emptied",
         [](QString s) {
             return replaced(s, "<pw1>querido amigo</pw1>", "<pw1></pw1>querido amigo");
         },
         [](const TranslationResult& r) {
             EXPECT_GT(boldCount(r.attributedString), 0);
             EXPECT_TRUE(isBoldAt(r.attributedString, find(r.attributedString, "amigo").location));
         }},
        {"runs reordered",
         [](QString s) {
             return replaced(s, "<pw1>querido amigo</pw1>, mira <pw2>nuestra ayuda</pw2>",
                             "<pw2>nuestra ayuda</pw2>, mira <pw1>querido amigo</pw1>");
         },
         [](const TranslationResult& r) {
             const AttributedText& t = r.attributedString;
             EXPECT_TRUE(boldOver(t, find(t, "querido amigo")));
             EXPECT_EQ(linkAt(t, find(t, "nuestra ayuda").location), QUrl(kHelp));
             EXPECT_FALSE(isBoldAt(t, find(t, "nuestra").location));
         }},
        {"image token lost", [](QString s) { return replaced(s, "<img1/>", ""); },
         [](const TranslationResult&) {}, false},
        {"mention token doubled", [](QString s) { return replaced(s, "<m1/>", "<m1/> <m1/>"); },
         [](const TranslationResult& r) {
             EXPECT_EQ(r.plainText.count(QStringLiteral("@Ann")), 2);
         }},
    };

    LogCapture log;
    const Template source = formattedTemplate();
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualScheduler scheduler;
        UserDefaults defaults;
        auto engine = std::make_shared<FakeTranslationEngine>();
        engine->install("en", "es", kDictionary);
        const DamageCase* current = &c;
        FakeTranslationEngine plainEngine;
        plainEngine.install("en", "es", kDictionary);
        engine->setResponder([&](const QString& text, const LanguagePair& pair) {
            return current->damage(plainEngine.translate(text, pair));
        });
        TranslationAssembly assembly(
            {defaults, scheduler, engine, std::make_shared<FakeLanguageRecognizer>()});
        auto service = assembly.makeService();
        service->setPendingSource(TranslationSource{source.text, source.annotations});
        service->setSessionConfig(LanguagePair{"en", "es-ES"});
        scheduler.runUntilIdle();
        ASSERT_EQ(service->status().kind, TranslationStatus::Kind::completed)
            << service->status().message.toStdString();
        const TranslationResult& result = *service->lastResult();
        expectStructureKept(result, c.imageKept);
        c.check(result);
    }
}

// The same template through the real English-Spanish pair.
TEST(RoundTrip, ApertiumKeepsTheFormattingOnTheTranslatedWords) {
    VirtualScheduler scheduler;
    UserDefaults defaults;
    TranslationAssembly assembly({defaults, scheduler, std::make_shared<ApertiumEngine>(),
                                  std::make_shared<FakeLanguageRecognizer>()});
    auto service = assembly.makeService();
    const Template source = formattedTemplate();
    service->setPendingSource(TranslationSource{source.text, source.annotations});
    service->setSessionConfig(LanguagePair{"en", "es"});
    scheduler.runUntilIdle();
    ASSERT_EQ(service->status().kind, TranslationStatus::Kind::completed)
        << service->status().message.toStdString();
    const AttributedText& t = service->lastResult()->attributedString;
    const QString s = t.string();
    SCOPED_TRACE(s.toStdString());
    EXPECT_FALSE(s.contains(QStringLiteral("<pw")));
    EXPECT_EQ(s.count(QChar(0x2028)), 1);
    EXPECT_EQ(s.count(u'\n'), 1);
    EXPECT_TRUE(s.contains(kGrin));
    EXPECT_GE(s.indexOf(AttachmentCharacter), 0);
    const TextRange ann = find(t, QStringLiteral("@Ann"));
    ASSERT_FALSE(ann.isEmpty());
    EXPECT_EQ(t.attribute(TextKey::Mention, ann.location).toString(), QStringLiteral("u1"));
    // Bold stays on the words for "dear friend", and only there.
    const TextRange friendWord = find(t, QStringLiteral("amigo"));
    EXPECT_TRUE(boldOver(t, friendWord));
    EXPECT_FALSE(isBoldAt(t, 0));
    EXPECT_FALSE(isBoldAt(t, find(t, QStringLiteral("ayuda")).location));
    EXPECT_EQ(linkAt(t, find(t, QStringLiteral("ayuda")).location), QUrl(kHelp));
}

TEST(RoundTrip, ApertiumBoldRunStaysOnItsWordsAfterReordering) {
    VirtualScheduler scheduler;
    UserDefaults defaults;
    TranslationAssembly assembly({defaults, scheduler, std::make_shared<ApertiumEngine>(),
                                  std::make_shared<FakeLanguageRecognizer>()});
    auto service = assembly.makeService();
    // Adjective and noun swap places in Spanish; the bold adjective moves with its word.
    service->setPendingSource(TranslationSource{
        rich({{"I have a ", plain()}, {"red", bold()}, {" car and a big dog.", plain()}}),
        std::nullopt});
    service->setSessionConfig(LanguagePair{"en", "es"});
    scheduler.runUntilIdle();
    ASSERT_TRUE(service->lastResult());
    const AttributedText& t = service->lastResult()->attributedString;
    SCOPED_TRACE(t.string().toStdString());
    EXPECT_TRUE(boldOver(t, find(t, QStringLiteral("rojo"))));
    EXPECT_EQ(boldCount(t), 4);
}

} // namespace
} // namespace penwick
