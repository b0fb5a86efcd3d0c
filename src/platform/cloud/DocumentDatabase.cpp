#include "platform/cloud/DocumentDatabase.h"

namespace penwick {

DocumentDatabaseError::DocumentDatabaseError(Code code, QString message)
    : Error(QStringLiteral("penwick.documentdb"), code, std::move(message)) {}

DocumentWrite DocumentWrite::set(QString path, DocumentFields fields, bool merge) {
    return {Kind::Set, std::move(path), std::move(fields), merge};
}

DocumentWrite DocumentWrite::update(QString path, DocumentFields fields) {
    return {Kind::Update, std::move(path), std::move(fields), false};
}

DocumentWrite DocumentWrite::remove(QString path) {
    return {Kind::Delete, std::move(path), {}, false};
}

ListenerRegistration::ListenerRegistration(std::function<void()> remover)
    : m_remover(std::move(remover)) {}

void ListenerRegistration::remove() {
    if (auto remover = std::exchange(m_remover, nullptr)) {
        remover();
    }
}

namespace documentpath {

bool isValidSegment(const QString& id) {
    return !id.isEmpty() && id != QLatin1String(".") && id != QLatin1String("..") &&
           !id.contains(QLatin1Char('/')) && !id.contains(QChar(0)) && id.size() <= 1500;
}

namespace {
QStringList segments(const QString& path, bool document) {
    const QStringList parts = path.split(QLatin1Char('/'));
    const bool countFits = document ? (parts.size() % 2 == 0) : (parts.size() % 2 == 1);
    if (path.isEmpty() || !countFits) {
        throw DocumentDatabaseError(
            DocumentDatabaseError::InvalidArgument,
            QStringLiteral("Invalid %1 path: \"%2\"")
                .arg(document ? QStringLiteral("document") : QStringLiteral("collection"), path));
    }
    for (const QString& part : parts) {
        if (!isValidSegment(part)) {
            throw DocumentDatabaseError(DocumentDatabaseError::InvalidArgument,
                                        QStringLiteral("Invalid path segment in \"%1\"").arg(path));
        }
    }
    return parts;
}
} // namespace

QStringList documentSegments(const QString& path) {
    return segments(path, true);
}

QStringList collectionSegments(const QString& path) {
    return segments(path, false);
}

} // namespace documentpath
} // namespace penwick
