#include "ui/settings/ProfilePicture.h"

#include "foundation/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>
#include <QStandardPaths>

namespace penwick {

namespace {

constexpr qint64 kMaxFileBytes = 20LL * 1024 * 1024;
constexpr int kMaxSide = 8000;
constexpr int kAvatarSide = 256;

[[noreturn]] void fail(const QString& message) {
    throw Error(QStringLiteral("penwick.settings"), 1, message);
}

} // namespace

QString profilePictureFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Penwick/avatars");
}

QString storeProfilePicture(const QString& sourcePath, const QString& folder, const QString& uid) {
    const QFileInfo info(sourcePath);
    if (!info.isFile() || !info.isReadable()) {
        fail(QStringLiteral("That picture could not be opened."));
    }
    if (info.size() > kMaxFileBytes) {
        fail(QStringLiteral("That picture is too large. Choose one under 20 MB."));
    }
    QImageReader reader(sourcePath);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid()) {
        fail(QStringLiteral("That file is not a picture Penwick can read."));
    }
    if (size.width() > kMaxSide || size.height() > kMaxSide) {
        fail(QStringLiteral("That picture is too large. Choose one at most 8000 pixels wide "
                            "and high."));
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        fail(QStringLiteral("That file is not a picture Penwick can read."));
    }
    const int side = std::min(image.width(), image.height());
    const QImage square =
        image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side)
            .scaled(kAvatarSide, kAvatarSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The uid comes from the account service; keep only what is safe in a file name.
    QString safeUid;
    for (const QChar c : uid) {
        if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_')) {
            safeUid += c;
        }
    }
    if (safeUid.isEmpty()) {
        fail(QStringLiteral("Your picture could not be saved."));
    }
    if (!QDir().mkpath(folder)) {
        fail(QStringLiteral("Your picture could not be saved."));
    }
    const QString target = QDir(folder).filePath(QStringLiteral("avatar-%1.png").arg(safeUid));
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || !square.save(&file, "PNG") || !file.commit()) {
        fail(QStringLiteral("Your picture could not be saved."));
    }
    return target;
}

} // namespace penwick
