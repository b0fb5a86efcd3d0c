// Signs this computer's account in to the embedded backends under $XDG_DATA_HOME, as the Google
// step of the sign-in screen would, so a Penwick started afterwards finds the user signed in.
// Used by the end-to-end test of the shell and the start-up bench.

#include "foundation/Clock.h"
#include "foundation/QtScheduler.h"
#include "foundation/Task.h"
#include "platform/cloud/AuthClient.h"
#include "platform/cloud/EmbeddedCloud.h"
#include "platform/cloud/LocalIdentity.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

using namespace penwick;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    EmbeddedCloud cloud = EmbeddedCloud::open(QtScheduler::main(), SystemClock::instance());
    int result = 1;
    spawn([&]() -> Task<void> {
        try {
            const LocalIdentity identity = LocalIdentity::fromSystemAccount();
            co_await cloud.auth->signIn(
                AuthCredential::google(identity.toIdToken(), QStringLiteral("local")));
            result = cloud.auth->currentUser() ? 0 : 1;
        } catch (const std::exception& error) {
            std::fprintf(stderr, "sign-in failed: %s\n", error.what());
        }
        QTimer::singleShot(0, &app, [&] { app.exit(result); });
    });
    return app.exec();
}
