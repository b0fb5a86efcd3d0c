#pragma once

#include "foundation/Task.h"

#include <QString>
#include <QStringList>

namespace penwick {

class Keychain;

// What "Reset All Data" erases on this computer: Penwick's folders under the XDG data, config
// and cache homes, its scratch folders in the temporary folder, and every keychain item of its
// services. The account at the hosted service is not touched.
struct DataResetTargets {
    QStringList folders;      // removed whole
    QString tempDir;          // searched for…
    QStringList tempPatterns; // …entries with these names ("penwick-*"), the user's own only
    QString keychainService;  // every item of it and of the services under it
    // Paths inside the folders that stay: the embedded stand-in of the hosted service keeps the
    // account there, and the account is not this computer's to delete.
    QStringList keep;

    static DataResetTargets standard();
};

// Erases the targets. A folder whose path does not name Penwick is never touched, whatever the
// list says. Answers one sentence for each thing that stayed; empty when everything went.
Task<QStringList> eraseLocalData(DataResetTargets targets, Keychain& keychain);

} // namespace penwick
