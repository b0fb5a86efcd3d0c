#include "app/FirstWindowWarmUp.h"

#include <QFontDatabase>
#include <QImageReader>
#include <QThreadPool>

namespace penwick {

void warmUpForFirstWindow() {
    QThreadPool::globalInstance()->start([] {
        (void)QFontDatabase::families();
        (void)QImageReader::supportedImageFormats();
    });
}

} // namespace penwick
