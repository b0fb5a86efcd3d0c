#include "foundation/ProgramModules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace penwick::ProgramModules {

QStringList folders() {
    return {QCoreApplication::applicationDirPath()};
}

QString find(const QString& name) {
    return find(name, folders());
}

QString find(const QString& name, const QStringList& folders) {
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(name + QStringLiteral(".so"));
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

} // namespace penwick::ProgramModules
