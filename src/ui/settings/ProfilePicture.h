#pragma once

#include <QString>

namespace penwick {

// Makes the picture a user chose into their avatar: the image is checked before it is decoded
// (at most 20 MB, each side at most 8000 pixels, a format Qt reads), cut to a centred square,
// scaled to 256 × 256 and written as PNG to `folder`/avatar-<uid>.png, replacing an earlier one.
// Returns the written file's path; throws `Error` with a sentence for the user otherwise.
QString storeProfilePicture(const QString& sourcePath, const QString& folder, const QString& uid);

// Where avatars are kept: "Penwick/avatars" in the user's data folder.
QString profilePictureFolder();

} // namespace penwick
