// Inline images in the template editor: the size limit and the type read from the bytes (a
// table over files named one way and holding another), then the native pane's "Insert Image…"
// and drops, where a refused file leaves the document alone and the editor says why.
#include "EditorTestSupport.h"

#include "editor/view/WickTextView.h"
#include "ui/editor/InlineImage.h"
#include "ui/editor/NativeTemplatePane.h"
#include "ui/editor/TemplateEditorLayer.h"
#include "ui/editor/TemplateEditorView.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>

using namespace penwick;

namespace {

QByteArray encoded(const char* format) {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A PNG padded after its end to `size` bytes: still a PNG to any reader.
QByteArray pngOfSize(qsizetype size) {
    QByteArray bytes = encoded("PNG");
    bytes.append(QByteArray(size - bytes.size(), '\0'));
    return bytes;
}

struct ImageCase {
    const char* name;
    const char* fileName;
    QByteArray bytes;
    const char* mimeType; // nullptr: refused
    const char* refusalTitle;
};

std::vector<ImageCase> imageCases() {
    return {
        {"SmallPng", "small.png", encoded("PNG"), "image/png", nullptr},
        {"JustBelowTheLimit", "big.png", pngOfSize(InlineImage::maxBytes - 1), "image/png",
         nullptr},
        {"AtTheLimit", "limit.png", pngOfSize(InlineImage::maxBytes), nullptr, "Image too large"},
        {"AboveTheLimit", "huge.png", pngOfSize(InlineImage::maxBytes + 1), nullptr,
         "Image too large"},
        {"PngNamedJpg", "photo.jpg", encoded("PNG"), "image/png", nullptr},
        {"JpegNamedPng", "photo.png", encoded("JPEG"), "image/jpeg", nullptr},
        {"JpegWithCapitalExtension", "PHOTO.JPG", encoded("JPEG"), "image/jpeg", nullptr},
        {"TextNamedPng", "notes.png", QByteArray("Dear customer,\nthank you.\n"), nullptr,
         "Not an image"},
        {"Empty", "empty.png", QByteArray(), nullptr, "Not an image"},
    };
}

TEST(InlineImageCheckTest, SizeAndTypeComeFromTheBytes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const ImageCase& c : imageCases()) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.fileName));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        for (const InlineImageCheck& checked :
             {InlineImages::check(c.bytes, QString::fromLatin1(c.fileName)),
              InlineImages::checkFile(path)}) {
            ASSERT_EQ(checked.image.has_value(), c.mimeType != nullptr);
            ASSERT_EQ(checked.refusal.has_value(), c.mimeType == nullptr);
            if (c.mimeType) {
                EXPECT_EQ(checked.image->mimeType, QByteArray(c.mimeType));
                EXPECT_EQ(checked.image->data, c.bytes);
                EXPECT_EQ(checked.image->dataUrl(),
                          QStringLiteral("data:") + QLatin1String(c.mimeType) +
                              QStringLiteral(";base64,") + QString::fromLatin1(c.bytes.toBase64()));
            } else {
                EXPECT_EQ(checked.refusal->title, QLatin1String(c.refusalTitle));
                EXPECT_FALSE(checked.refusal->message.isEmpty());
            }
        }
    }
}

TEST(InlineImageCheckTest, TheLimitIsTheMessageTheUserReads) {
    const InlineImageCheck checked = InlineImages::check(pngOfSize(InlineImage::maxBytes), {});
    ASSERT_TRUE(checked.refusal);
    EXPECT_EQ(checked.refusal->message,
              QStringLiteral("Inline images are capped at 500 KB while file-system attachments are "
                             "being built. Please pick a smaller image."));
}

TEST(InlineImageCheckTest, AnUnreadableFileIsLoggedByNameAndRefused) {
    test::LogCapture log;
    const InlineImageCheck checked =
        InlineImages::checkFile(QDir::temp().filePath(QStringLiteral("no-such-image-here.png")));
    ASSERT_TRUE(checked.refusal);
    ASSERT_EQ(log.count(QStringLiteral("Failed to read image")), 1);
}

