#include "foundation/PrivateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace penwick {

bool writePrivateFile(const QString& file, std::initializer_list<QByteArrayView> parts) {
    const QString folder = QFileInfo(file).absolutePath();
    QDir().mkpath(folder);
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QSaveFile saved(file);
    if (!saved.open(QIODevice::WriteOnly) ||
        !saved.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    for (const QByteArrayView part : parts) {
        if (saved.write(part.data(), part.size()) != part.size())
            return false;
    }
    return saved.commit();
}

} // namespace penwick
