#include "app/FirstWindowWarmUp.h"

#include <QFontDatabase>
#include <QImageReader>
#include <QThreadPool>

namespace penwick {

void warmUpForFirstWindow() {
    QThreadPool::globalInstance()->start([] {
        (void)QImageReader::supportedImageFormats();
        (void)QFontDatabase::families();
    });
}

} // namespace penwick
