#pragma once

#include <QByteArrayView>
#include <QString>

#include <initializer_list>

namespace penwick {

// Writes `parts` one after another to `file` in one replacement (the old file stays until the
// new one is whole), readable and writable by the user alone, in a folder of the user's alone
// (made if missing). Whether the file now holds them.
bool writePrivateFile(const QString& file, std::initializer_list<QByteArrayView> parts);

} // namespace penwick
