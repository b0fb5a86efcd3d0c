#include "platform/translation/ApertiumEngine.h"
#include "platform/translation/ApertiumLanguages.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

namespace penwick {
namespace {

using namespace std::chrono_literals;

// The English-Spanish pair is installed by scripts/deps/translation.txt.
TEST(ApertiumEngine, InstalledPairsComeFromTheModeFiles) {
    ApertiumEngine engine;
    EXPECT_TRUE(engine.installedModes().contains(QStringLiteral("eng-spa")));
    EXPECT_EQ(engine.modeFor({"en", "es-ES"}), QStringLiteral("eng-spa"));
    EXPECT_EQ(engine.modeFor({"es", "en-US"}), QStringLiteral("spa-eng_US"));
    EXPECT_EQ(engine.modeFor({"es", "en-GB"}), QStringLiteral("spa-eng"));
    EXPECT_EQ(engine.status({"en-US", "es-419"}), PairStatus::installed);
}

// The English bridge of templates written in a non-Latin script: every such language Debian has a
// pair into English for is installed (scripts/deps/translation.txt) and translates; the rest have
// none in Debian.
TEST(ApertiumEngine, EveryDebianPairIntoEnglishFromANonLatinScriptIsInstalled) {
    const QStringList nonLatin{"uk", "ru", "be", "bg", "sr", "mk", "ar", "fa", "ur", "ps", "hi",
                               "mr", "ne", "sa", "el", "he", "yi", "ja", "ko", "zh", "th"};
    ApertiumEngine engine;
    QStringList bridged;
    for (const QString& language : nonLatin) {
        if (ApertiumLanguages::debianPackage(language, "en").isEmpty())
            continue;
        bridged << language;
        EXPECT_EQ(engine.status({language, "en"}), PairStatus::installed) << language.toStdString();
    }
    EXPECT_EQ(bridged, (QStringList{"sr", "mk"}));
    EXPECT_TRUE(engine.translate(QStringLiteral("Денес е убав ден"), {"mk", "en"})
                    .contains(QStringLiteral("today"), Qt::CaseInsensitive));
    // Serbian is written in Cyrillic, which the Serbo-Croatian data does not read; Latin-script
    // Serbian needs no bridge at all. Formatting rides through the transliteration.
    const QString serbian =
        engine.translate(QStringLiteral("Данас је <pw1>леп</pw1> дан"), {"sr", "en"});
    EXPECT_TRUE(serbian.contains(QStringLiteral("Today"))) << serbian.toStdString();
    EXPECT_TRUE(serbian.contains(QStringLiteral("<pw1>"))) << serbian.toStdString();
    EXPECT_EQ(engine.translate(QStringLiteral("Danas je lep dan"), {"sr", "en"}),
              engine.translate(QStringLiteral("Данас је леп дан"), {"sr", "en"}));
}

TEST(ApertiumEngine, MissingPairNamesThePackageToInstall) {
    ApertiumEngine engine(ApertiumEngine::Options{{}, 10s});
    EXPECT_EQ(engine.status({"en", "es"}), PairStatus::supported);
    EXPECT_EQ(engine.packageName({"es", "en"}), QStringLiteral("apertium-eng-spa"));
    EXPECT_EQ(engine.status({"en", "ja"}), PairStatus::unsupported);
    try {
        engine.translate(QStringLiteral("Hello"), {"en", "ca"});
        FAIL() << "expected an error";
    } catch (const TranslationEngineError& e) {
        EXPECT_EQ(e.code(), TranslationEngineError::notInstalled);
        EXPECT_EQ(e.packageName(), QStringLiteral("apertium-eng-cat"));
        EXPECT_TRUE(e.message().contains(QStringLiteral("apertium-eng-cat")));
    }
    EXPECT_THROW(engine.translate(QStringLiteral("Hello"), {"en", "ja"}), TranslationEngineError);
}

TEST(ApertiumEngine, LanguageCodesMapBothWays) {
    EXPECT_TRUE(ApertiumLanguages::codesFor("sr").contains(QStringLiteral("hbs")));
    EXPECT_EQ(ApertiumLanguages::languageFor("spa"), QStringLiteral("es"));
    EXPECT_EQ(ApertiumLanguages::debianPackage("no", "sv"), QStringLiteral("apertium-swe-nor"));
    EXPECT_EQ(ApertiumLanguages::debianPackage("en", "ja"), QString());
}

TEST(ApertiumEngine, TranslatesWithMarkersMovingWithTheirWords) {
    ApertiumEngine engine;
    const QString answer = engine.translate(
        QStringLiteral("The <pw1>big dog</pw1> sleeps in the <pw2>green</pw2> park <m1/>.\n"
                       "I have a red car"),
        {"en", "es"});
    const QStringList lines = answer.split(u'\n');
    ASSERT_EQ(lines.size(), 2) << answer.toStdString();
    const qsizetype open = lines[0].indexOf(QStringLiteral("<pw1>"));
    const qsizetype close = lines[0].indexOf(QStringLiteral("</pw1>"));
    ASSERT_GE(open, 0) << answer.toStdString();
    ASSERT_GT(close, open);
    EXPECT_TRUE(lines[0].mid(open, close - open).contains(QStringLiteral("perro")));
    EXPECT_TRUE(lines[0].contains(QStringLiteral("<pw2>verde</pw2>"))) << answer.toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("<m1/>")));
    // The line break held: no word crossed it, and the added stop is gone again.
    EXPECT_TRUE(lines[1].contains(QStringLiteral("coche"))) << answer.toStdString();
    EXPECT_FALSE(lines[1].endsWith(u'.'));
}

