#include "voice/PrivateFolder.h"

#include "foundation/Error.h"
#include "foundation/RandomUuid.h"

#include <QDir>

namespace penwick {

PrivateFolder::PrivateFolder(const QString& prefix)
    : m_dir(QDir::tempPath() + u'/' + prefix + QStringLiteral("-XXXXXX")) {
    if (!m_dir.isValid()) {
        throw Error(QStringLiteral("com.vantu.penwick.voice"), 1,
                    QStringLiteral("Could not create a temporary folder: ") + m_dir.errorString());
    }
    m_path = m_dir.path();
}

QString PrivateFolder::newFile(const QString& prefix, const QString& suffix) const {
    return m_path + u'/' + prefix + randomUuid().toString(QUuid::WithoutBraces).toUpper() + suffix;
}

} // namespace penwick
