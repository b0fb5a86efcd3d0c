#include "editor/features/PasteboardReader.h"

#include "editor/interchange/HtmlPlainText.h"
#include "platform/text/RtfPlainText.h"

#include "editor/core/EditorClipboard.h"
#include "editor/core/RichTextCodec.h"
#include "editor/interchange/HTMLTreeConverter.h"
#include "editor/interchange/SlackDeltaConverter.h"
#include "logging/Log.h"
#include "platform/text/ImageLimits.h"
#include "settings/EmojiShortcodes.h"

#include <QElapsedTimer>
#include <QImage>
#include <QMimeData>
#include <QStringDecoder>
#include <QUuid>
#include <QtEndian>

#include <unicode/uchar.h>

namespace penwick::PasteboardReader {

namespace {

void debug(const QString& message, const Log::Metadata& metadata = {}) {
    Log::debug(Log::Category::editor, message, metadata);
}

std::optional<AttributedText> nonEmpty(std::optional<AttributedText> text) {
    if (text && text->isEmpty())
        return std::nullopt;
    return text;
}

std::optional<AttributedText> readRich(const QMimeData& data, const QString& format,
                                       const RichTextCodec* codec, bool package) {
    if (!codec || !data.hasFormat(format))
        return std::nullopt;
    const QByteArray bytes = data.data(format);
    return nonEmpty(package ? codec->readRtfd(bytes) : codec->readRtf(bytes));
}

struct RichType {
    QString type;
    QString tag;
};

// The rich flavours in order of preference. The order is shared by every reader of foreign rich
// text, so content reads the same wherever it is pasted.
const QList<RichType>& richTypes() {
    static const QList<RichType> types = {
        {ClipboardFormat::Html, QStringLiteral("html")},
        {ClipboardFormat::Package, QStringLiteral("rtfd")},
        {ClipboardFormat::Rtf, QStringLiteral("rtf")},
        {ClipboardFormat::RtfAlternative, QStringLiteral("rtf")},
    };
    return types;
}

void logClipboard(const QMimeData& data) {
    QStringList richData;
    for (const RichType& rich : richTypes()) {
        if (data.hasFormat(rich.type))
            richData.append(
                QStringLiteral("%1 (%2B)").arg(rich.type).arg(data.data(rich.type).size()));
    }
    const bool hasDelta = data.hasFormat(ClipboardFormat::WebCustomData) ||
                          data.hasFormat(ClipboardFormat::WebCustomDataAlternative) ||
                          data.hasFormat(ClipboardFormat::SlackDelta);
    debug(QStringLiteral("Paste — clipboard"),
          {{QStringLiteral("allTypes"), data.formats().join(QStringLiteral(", "))},
           {QStringLiteral("richData"),
            richData.isEmpty() ? QStringLiteral("none") : richData.join(QStringLiteral(", "))},
           {QStringLiteral("hasPlainText"), booleanText(data.hasText())},
           {QStringLiteral("hasSlackDelta"), booleanText(hasDelta)}});
}

// A character whose first scalar is a colon or above and has the Unicode Emoji property: the
// digits, the number sign and the asterisk, Emoji by the property, do not count.
bool containsEmoji(const QString& text) {
    for (const char32_t scalar : text.toUcs4()) {
        if (scalar >= 0x3A && u_hasBinaryProperty(UChar32(scalar), UCHAR_EMOJI))
            return true;
    }
    return false;
}

// A PNG, else a TIFF, as a text holding just that image, its bytes unchanged. Decoded only
// within the limits of an inserted image.
std::optional<AttributedText> readImage(const QMimeData& data) {
    static const QList<QPair<QString, QString>> types = {
        {QStringLiteral("image/png"), QStringLiteral("png")},
        {QStringLiteral("image/tiff"), QStringLiteral("tiff")}};
    for (const auto& [type, extension] : types) {
        const QByteArray bytes = data.data(type);
        if (bytes.isEmpty() || !ImageLimits().allow(bytes))
            continue;
        QImage image;
        if (!image.loadFromData(bytes))
            continue;
        TextAttachment attachment;
        attachment.contents = bytes;
        attachment.mimeType = type;
        attachment.fileName =
            QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('.') + extension;
        AttributedText text;
        text.append(QString(AttachmentCharacter),
                    {{TextKey::Attachment, QVariant::fromValue(attachment)}});
        return text;
    }
    return std::nullopt;
}

// A cursor over web custom data; every read refuses to pass the end.
class CustomDataCursor {
public:
    explicit CustomDataCursor(const QByteArray& data) : m_data(data) {}

