#include "editor/features/PasteboardReader.h"

#include "editor/core/EditorClipboard.h"
#include "editor/core/RichTextCodec.h"
#include "editor/interchange/HTMLTreeConverter.h"
#include "editor/interchange/SlackDeltaConverter.h"
#include "logging/Log.h"

#include <QMimeData>
#include <QStringDecoder>
#include <QtEndian>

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
    if (const auto delta = slackDelta(data)) {
        if (auto text = SlackDeltaConverter::convert(*delta)) {
            debug(QStringLiteral("Paste — Slack Delta parsed"),
                  {{QStringLiteral("deltaLength"), QString::number(delta->size())},
                   {QStringLiteral("resultLength"), QString::number(text->length())}});
            return {std::move(text), QStringLiteral("slack")};
        }
        debug(QStringLiteral("Paste — Slack Delta detected but parse failed, falling through"));
    }
    if (data.hasFormat(ClipboardFormat::Html)) {
        // The bytes as the other program wrote them: the reader honours their declared charset.
        if (auto text = nonEmpty(HTMLTreeConverter::convert(data.data(ClipboardFormat::Html))))
            return {std::move(text), QStringLiteral("html")};
    }
    if (auto text = readRich(data, ClipboardFormat::Package, codec, true))
        return {std::move(text), QStringLiteral("rtfd")};
    for (const QString& format : {ClipboardFormat::Rtf, ClipboardFormat::RtfAlternative}) {
        if (auto text = readRich(data, format, codec, false))
            return {std::move(text), QStringLiteral("rtf")};
    }
    if (data.hasText()) {
        const QString plain = data.text();
        debug(QStringLiteral("Paste fell through to plain text"),
              {{QStringLiteral("length"), QString::number(plain.size())}});
        return {AttributedText(plain, plainAttributes), QStringLiteral("plain")};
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
