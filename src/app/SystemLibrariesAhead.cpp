#include "app/SystemLibrariesAhead.h"

// GLib's headers before Qt's, which define "signals" as a keyword; Xlib's after them, which
// define Bool and Status as macros.
#include "platform/accessibility/AtspiApi.h"

#include <QThreadPool>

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
        (void)AtspiApi::find();
    });
}

} // namespace penwick
