#pragma once

#include <QString>
#include <QStringView>

namespace penwick::ShellIcons {

// The resource of an icon the main window names by asset ("Icons/layout-template",
// "Icons/lucide-book-open") or by system symbol: the main window's own Lucide copies first, then
// the design kit's. Empty when no drawing is known.
QString resource(QStringView name);

} // namespace penwick::ShellIcons
