#include "platform/language/LanguageIdentification.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace penwick {
namespace {

const QString kProgramDir = QStringLiteral(PENWICK_PROGRAM_DIR);
const QString kFrench = QStringLiteral(
    "Le chat est sur la table et il dort tranquillement pendant que nous mangeons le petit "
    "déjeuner.");

TEST(LanguageModule, TheProgramsLoaderOpensTheModuleBesideIt) {
    ProgramModule<LanguageRecognizer> module(LanguageIdentification::ModuleName, {kProgramDir});
    const ModuleLanguageRecognizer recognizer(module);
    EXPECT_EQ(recognizer.dominantLanguage(kFrench), QStringLiteral("fr"));
    EXPECT_FALSE(module.isLinked());
}

// The loader goes with its owner; the module stays mapped for the objects it made. A copy of
// its own, so that no other handle keeps the file mapped.
TEST(LanguageModule, WhatTheModuleMadeOutlivesItsLoader) {
    const QTemporaryDir folder;
    ASSERT_TRUE(QFile::copy(kProgramDir + QStringLiteral("/penwick-language.so"),
                            folder.filePath(QStringLiteral("penwick-language.so"))));
    LanguageRecognizer* recognizer = nullptr;
    {
        ProgramModule<LanguageRecognizer> module(LanguageIdentification::ModuleName,
                                                 {folder.path()});
        recognizer = module.get();
        ASSERT_NE(recognizer, nullptr);
    }
    EXPECT_EQ(recognizer->dominantLanguage(kFrench), QStringLiteral("fr"));
}

TEST(LanguageModule, WithoutTheModuleNoLanguageIsToldAndTheLoaderSaysWhy) {
    const QTemporaryDir empty;
    ProgramModule<LanguageRecognizer> module(LanguageIdentification::ModuleName, {empty.path()});
    const ModuleLanguageRecognizer recognizer(module);
    EXPECT_EQ(recognizer.dominantLanguage(kFrench), std::nullopt);
    QString why;
    EXPECT_EQ(module.get(&why), nullptr);
    EXPECT_EQ(why, QStringLiteral("penwick-language.so is missing"));
}

TEST(LanguageModule, AModuleOfAnotherInterfaceOrNoModuleAtAllIsRefused) {
    // The FFT's module offers no recogniser.
    const QTemporaryDir folder;
    ASSERT_TRUE(QFile::copy(kProgramDir + QStringLiteral("/penwick-fft.so"),
                            folder.filePath(QStringLiteral("penwick-language.so"))));
    ProgramModule<LanguageRecognizer> other(LanguageIdentification::ModuleName, {folder.path()});
    QString why;
    EXPECT_EQ(other.get(&why), nullptr);
    EXPECT_EQ(why, QStringLiteral("penwick-language.so is of another version"));

    const QTemporaryDir damaged;
    QFile file(damaged.filePath(QStringLiteral("penwick-language.so")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a library");
    file.close();
    ProgramModule<LanguageRecognizer> junk(LanguageIdentification::ModuleName, {damaged.path()});
    EXPECT_EQ(junk.get(&why), nullptr);
    EXPECT_FALSE(why.isEmpty());
    EXPECT_NE(why, QStringLiteral("penwick-language.so is missing"));
}

} // namespace
} // namespace penwick
