// What the RTF reader makes of each producer's fixture, and the bytes the writer gives for it,
// stay exactly what they were: the reader and writer are tuned for speed, and a change in
// either shows here as a difference from the golden files beside the fixtures.
//
// After a change meant to alter the output, regenerate the files with
//   PENWICK_UPDATE_RTF_GOLDEN=1 build/release/tests/platform/text/test_platform_text
//       --gtest_filter='RtfGolden.*'
// and review the difference before committing it.
#include "platform/text/Rtf.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace penwick;

namespace {

QString number(double value) {
    return QString::number(value, 'g', 17);
}

QString quoted(QStringView text) {
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '"' || u == '\\') {
            out += u'\\';
            out += c;
        } else if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || c.isSurrogate() ||
                   u == 0x2028 || u == 0x2029 || u == 0xFFFC || u == 0xFFFD) {
            out += QStringLiteral("\\u{%1}").arg(int(u), 4, 16, QChar(u'0'));
        } else {
            out += c;
        }
    }
    return out + u'"';
}

// Every field of the values the text layer carries, so that any difference shows.
QString describe(const QVariant& value) {
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<TextFont>()) {
        const auto font = value.value<TextFont>();
        return QStringLiteral("font family=%1 size=%2 weight=%3 italic=%4 monospace=%5")
            .arg(quoted(font.family), number(font.pointSize))
            .arg(font.weight)
            .arg(font.italic)
            .arg(font.monospace);
    }
    if (type == QMetaType::fromType<ParagraphStyle>()) {
        const auto style = value.value<ParagraphStyle>();
        QString text = QStringLiteral("paragraph alignment=%1 first=%2 head=%3 tail=%4 before=%5 "
                                      "after=%6 spacing=%7 multiple=%8 min=%9")
                           .arg(int(style.alignment))
                           .arg(number(style.firstLineHeadIndent), number(style.headIndent),
                                number(style.tailIndent), number(style.paragraphSpacingBefore),
                                number(style.paragraphSpacing), number(style.lineSpacing),
                                number(style.lineHeightMultiple), number(style.minimumLineHeight));
        text += QStringLiteral(" max=%1 tabs=").arg(number(style.maximumLineHeight));
        for (const TabStop& stop : style.tabStops) {
            text += QStringLiteral("%1:%2,").arg(number(stop.location)).arg(int(stop.alignment));
        }
        return text;
    }
    if (type == QMetaType::fromType<TextAttachment>()) {
        const auto attachment = value.value<TextAttachment>();
        return QStringLiteral("attachment kind=%1 mime=%2 file=%3 size=%4x%5 bytes=%6 sha1=%7")
            .arg(quoted(attachment.kind), quoted(attachment.mimeType), quoted(attachment.fileName),
                 number(attachment.displaySize.width()), number(attachment.displaySize.height()))
            .arg(attachment.contents.size())
            .arg(QString::fromLatin1(
                QCryptographicHash::hash(attachment.contents, QCryptographicHash::Sha1).toHex()));
    }
    if (type == QMetaType::fromType<QColor>()) {
        const auto color = value.value<QColor>();
        return QStringLiteral("color %1 model=%2")
            .arg(color.name(QColor::HexArgb))
            .arg(int(color.spec()));
    }
    if (type == QMetaType::fromType<QUrl>()) {
        return QStringLiteral("url ") + quoted(value.toUrl().toString(QUrl::FullyEncoded));
    }
    if (type == QMetaType::fromType<QString>()) {
        return QStringLiteral("string ") + quoted(value.toString());
    }
    return QString::fromLatin1(type.name()) + u' ' + value.toString();
}

// The text, then each run: where it is, its characters and each of its attributes.
QByteArray dump(const AttributedText& text) {
    QString out = QStringLiteral("text ") + quoted(text.string()) + u'\n';
    for (const auto& run : text.runs()) {
        out +=
            QStringLiteral("run %1+%2 %3\n")
                .arg(run.range.location)
                .arg(run.range.length)
                .arg(quoted(QStringView(text.string()).mid(run.range.location, run.range.length)));
        for (auto it = run.attributes.cbegin(); it != run.attributes.cend(); ++it) {
            out += QStringLiteral("  %1: %2\n").arg(it.key(), describe(it.value()));
        }
    }
    return out.toUtf8();
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// Compares `actual` with the golden file, or writes the file when asked to.
void expectGolden(const QString& path, const QByteArray& actual) {
    if (qEnvironmentVariableIsSet("PENWICK_UPDATE_RTF_GOLDEN")) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        file.write(actual);
        return;
    }
    ASSERT_TRUE(QFile::exists(path)) << path.toStdString() << " is missing: see the top of "
                                     << __FILE__ << " for how to make it";
    const QByteArray golden = readAll(path);
    if (golden == actual) {
        return;
    }
    qsizetype at = 0;
    while (at < golden.size() && at < actual.size() && golden[at] == actual[at]) {
        ++at;
    }
    const qsizetype from = std::max<qsizetype>(0, at - 80);
    ADD_FAILURE() << path.toStdString() << " differs from byte " << at
                  << ":\n  golden: " << golden.mid(from, 200).toStdString()
                  << "\n  actual: " << actual.mid(from, 200).toStdString();
}

TEST(RtfGolden, EveryFixtureReadsAndWritesAsBefore) {
    const QDir fixtures(QStringLiteral(PENWICK_RTF_FIXTURES));
    const QString golden = fixtures.filePath(QStringLiteral("golden"));
    const QStringList names = fixtures.entryList({QStringLiteral("*.rtf")}, QDir::Files);
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const auto text = RtfReader::read(readAll(fixtures.filePath(name)));
        ASSERT_TRUE(text);
        expectGolden(golden + u'/' + name + QStringLiteral(".read.txt"), dump(*text));
        expectGolden(golden + u'/' + name + QStringLiteral(".written.rtf"),
                     RtfWriter::write(*text));
        // The other options: references in place of pictures, and no font named for the
        // system's.
        RtfWriteOptions options;
        options.attachments = RtfAttachmentMode::References;
        options.nameDefaultFont = false;
        QList<TextAttachment> referenced;
        QByteArray written = RtfWriter::write(*text, options, &referenced);
        written += "\n% references: " + QByteArray::number(referenced.size()) + '\n';
        expectGolden(golden + u'/' + name + QStringLiteral(".references.txt"), written);
    }
}

} // namespace
