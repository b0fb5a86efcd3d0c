// The one main() of every test binary: headless Qt unless a display was chosen, one
// QApplication, and private XDG folders so no test touches the user's files.
#include <QApplication>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QTemporaryDir home;
    if (home.isValid()) {
        for (const char* name :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            const QByteArray path = home.path().toUtf8() + '/' + QByteArray(name).toLower();
            qputenv(name, path);
        }
    }
    qputenv("PENWICK_TEST", "1");
    // The media backend the program itself chooses (GStreamer's crashes on our clips).
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) {
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Penwick"));
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
