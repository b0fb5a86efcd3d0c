#include "app/FirstWindowWarmUp.h"
#include "kit/KitIcons.h"
#include "ui/templates/LibraryPainters.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace penwick;

namespace {

ino_t inode(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(FirstWindowIcons, TheIconsDrawnAreListedForTheNextStartOnceAndOnlyWhenChanged) {
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    KitIcons::paintNamed(painter, QRectF(0, 0, 16, 16), u"Icons/clock", QColor(0x40, 0x40, 0x40));
    painter.end();
    QTemporaryDir dir;
    const QString list = dir.filePath(QStringLiteral("cache/Penwick/first-window-icons"));
    listIconsDrawnSoFar(list);
    const QList<KitIcons::Rendering> listed = KitIcons::decodeRenderings(contents(list));
    EXPECT_EQ(listed, KitIcons::renderingsMade());
    EXPECT_TRUE(listed.contains(KitIcons::Rendering{QStringLiteral(":/icons/kit/clock.svg"),
                                                    QSize(16, 16), qRgb(0x40, 0x40, 0x40), 0}));
    // The user's alone, as every file of the program's.
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFile::permissions(list) & others, 0);
    EXPECT_EQ(QFile::permissions(QFileInfo(list).absolutePath()) & others, 0);
    // Kept as it is when nothing changed: the same file, not one written anew.
    const ino_t written = inode(list);
    listIconsDrawnSoFar(list);
    EXPECT_EQ(inode(list), written);
    EXPECT_EQ(prerenderListedIcons(list), listed.size());
}

TEST(FirstWindowIcons, AMissingOrOversizedListMakesNothing) {
    QTemporaryDir dir;
    EXPECT_EQ(prerenderListedIcons(dir.filePath(QStringLiteral("missing"))), 0);
    const QString huge = dir.filePath(QStringLiteral("huge"));
    QFile file(huge);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const KitIcons::Rendering star{QStringLiteral(":/icons/kit/star-filled.svg"), QSize(31, 31),
                                   qRgb(1, 2, 3), 0};
    QByteArray text = KitIcons::encodeRenderings({star});
    while (text.size() < 200 * 1024)
        text += text;
    file.write(text);
    file.close();
    EXPECT_EQ(prerenderListedIcons(huge), 0);
    file.resize(text.size() / 1024);
    EXPECT_GT(prerenderListedIcons(huge), 0);
}

// The card frames a start drew are listed beside its icons, and the list makes them again.
TEST(FirstWindowFrames, TheFramesDrawnAreListedForTheNextStartAndMadeFromTheList) {
    QImage image(320, 200, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.translate(0.5, 0);
    LibraryPainters::paintCardFrame(painter, QRectF(10, 10, 271, 131), 14, QColor(0x21, 0x43, 0x65),
                                    1);
    painter.end();
    QTemporaryDir dir;
    const QString list = dir.filePath(QStringLiteral("cache/Penwick/first-window-frames"));
    listFramesDrawnSoFar(list);
    const QList<LibraryPainters::CardFrameCopy> listed =
        LibraryPainters::decodeCardFrames(contents(list));
    EXPECT_EQ(listed, LibraryPainters::cardFramesMade().mid(0, listed.size()));
    EXPECT_TRUE(listed.contains(LibraryPainters::CardFrameCopy{
        QSizeF(271, 131), 14, qRgb(0x21, 0x43, 0x65), 1, QPointF(0.5, 0), 1}));
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFile::permissions(list) & others, 0);
    const ino_t written = inode(list);
    listFramesDrawnSoFar(list);
    EXPECT_EQ(inode(list), written);
    EXPECT_EQ(prerenderListedFrames(list), listed.size());
    EXPECT_EQ(prerenderListedFrames(dir.filePath(QStringLiteral("missing"))), 0);
}

} // namespace