class InlineImagePaneTest : public test::EditorTest {
protected:
    InlineImagePaneTest() {
        m_host.resize(1000, 700);
        m_layer = std::make_unique<TemplateEditorLayer>(
            TemplateEditorLayer::Services{[this] { return m_store; }, &m_clock, &m_clock,
                                          &m_defaults},
            &m_host);
        auto work = collection(QStringLiteral("Work"));
        m_item = stored(work, QStringLiteral("Pictures"));
        store().fetchCategories();
        EXPECT_TRUE(m_layer->openTemplate(m_item->persistentModelID()));
        EXPECT_TRUE(dir.isValid());
    }
    ~InlineImagePaneTest() override { m_layer.reset(); }

    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
        return path;
    }
    NativeTemplatePane& pane() { return m_layer->editor()->pane(); }
    QString text() { return pane().textView().storage().string(); }
    QString warningTitle() {
        QMessageBox* box = m_layer->editor()->imageWarning();
        return box ? box->windowTitle() : QString();
    }

    QTemporaryDir dir;
    QWidget m_host;
    std::unique_ptr<TemplateEditorLayer> m_layer;
    std::shared_ptr<Template> m_item;
};

TEST_F(InlineImagePaneTest, InsertImagePicksAFileAndPutsTheImageInTheBody) {
    const QString picked = file(QStringLiteral("photo.jpg"), encoded("PNG"));
    int asked = 0;
    pane().chooseImageFile = [&]() -> std::optional<QString> {
        ++asked;
        return picked;
    };
    pane().insertImageButton()->click();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(text().contains(QChar(0xFFFC))) << qPrintable(text());
    EXPECT_TRUE(warningTitle().isEmpty());
    // The image is an edit like any other: it is saved with the template.
    ASSERT_TRUE(m_layer->editor()->model().save());
    EXPECT_TRUE(m_item->richBody().has_value());

    // A cancelled dialog changes nothing.
    const QString before = text();
    pane().chooseImageFile = [] { return std::optional<QString>(); };
    pane().insertImageButton()->click();
    EXPECT_EQ(text(), before);
}

TEST_F(InlineImagePaneTest, ARefusedFileLeavesTheBodyAndTellsWhy) {
    const QString before = text();
    const struct {
        QString name;
        QByteArray bytes;
        QString title;
    } refused[] = {
        {QStringLiteral("large.png"), pngOfSize(InlineImage::maxBytes),
         QStringLiteral("Image too large")},
        {QStringLiteral("letter.png"), QByteArray("not an image at all"),
         QStringLiteral("Not an image")},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_FALSE(pane().insertImageFile(file(c.name, c.bytes)));
        EXPECT_EQ(text(), before);
        EXPECT_EQ(warningTitle(), c.title);
    }
    EXPECT_FALSE(m_layer->editor()->model().state().isDirty());
}

TEST_F(InlineImagePaneTest, ADroppedImageFileIsCheckedAndLandsAtTheDropPoint) {
    QWidget* viewport = pane().textView().viewport();
    const auto drop = [&](const QString& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(viewport, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent event(QPointF(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &event);
        return event.isAccepted();
    };
    const QString before = text();
    EXPECT_TRUE(drop(file(QStringLiteral("big.png"), pngOfSize(InlineImage::maxBytes + 10))));
    EXPECT_EQ(text(), before);
    EXPECT_EQ(warningTitle(), QStringLiteral("Image too large"));

    EXPECT_TRUE(drop(file(QStringLiteral("shot.jpeg"), encoded("PNG"))));
    // Dropped at the top left: the image stands before the text.
    const qsizetype image = text().indexOf(QChar(0xFFFC));
    EXPECT_GE(image, 0);
    EXPECT_LT(image, text().indexOf(QStringLiteral("Body of Pictures")));
}

} // namespace
