// Turning a chosen file into the avatar: checks before decoding, the square crop, the file name.
#include "ui/settings/ProfilePicture.h"
#include "foundation/Error.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace penwick;

namespace {

TEST(ProfilePictureTest, CropsTheCentreToA256Square) {
    QTemporaryDir dir;
    QImage wide(600, 300, QImage::Format_RGB32);
    wide.fill(Qt::red);
    QPainter(&wide).fillRect(150, 0, 300, 300, Qt::green);
    const QString source = dir.filePath("wide.jpg");
    ASSERT_TRUE(wide.save(source, "JPG", 95));

    const QString folder = dir.filePath("avatars");
    const QString stored = storeProfilePicture(source, folder, QStringLiteral("uid-1"));
    EXPECT_EQ(stored, QDir(folder).filePath("avatar-uid-1.png"));
    const QImage avatar(stored);
    ASSERT_EQ(avatar.size(), QSize(256, 256));
    for (const QPoint at : {QPoint(2, 128), QPoint(128, 128), QPoint(253, 128)}) {
        const QColor c = avatar.pixelColor(at);
        EXPECT_GT(c.green(), 200) << at.x();
        EXPECT_LT(c.red(), 60) << at.x();
    }
}

TEST(ProfilePictureTest, RefusesWhatIsNoPictureOrTooLargeAndKeepsTheNameInItsFolder) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("avatars");
    QFile text(dir.filePath("notes.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    EXPECT_THROW(storeProfilePicture(text.fileName(), folder, QStringLiteral("u")), Error);
    EXPECT_THROW(storeProfilePicture(dir.filePath("missing.png"), folder, QStringLiteral("u")),
                 Error);

    QImage tall(10, 9000, QImage::Format_Mono);
    tall.fill(0);
    const QString huge = dir.filePath("tall.png");
    ASSERT_TRUE(tall.save(huge, "PNG"));
    EXPECT_THROW(storeProfilePicture(huge, folder, QStringLiteral("u")), Error);
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath("avatar-u.png")));

    QImage small(40, 40, QImage::Format_RGB32);
    small.fill(Qt::blue);
    const QString ok = dir.filePath("ok.png");
    ASSERT_TRUE(small.save(ok, "PNG"));
    const QString stored = storeProfilePicture(ok, folder, QStringLiteral("../../etc/x"));
    EXPECT_EQ(QFileInfo(stored).absolutePath(), QFileInfo(folder).absoluteFilePath());
}

} // namespace
