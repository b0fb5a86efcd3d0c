#include "EditorHarness.h"

#include "editor/extensions/ImageExtension.h"

#include <QBuffer>
#include <QTemporaryDir>

using namespace penwick;
using penwick::test::EditorHarness;

namespace {

using Kind = ImageValidationResult::Kind;

QByteArray png(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

quint32 crc32(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFF;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray bigEndian(quint32 value) {
    return QByteArray::fromHex(QByteArray::number(value, 16).rightJustified(8, '0'));
}

// A PNG whose header claims another size (with a valid checksum); its pixels stay tiny.
QByteArray withClaimedSize(QByteArray png, quint32 width, quint32 height) {
    png.replace(16, 8, bigEndian(width) + bigEndian(height));
    png.replace(29, 4, bigEndian(crc32(png.mid(12, 17))));
    return png;
}

TEST(ImageCell, DisplaySizeFitsTheBox) {
    const QList<std::pair<QSizeF, QSizeF>> cases{{{1000, 300}, {500, 150}},
                                                 {{300, 800}, {150, 400}},
                                                 {{100, 100}, {100, 100}},
                                                 {{2000, 2000}, {400, 400}}};
    for (const auto& [image, shown] : cases)
        EXPECT_EQ(ImageAttachmentCell::displaySize(image), shown);
}

TEST(ImageValidation, MessagesAndLimits) {
    EXPECT_EQ((ImageValidationResult{Kind::fileTooLarge, 10485761, 0, 0}).message(),
              "Image file is too large (10.0 MB). Maximum allowed is 10 MB.");
    EXPECT_EQ((ImageValidationResult{Kind::dimensionsTooLarge, 0, 8193, 10}).message(),
              "Image dimensions 8193\u00D710 exceed the 8192\u00D78192 limit.");
    EXPECT_EQ(ImageExtension::validateImage(QImage()).message(), "Unable to read image file.");
    EXPECT_TRUE(ImageExtension::validateImage(QImage(8192, 1, QImage::Format_Mono)).isValid());
    EXPECT_EQ(ImageExtension::validateImage(QImage(8193, 1, QImage::Format_Mono)).kind,
              Kind::dimensionsTooLarge);
}

TEST(ImageValidation, EncodedBytesAreMeasuredBeforeDecoding) {
    EXPECT_TRUE(ImageExtension::validateImageData(png(20, 10)).isValid());
    // A header that claims 9000 × 9000 pixels is refused without allocating them.
    const auto huge = ImageExtension::validateImageData(withClaimedSize(png(1, 1), 9000, 9000));
    EXPECT_EQ(huge.kind, Kind::dimensionsTooLarge);
    EXPECT_EQ(huge.height, 9000);
    EXPECT_EQ(ImageExtension::validateImageData(QByteArray(10485761, 'x')).kind,
              Kind::fileTooLarge);
    EXPECT_EQ(ImageExtension::validateImageData("garbage").kind, Kind::unreadable);

    QTemporaryDir dir;
    const QString exact = dir.filePath("exact.png");
    QFile file(exact);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray bytes = png(4, 4);
    bytes.append(QByteArray(ImageValidationResult::maxFileBytes - bytes.size(), '\0'));
    file.write(bytes);
    file.close();
    EXPECT_TRUE(ImageExtension::validateImageFile(exact).isValid()) << "exactly 10 MB passes";
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("x");
    file.close();
    EXPECT_EQ(ImageExtension::validateImageFile(exact).kind, Kind::fileTooLarge);
    EXPECT_EQ(ImageExtension::validateImageFile(dir.filePath("missing.png")).kind,
              Kind::unreadable);
}

using ImageTest = EditorHarness;

TEST_F(ImageTest, InsertedOnItsOwnParagraphWithTheCaretBeforeIt) {
    load(QString("ab"), {1, 0});
    auto images = context.extension<ImageExtension>();
    EXPECT_EQ(context.imageExtension(), images.get());
    ASSERT_TRUE(images->insertImageData(png(1000, 300), context));
    EXPECT_EQ(text(), QString("a\n") + AttachmentCharacter + "\nb");
    EXPECT_EQ(storage().selectedRange(), TextRange(2, 0));
    const auto attachment = TextAttr::attachment(storage().attributesAt(2));
    ASSERT_TRUE(attachment);
    EXPECT_TRUE(attachment->isImage());
    EXPECT_EQ(attachment->displaySize, QSizeF(500, 150));
}

TEST_F(ImageTest, RefusedImagesAlertAndChangeNothing) {
    load(QString("ab"), {1, 0});
    auto images = context.extension<ImageExtension>();
    QStringList alerts;
    images->onShowAlert = [&](const QString& title, const QString& message) {
        alerts.append(title + ": " + message);
    };
    EXPECT_FALSE(images->insertImage(QImage(8193, 10, QImage::Format_Mono), context));
    EXPECT_FALSE(images->insertImageData("not an image", context));
    EXPECT_EQ(text(), "ab");
    EXPECT_EQ(alerts, QStringList({"Cannot Insert Image: Image dimensions 8193\u00D710 exceed the "
                                   "8192\u00D78192 limit.",
                                   "Cannot Insert Image: Unable to read image file."}));

    QTemporaryDir dir;
    const QString path = dir.filePath("pic.png");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(png(30, 20));
    file.close();
    images->onChooseImageFile = [&] { return std::optional<QString>(path); };
    EXPECT_TRUE(run("insertImage"));
    EXPECT_EQ(text(), QString("a\n") + AttachmentCharacter + "\nb");
    images->onChooseImageFile = [] { return std::optional<QString>(); };
    EXPECT_TRUE(run("insertImage"));
    EXPECT_EQ(alerts.size(), 2);
}

} // namespace
