#include "platform/audio/ModuleAudioInput.h"

#include "platform/audio/AudioError.h"
#include "platform/audio/Multimedia.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace penwick;

// The microphone comes from the media module beside the program; the module's own device list
// depends on the machine's sound server, so only its opening is checked here.
TEST(ModuleAudioInputTest, TheProgramsLoaderOpensTheMediaModuleForTheMicrophone) {
    ProgramModule<MediaModule> beside(Multimedia::ModuleName,
                                      {QStringLiteral(PENWICK_PROGRAM_DIR)});
    QString why;
    ASSERT_NE(beside.get(&why), nullptr) << why.toStdString();
    ModuleAudioInput input(&beside);
    EXPECT_EQ(input.hasInputDevice(), input.preferredSampleRate() > 0);
    input.stop();
}

TEST(ModuleAudioInputTest, WithoutTheModuleThereIsNoDeviceAndStartingSaysWhy) {
    const QTemporaryDir empty;
    ProgramModule<MediaModule> missing(Multimedia::ModuleName, {empty.path()});
    ModuleAudioInput input(&missing);
    int changes = 0;
    input.setDeviceChangeHandler([&] { ++changes; });
    input.prewarm();
    EXPECT_FALSE(input.hasInputDevice());
    EXPECT_EQ(input.preferredSampleRate(), 0);
    bool delivered = false;
    try {
        input.start(16000, [&](const float*, qsizetype) { delivered = true; });
        FAIL() << "started without a microphone";
    } catch (const AudioError& error) {
        EXPECT_EQ(error.code(), AudioError::deviceFailed);
        EXPECT_EQ(error.message(), QStringLiteral("The microphone cannot be used "
                                                  "(penwick-multimedia.so is missing). "
                                                  "Reinstall Penwick."));
    }
    input.stop();
    EXPECT_FALSE(delivered);
    EXPECT_EQ(changes, 0);
}
