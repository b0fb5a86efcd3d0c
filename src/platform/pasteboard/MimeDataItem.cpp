#include "platform/pasteboard/MimeDataItem.h"

#include <QMimeData>

namespace penwick {

namespace {

// Flavours Qt makes up from others (an image decoded from its encoded flavours) or that only
// describe the selection itself (the ICCCM's own targets, which Qt lists as formats): not
// content to save.
bool isContentType(const QString& type) {
    static const QStringList selectionTargets = {
        QStringLiteral("TARGETS"),        QStringLiteral("TIMESTAMP"),
        QStringLiteral("MULTIPLE"),       QStringLiteral("SAVE_TARGETS"),
        QStringLiteral("DELETE"),         QStringLiteral("INSERT_SELECTION"),
        QStringLiteral("INSERT_PROPERTY")};
    return !type.isEmpty() && type != QLatin1String("application/x-qt-image") &&
           !type.startsWith(QLatin1String("application/x-qt-windows-mime")) &&
           !selectionTargets.contains(type);
}

} // namespace

PasteboardItem itemFromMimeData(const QMimeData& data, qsizetype maxBytes) {
    PasteboardItem item;
    qsizetype total = 0;
    for (const QString& type : contentTypesOf(data)) {
        const QByteArray bytes = data.data(type);
        if (total + bytes.size() > maxBytes)
            continue;
        total += bytes.size();
        item.set(type, bytes);
    }
    return item;
}

QStringList contentTypesOf(const QMimeData& data) {
    QStringList out;
    for (const QString& type : data.formats()) {
        if (isContentType(type))
            out.append(type);
    }
    return out;
}

} // namespace penwick