// Whether `pid` has ended (a zombie not yet reaped). A killed program closes its sockets before
// it is a zombie, so its neighbours may flush before its end can be seen.
bool ended(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype name = line.lastIndexOf(')');
    return name >= 0 && line.size() > name + 2 && line.at(name + 2) == 'Z';
}

// A program of the pipeline killed while it is idle, as the system or the user may do.
TEST(ApertiumEngine, KilledProcessIsRestartedOnTheNextRequest) {
    ApertiumEngine engine;
    ASSERT_FALSE(engine.translate(QStringLiteral("Good morning"), {"en", "es"}).isEmpty());
    NullFlushPipeline* pipeline = engine.pipeline(QStringLiteral("eng-spa"));
    ASSERT_NE(pipeline, nullptr);
    ASSERT_FALSE(pipeline->processIds().isEmpty());
    const pid_t killed = pipeline->processIds().at(2);
    ::kill(killed, SIGKILL);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!ended(killed) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_TRUE(ended(killed));
    EXPECT_TRUE(engine.translate(QStringLiteral("Good morning"), {"en", "es"})
                    .contains(QStringLiteral("Buenos")));
    EXPECT_EQ(pipeline->starts(), 2);
}

TEST(ApertiumEngine, PairThatNeverAnswersTimesOut) {
    QTemporaryDir dir;
    QFile mode(dir.filePath(QStringLiteral("eng-fra.mode")));
    ASSERT_TRUE(mode.open(QIODevice::WriteOnly));
    mode.write("tail -f /dev/null\n");
    mode.close();
    ApertiumEngine engine(ApertiumEngine::Options{{dir.path()}, 100ms});
    ASSERT_EQ(engine.status({"en", "fr"}), PairStatus::installed);
    try {
        engine.translate(QStringLiteral("Hello"), {"en", "fr"});
        FAIL() << "expected a time-out";
    } catch (const TranslationEngineError& e) {
        EXPECT_EQ(e.code(), TranslationEngineError::timedOut);
    }
}

TEST(ApertiumEngine, CommandLinesSplitIntoStagesOrNotAtAll) {
    const auto stages = ApertiumEngine::parseCommandLine(
        QStringLiteral("lt-proc -z '/a b/x.bin' | apertium-tagger -z -g  '/p' | lt-proc -z -n g"));
    ASSERT_EQ(stages.size(), 3);
    EXPECT_EQ(stages[0].program, QStringLiteral("lt-proc"));
    EXPECT_EQ(stages[0].arguments, (QStringList{"-z", "/a b/x.bin"}));
    EXPECT_EQ(stages[2].arguments, (QStringList{"-z", "-n", "g"}));
    EXPECT_TRUE(ApertiumEngine::parseCommandLine(QStringLiteral("a | b > out")).isEmpty());
    EXPECT_TRUE(ApertiumEngine::parseCommandLine(QStringLiteral("a || b")).isEmpty());
}

} // namespace
} // namespace penwick
