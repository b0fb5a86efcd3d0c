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
        (void)XtstApi::find();
    });
}

void openCryptographyAhead() {
    QThreadPool::globalInstance()->start([] {
        // Its first random bytes load its configuration and seed its generator (≈1.7 ms), which
        // the first key derived or text sealed need not wait for.
        unsigned char warm = 0;
        (void)openSsl().RAND_bytes(&warm, 1);
    });
}

} // namespace penwick
