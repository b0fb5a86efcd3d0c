#pragma once

#include <QString>
#include <QStringList>

namespace penwick {

// Where the program's own modules (the engines it opens on first use) lie: beside the program,
// in the build tree as in libexec/penwick once installed.
namespace ProgramModules {

QStringList folders();
// The path of `name` + ".so" in the first folder that has it; empty when none does.
QString find(const QString& name);
QString find(const QString& name, const QStringList& folders);

} // namespace ProgramModules

} // namespace penwick