    std::optional<quint32> readUInt32() {
        if (m_data.size() - m_offset < 4)
            return std::nullopt;
        const quint32 value = qFromLittleEndian<quint32>(m_data.constData() + m_offset);
        m_offset += 4;
        return value;
    }

    std::optional<QString> readString() {
        const auto length = readUInt32();
        if (!length || *length > 65536)
            return std::nullopt;
        const qsizetype bytes = qsizetype(*length) * 2;
        if (m_data.size() - m_offset < bytes)
            return std::nullopt;
        QStringDecoder decoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(QByteArrayView(m_data.constData() + m_offset, bytes));
        if (decoder.hasError())
            return std::nullopt;
        m_offset += bytes;
        // Strings end on 4-byte boundaries; the padding of the last one may be missing.
        if (*length % 2 != 0)
            m_offset = std::min<qsizetype>(m_offset + 2, m_data.size());
        return text;
    }

private:
    const QByteArray& m_data;
    qsizetype m_offset = 0;
};

} // namespace

std::optional<QString> webCustomDataValue(const QString& key, const QByteArray& data) {
    if (data.size() < 8)
        return std::nullopt;
    CustomDataCursor cursor(data);
    const auto payload = cursor.readUInt32();
    if (!payload || *payload == 0 || qint64(*payload) > qint64(data.size()) - 4)
        return std::nullopt;
    const auto count = cursor.readUInt32();
    if (!count || *count < 1 || *count > 99)
        return std::nullopt;
    for (quint32 i = 0; i < *count; ++i) {
        const auto entryKey = cursor.readString();
        if (!entryKey)
            return std::nullopt;
        const auto value = cursor.readString();
        if (!value)
            return std::nullopt;
        if (*entryKey == key)
            return value;
    }
    return std::nullopt;
}

std::optional<QString> slackDelta(const QMimeData& data) {
    for (const QString& format :
         {ClipboardFormat::WebCustomData, ClipboardFormat::WebCustomDataAlternative}) {
        if (!data.hasFormat(format))
            continue;
        if (auto value = webCustomDataValue(ClipboardFormat::SlackDelta, data.data(format)))
            return value;
    }
    if (data.hasFormat(ClipboardFormat::SlackDelta))
        return QString::fromUtf8(data.data(ClipboardFormat::SlackDelta));
    return std::nullopt;
}

bool offersReadableContent(const QMimeData& data) {
    for (const QString& format :
         {ClipboardFormat::WebCustomData, ClipboardFormat::WebCustomDataAlternative,
          ClipboardFormat::SlackDelta, ClipboardFormat::Html, ClipboardFormat::Package,
          ClipboardFormat::Rtf, ClipboardFormat::RtfAlternative}) {
        if (data.hasFormat(format))
            return true;
    }
    return data.hasText();
}

Result read(const QMimeData& data, const TextAttributes& plainAttributes,
            const RichTextCodec* codec) {
    logClipboard(data);
    if (const auto delta = slackDelta(data)) {
        if (auto text = SlackDeltaConverter::convert(*delta)) {
            debug(QStringLiteral("Paste — Slack Delta parsed"),
                  {{QStringLiteral("deltaLength"), QString::number(delta->size())},
                   {QStringLiteral("resultLength"), QString::number(text->length())}});
            return {std::move(text), QStringLiteral("slack")};
        }
        debug(QStringLiteral("Paste — Slack Delta detected but parse failed, falling through"));
    }
    // Shortcodes typed as text (":smile:") are emoji wherever the text goes.
    std::optional<QString> plain;
    bool plainChanged = false;
    if (data.hasText()) {
        const QString original = data.text();
        plain = replacingEmojiShortcodes(original);
        plainChanged = *plain != original;
    }
    // The first rich flavour that could not be read, for its own words if nothing else serves.
    std::optional<std::pair<QString, QByteArray>> refused;
    for (const RichType& rich : richTypes()) {
        if (!data.hasFormat(rich.type))
            continue;
        const QByteArray bytes = data.data(rich.type);
        QElapsedTimer timer;
        timer.start();
        std::optional<AttributedText> text;
        if (rich.tag == QLatin1String("html")) {
            // The bytes as the other program wrote them: the reader honours their charset.
            text = HTMLTreeConverter::convert(bytes);
        } else if (codec) {
            text =
                rich.tag == QLatin1String("rtfd") ? codec->readRtfd(bytes) : codec->readRtf(bytes);
        }
        debug(QStringLiteral("Paste parse attempt"),
              {{QStringLiteral("tag"), rich.tag},
               {QStringLiteral("type"), rich.type},
               {QStringLiteral("dataSize"), QString::number(bytes.size()) + QLatin1Char('B')},
               {QStringLiteral("resultLength"), QString::number(text ? text->length() : 0)},
               {QStringLiteral("timeMs"),
                QString::asprintf("%.1f", double(timer.nsecsElapsed()) / 1e6)}});
        if (!text && !bytes.isEmpty() && !refused)
            refused = std::pair(rich.tag, bytes);
        if (!text || text->length() < 1)
            continue;
        replaceEmojiShortcodes(*text);
        // The plain text wins when only it turned shortcodes into emoji: the rich flavour of
        // a chat message often carries the shortcode where the user saw the emoji.
        if (plainChanged && containsEmoji(*plain) && !containsEmoji(text->string()))
            return {AttributedText(*plain, plainAttributes), QStringLiteral("plain")};
        return {std::move(text), rich.tag};
    }
    if (auto image = readImage(data)) {
        debug(QStringLiteral("Paste — raw image attachment"),
              {{QStringLiteral("bytes"), QString::number(image->length())}});
        return {std::move(image), QStringLiteral("image")};
    }
    if (plain) {
        debug(QStringLiteral("Paste fell through to plain text"),
              {{QStringLiteral("length"), QString::number(plain->size())}});
        return {AttributedText(*plain, plainAttributes), QStringLiteral("plain"), bool(refused)};
    }
    if (refused) {
        // Only the unreadable rich flavour is there: its words, without its formatting.
        const auto& [tag, bytes] = *refused;
        const std::optional<QString> words = tag == QLatin1String("html")
                                                 ? std::optional<QString>(htmlPlainText(bytes))
                                                 : rtfPlainText(bytes);
        if (words && !words->isEmpty()) {
            Log::warning(Log::Category::editor,
                         QStringLiteral("Paste — formatting unreadable, taking its plain text"),
                         {{QStringLiteral("tag"), tag},
                          {QStringLiteral("length"), QString::number(words->size())}});
            return {AttributedText(replacingEmojiShortcodes(*words), plainAttributes),
                    QStringLiteral("plain"), true};
        }
    }
    debug(QStringLiteral("Paste — no content found"));
    return {};
}

std::optional<AttributedText> readOwnContent(const QMimeData& data,
                                             const TextAttributes& plainAttributes,
                                             const RichTextCodec* codec) {
    if (auto text = readRich(data, ClipboardFormat::Package, codec, true))
        return text;
    if (auto text = readRich(data, ClipboardFormat::Rtf, codec, false))
        return text;
    if (data.hasText())
        return AttributedText(data.text(), plainAttributes);
    return std::nullopt;
}

} // namespace penwick::PasteboardReader
