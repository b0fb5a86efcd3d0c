#include "app/FirstWindowWarmUp.h"

#include "foundation/PrivateFile.h"
#include "kit/KitIcons.h"
#include "ui/templates/LibraryPainters.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <thread>

namespace penwick {

namespace {

// By then a start has drawn its first screens, whichever it settled on.
constexpr std::chrono::seconds kListIconsAfter{3};
// A start draws a few dozen; the list never grows past this, whatever the file holds.
constexpr qsizetype kMostIcons = 128;
// A screen of the library draws a card frame or two (tiles, cards; a selected one).
constexpr qsizetype kMostFrames = 16;
constexpr qint64 kLargestList = 64 * 1024;

QByteArray readList(const QString& file) {
    QFile list(file);
    if (!list.open(QIODevice::ReadOnly) || list.size() > kLargestList)
        return {};
    return list.read(kLargestList);
}

void writeListIfChanged(const QString& file, const QByteArray& text) {
    if (text.isEmpty() || text == readList(file))
        return;
    // Like every file of Penwick's, the user's alone.
    writePrivateFile(file, {text});
}

} // namespace

QString firstWindowIconsFile() {
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
           QStringLiteral("/first-window-icons");
}

qsizetype prerenderListedIcons(const QString& file) {
    const QList<KitIcons::Rendering> listed =
        KitIcons::decodeRenderings(readList(file)).mid(0, kMostIcons);
    KitIcons::prerender(listed);
    return listed.size();
}

void listIconsDrawnSoFar(const QString& file) {
    writeListIfChanged(file,
                       KitIcons::encodeRenderings(KitIcons::renderingsMade().mid(0, kMostIcons)));
}

QString firstWindowFramesFile() {
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
           QStringLiteral("/first-window-frames");
}

qsizetype prerenderListedFrames(const QString& file) {
    const QList<LibraryPainters::CardFrameCopy> listed =
        LibraryPainters::decodeCardFrames(readList(file)).mid(0, kMostFrames);
    LibraryPainters::prerenderCardFrames(listed);
    return listed.size();
}

void listFramesDrawnSoFar(const QString& file) {
    writeListIfChanged(file, LibraryPainters::encodeCardFrames(
                                 LibraryPainters::cardFramesMade().mid(0, kMostFrames)));
}

void warmUpForFirstWindow() {
    QThreadPool::globalInstance()->start([] {
        (void)QImageReader::supportedImageFormats();
        (void)QFontDatabase::families();
    });
    // The menu bar's font with its fallbacks, which the window's first layout would look up.
    QThreadPool::globalInstance()->start(
        [font = QApplication::font("QMenuBar")] { (void)QFontMetrics(font).height(); });
    const QString icons = firstWindowIconsFile();
    const QString frames = firstWindowFramesFile();
    QThreadPool::globalInstance()->start([icons, frames] {
        prerenderListedIcons(icons);
        prerenderListedFrames(frames);
    });
    QTimer::singleShot(kListIconsAfter, QCoreApplication::instance(), [icons, frames] {
        listIconsDrawnSoFar(icons);
        listFramesDrawnSoFar(frames);
    });
    // Qt's raster engine splits every fill taller than about a hundred lines over the global
    // thread pool, which it fills with threads on its first such fill and waits for: made by the
    // first frame of a screen, they held that frame up by milliseconds. One such fill on a thread
    // of its own (not the pool's, whose fills are not split) has them made meanwhile.
    std::thread([] {
        QImage scratch(8, 1024, QImage::Format_ARGB32_Premultiplied);
        scratch.fill(Qt::transparent);
        QPainter painter(&scratch);
        painter.fillRect(QRectF(0, 0, 8, 1024), QColor(0, 0, 0, 13));
    }).detach();
}

} // namespace penwick
