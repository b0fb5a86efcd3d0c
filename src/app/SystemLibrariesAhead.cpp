#include "app/SystemLibrariesAhead.h"

#include <QThreadPool>

// Xlib's headers after Qt's: they define Bool and Status as macros.
#include "platform/crypto/OpenSslApi.h"
#include "platform/input/XtstApi.h"
#include "platform/store/SqliteApi.h"

namespace penwick {

void openSystemLibrariesAhead() {
    QThreadPool::globalInstance()->start([] {
        // In the order the start needs them; a first call elsewhere meanwhile waits for its own.
        (void)sqlite();
        (void)openSsl();
        (void)XtstApi::find();
    });
}

} // namespace penwick
