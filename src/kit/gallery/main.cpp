// penwick-kit-gallery: shows the design kit's controls in every state.
//   penwick-kit-gallery                 opens the gallery window
//   penwick-kit-gallery --screenshot D  writes one PNG per section into the folder D and quits
#include "kit/gallery/KitGallery.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv) {
    // The sample clip plays on the FFmpeg media backend, as in the app.
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("penwick-kit-gallery"));
    penwick::KitGallery::prepareApplication();
    QWidget* gallery = penwick::KitGallery::build();
    gallery->setWindowTitle(QStringLiteral("Penwick kit gallery"));
    gallery->resize(penwick::KitGallery::windowSize());
    gallery->show();

    const QStringList arguments = app.arguments();
    const qsizetype flag = arguments.indexOf(QStringLiteral("--screenshot"));
    if (flag < 0)
        return app.exec();
    if (flag + 1 >= arguments.size()) {
        std::fputs("--screenshot needs a folder\n", stderr);
        return 2;
    }
    const QDir folder(arguments.at(flag + 1));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fputs("cannot create the screenshot folder\n", stderr);
        return 2;
    }
    int failures = 0;
    QTimer::singleShot(0, [&] {
        for (QWidget* section : penwick::KitGallery::sections(gallery)) {
            const QString path =
                folder.filePath(penwick::KitGallery::sectionName(section) + QStringLiteral(".png"));
            if (!section->grab().save(path))
                ++failures;
        }
        app.quit();
    });
    app.exec();
    delete gallery;
    return failures == 0 ? 0 : 1;
}
