#include "app/FirstWindowWarmUp.h"

#include <QFontDatabase>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QThreadPool>

#include <thread>

namespace penwick {

void warmUpForFirstWindow() {
    QThreadPool::globalInstance()->start([] {
        (void)QImageReader::supportedImageFormats();
        (void)QFontDatabase::families();
    });
    // Qt's raster engine splits every fill taller than about a hundred lines over the global
    // thread pool, which it fills with threads on its first such fill and waits for: made by the
    // first frame of a screen, they held that frame up by milliseconds. One such fill on a thread
    // of its own (not the pool's, whose fills are not split) has them made meanwhile.
    std::thread([] {
        QImage scratch(8, 1024, QImage::Format_ARGB32_Premultiplied);
        scratch.fill(Qt::transparent);
        QPainter painter(&scratch);
        painter.fillRect(QRectF(0, 0, 8, 1024), QColor(0, 0, 0, 13));
    }).detach();
}

} // namespace penwick
