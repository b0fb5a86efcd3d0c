// What other programs make of a copy from the editor: LibreOffice reads its RTF and its HTML
// (through `soffice --convert-to txt`, skipped where LibreOffice is not installed) and a plain
// text field takes its plain text.
#include "editor/core/EditorClipboard.h"
#include "editor/core/EditorContext.h"
#include "editor/features/ClipboardExtension.h"
#include "editor/features/EditorAssembly.h"
#include "foundation/VirtualScheduler.h"
#include "platform/text/MemoryTextStorage.h"
#include "support/LogCapture.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace penwick;

namespace {

// A heading with an emoji and accents, a nested list, a checked task, a line broken inside its
// paragraph and a link.
AttributedText document() {
    const TextAttributes base = EditorContext::defaultTypingAttributes();
    AttributedText text(QString::fromUtf8("Plan 😀 Grüße\n• first\n◦ nested\n☑ done\n"), base);
    text.addAttribute(TextKey::Heading, 1, {0, 14});
    text.addAttribute(TextKey::ListLevel, 1, {14, 8});
    text.addAttribute(TextKey::ListType, QStringLiteral("bullet"), {14, 8});
    text.addAttribute(TextKey::ListLevel, 2, {22, 9});
    text.addAttribute(TextKey::ListType, QStringLiteral("bullet"), {22, 9});
    text.addAttribute(TextKey::ListLevel, 1, {31, 7});
    text.addAttribute(TextKey::ListType, QStringLiteral("task"), {31, 7});
    text.addAttribute(TextKey::TaskItem, true, {31, 7});
    text.append(QStringLiteral("see") + QChar::LineSeparator + QStringLiteral("site"), base);
    text.addAttribute(TextKey::Link, QUrl("https://example.com"), {text.length() - 4, 4});
    return text;
}

// The words of each non-empty line, without list markers and boxes.
QStringList wordsPerLine(QString text) {
    text.remove(QChar(0xFEFF));
    static const QRegularExpression marker(QStringLiteral("^[\\s•◦▪☐☑☒\\-\\*]+"));
    QStringList lines;
    for (QString line : text.split(QRegularExpression(QStringLiteral("[\\n\\r\\x{2028}]+")))) {
        line = line.remove(marker).simplified();
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

struct ClipboardInterop : testing::Test {
    VirtualScheduler scheduler;
    HeadlessEditorAssembly editor{
        {scheduler, scheduler, std::make_shared<PlatformRichTextCodec>()}};

    const QMimeData& copyDocument() {
        editor.storage().setAttributedText(document());
        editor.storage().setSelectedRange({0, editor.storage().length()});
        EXPECT_TRUE(editor.context().clipboardExtension()->copy(editor.context()));
        return *QApplication::clipboard()->mimeData();
    }
};

const QStringList kExpectedLines{
    QString::fromUtf8("Plan 😀 Grüße"), "first", "nested", "done", "see", "site"};

TEST_F(ClipboardInterop, APlainTextFieldTakesThePlainText) {
    copyDocument();
    QPlainTextEdit field;
    field.paste();
    EXPECT_EQ(field.toPlainText(), QString::fromUtf8("Plan 😀 Grüße\n• first\n  ◦ nested\n☑ done\n"
                                                     "see\nsite"));
}

TEST_F(ClipboardInterop, LibreOfficeReadsTheRtfAndTheHtml) {
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    const QMimeData& copied = copyDocument();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(QStringLiteral("from-rtf.rtf"), copied.data(ClipboardFormat::Rtf));
    write(QStringLiteral("from-html.html"), copied.data(ClipboardFormat::Html));

    QProcess convert;
    convert.setProcessChannelMode(QProcess::MergedChannels);
    // A profile of its own, so a LibreOffice the user (or another test) runs is not disturbed.
    convert.start(
        soffice,
        {"-env:UserInstallation=" + QUrl::fromLocalFile(dir.filePath("profile")).toString(),
         "--headless", "--convert-to", "txt:Text (encoded):UTF8", "--outdir", dir.filePath("out"),
         dir.filePath("from-rtf.rtf"), dir.filePath("from-html.html")});
    ASSERT_TRUE(convert.waitForFinished(180000)) << "soffice did not finish";
    ASSERT_EQ(convert.exitCode(), 0) << convert.readAll().toStdString();
    for (const char* converted : {"out/from-rtf.txt", "out/from-html.txt"}) {
        QFile file(dir.filePath(QString::fromUtf8(converted)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << converted;
        EXPECT_EQ(wordsPerLine(QString::fromUtf8(file.readAll())), kExpectedLines) << converted;
    }
}

} // namespace
