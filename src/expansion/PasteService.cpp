#include "expansion/PasteService.h"

#include "editor/core/RichTextCodec.h"
#include "foundation/UserDefaults.h"
#include "logging/Log.h"
#include "platform/input/InputError.h"
#include "platform/input/KeyInjector.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/text/ImageLimits.h"
#include "platform/text/PlainText.h"
#include "platform/windows/FrontmostApplicationSource.h"
#include "settings/Preferences.h"
#include "templates/TemplateStore.h"

#include <QBuffer>
#include <QImage>
#include <QPointer>

namespace penwick {

PasteError::PasteError(Code code)
    : Error(QStringLiteral("com.vantu.penwick.paste"), code, describe(code)) {}

QString PasteError::describe(Code code) {
    switch (code) {
    case emptyContent:
        return QStringLiteral("Template content is empty — nothing to paste.");
    case accessibilityDenied:
        return QStringLiteral("Accessibility permission is required to paste templates into "
                              "other applications.");
    case eventSourceCreationFailed:
        return QStringLiteral("Failed to create CGEvent source for keyboard simulation.");
    case eventCreationFailed:
        break;
    }
    return QStringLiteral("Failed to create CGEvent for Cmd+V simulation.");
}

namespace {

constexpr auto helperWick = Log::Category::helperWick;

QString count(qsizetype n) {
    return QString::number(n);
}

// Characters as the user counts them (grapheme clusters are not needed for a log length; code
// points keep surrogate pairs as one).
qsizetype characterCount(const QString& text) {
    return text.toUcs4().size();
}

} // namespace

PasteService::PasteService(Collaborators collaborators, QObject* parent)
    : QObject(parent), m_c(std::move(collaborators)) {}

void PasteService::writeItem(const PasteboardItem& item) {
    if (m_c.pasteboard)
        m_c.pasteboard->write(item);
}

bool PasteService::hasAttachment(const AttributedText& text) const {
    bool found = false;
    text.enumerateAttribute(TextKey::Attachment, text.fullRange(),
                            [&](const QVariant& value, TextRange) {
                                found = value.isValid();
                                return !found;
                            });
    return found;
}

void PasteService::addFirstImage(PasteboardItem& item, const AttributedText& text) const {
    if (text.length() < 1)
        return;
    std::optional<QByteArray> png;
    text.enumerateAttribute(TextKey::Attachment, text.fullRange(),
                            [&](const QVariant& value, TextRange) {
                                const auto attachment = value.value<TextAttachment>();
                                if (!value.isValid() || !attachment.isImage())
                                    return true;
                                // Decoded only within the limits of an inserted image.
                                if (!ImageLimits().allow(attachment.contents))
                                    return true;
                                QImage image;
                                if (!image.loadFromData(attachment.contents))
                                    return true;
                                if (attachment.mimeType == QLatin1String("image/png")) {
                                    png = attachment.contents;
                                } else {
                                    // Bytes of another format are no PNG flavour.
                                    QByteArray encoded;
                                    QBuffer buffer(&encoded);
                                    buffer.open(QIODevice::WriteOnly);
                                    if (image.save(&buffer, "PNG"))
                                        png = encoded;
                                }
                                return !png;
                            });
    if (png)
        item.set(PasteboardType::Png, *png);
}

void PasteService::copyTemplateContentToClipboard(const TemplateContent& content,
                                                  const QString& fallbackText) {
    Log::debug(
        helperWick, QStringLiteral("copyTemplateContentToClipboard"),
        {{QStringLiteral("bodyChars"), count(characterCount(content.body))},
         {QStringLiteral("hasRTF"), booleanText(content.richBody.has_value())},
         {QStringLiteral("hasOriginalRTF"), booleanText(content.richBodyOriginal.has_value())},
         {QStringLiteral("hasWebHTML"), booleanText(content.richBodyHTML.has_value())}});
    // The plain flavour is the plain form of the rich form the other flavours come from, also
    // for a template whose stored body predates it.
    const QString body = TemplateStore::plainBody(content);
    const QString text = body.isEmpty() ? fallbackText : body;
    if (text.isEmpty()) {
        Log::warning(helperWick, QStringLiteral("Attempted to copy empty template to clipboard"));
        throw PasteError(PasteError::emptyContent);
    }
    PasteboardItem item;
    item.setString(text);

    std::optional<AttributedText> converted;
    if (content.richBodyHTML && !content.richBodyHTML->isEmpty() && m_c.html.read) {
        converted = m_c.html.read(*content.richBodyHTML);
        if (converted && converted->length() < 1)
            converted.reset();
    }

    if (converted) {
        // The editor's HTML is the richest form: every other flavour is made from it.
        const AttributedText& rich = *converted;
        bool wroteRtfd = false;
        if (m_c.codec && rich.length() >= 1 && hasAttachment(rich)) {
            if (const auto package = m_c.codec->writeRtfd(rich)) {
                item.set(PasteboardType::RtfPackage, *package);
                wroteRtfd = true;
            }
        }
        if (m_c.codec) {
            if (const auto rtf = m_c.codec->writeRtf(rich))
                item.set(PasteboardType::Rtf, *rtf);
        }
        item.set(PasteboardType::Html, content.richBodyHTML->toUtf8());
        addFirstImage(item, rich);
        if (content.annotationsData)
            item.set(PasteboardType::Own, *content.annotationsData);
        Log::debug(helperWick, QStringLiteral("Template paste — html-first branch"),
                   {{QStringLiteral("wroteRTFD"), booleanText(wroteRtfd)},
                    {QStringLiteral("htmlBytes"), count(characterCount(*content.richBodyHTML))}});
    } else {
        const std::optional<QByteArray>& source =
            content.richBodyOriginal ? content.richBodyOriginal : content.richBody;
        std::optional<AttributedText> decoded;
        if (source && m_c.codec) {
            if ((decoded = m_c.codec->readRtfd(*source))) {
                item.set(PasteboardType::RtfPackage, *source);
                if (const auto rtf = m_c.codec->writeRtf(*decoded))
                    item.set(PasteboardType::Rtf, *rtf);
            } else {
                decoded = m_c.codec->readRtf(*source);
                item.set(PasteboardType::Rtf, *source);
            }
        } else if (source) {
            item.set(PasteboardType::Rtf, *source);
        }
        if (content.annotationsData)
            item.set(PasteboardType::Own, *content.annotationsData);
        if (decoded) {
            const DocumentAnnotations annotations =
                DocumentAnnotations::decode(content.annotationsData);
            if (m_c.html.write)
                item.set(PasteboardType::Html, m_c.html.write(*decoded, annotations).toUtf8());
            addFirstImage(item, *decoded);
        }
        Log::debug(helperWick, QStringLiteral("Template paste — legacy rtf branch"),
                   {{QStringLiteral("hasRTF"), booleanText(content.richBody.has_value())}});
    }
    writeItem(item);
}

void PasteService::copyRichText(const AttributedText& text) {
    if (text.length() < 1) {
        Log::warning(helperWick,
                     QStringLiteral("Attempted to copy empty rich content to clipboard"));
        throw PasteError(PasteError::emptyContent);
    }
    PasteboardItem item;
    item.setString(PlainText::of(text));
    if (m_c.codec && hasAttachment(text)) {
        if (const auto package = m_c.codec->writeRtfd(text))
            item.set(PasteboardType::RtfPackage, *package);
    }
    if (m_c.codec) {
        if (const auto rtf = m_c.codec->writeRtf(text))
            item.set(PasteboardType::Rtf, *rtf);
    }
    addFirstImage(item, text);
    const DocumentAnnotations annotations = DocumentAnnotations::extract(text);
    if (const auto json = annotations.encoded())
        item.set(PasteboardType::Own, *json);
    if (m_c.html.write)
        item.set(PasteboardType::Html, m_c.html.write(text, annotations).toUtf8());
    writeItem(item);
    Log::debug(helperWick, QStringLiteral("Copied rich content to clipboard"),
               {{QStringLiteral("storageLength"), count(text.length())},
                {QStringLiteral("hasAnnotations"), booleanText(!annotations.isEmpty())}});
}

void PasteService::copyPlainText(const QString& text) {
    if (text.isEmpty()) {
        Log::warning(helperWick, QStringLiteral("Attempted to copy empty content to clipboard"));
        throw PasteError(PasteError::emptyContent);
    }
    PasteboardItem item;
    item.setString(text);
    writeItem(item);
    Log::debug(helperWick, QStringLiteral("Template content placed on clipboard"),
               {{QStringLiteral("length"), count(characterCount(text))}});
}

void PasteService::writeEditorCopy(const QString& html, const QString& plainText) {
    if (html.isEmpty() && plainText.isEmpty())
        return;
    PasteboardItem item;
    if (!plainText.isEmpty())
        item.setString(plainText);
    if (!html.isEmpty()) {
        item.set(PasteboardType::Html, html.toUtf8());
        const auto converted = m_c.html.read ? m_c.html.read(html) : std::nullopt;
        if (converted && converted->length() >= 1 && m_c.codec) {
            if (const auto rtf = m_c.codec->writeRtf(*converted))
                item.set(PasteboardType::Rtf, *rtf);
            if (hasAttachment(*converted)) {
                if (const auto package = m_c.codec->writeRtfd(*converted))
                    item.set(PasteboardType::RtfPackage, *package);
            }
        }
    }
    writeItem(item);
    Log::debug(Log::Category::editor, QStringLiteral("Editor copy: clean clipboard written"),
               {{QStringLiteral("html_bytes"), count(characterCount(html))},
                {QStringLiteral("text_chars"), count(characterCount(plainText))}});
}

bool PasteService::canPasteIntoOtherApplications() const {
    return m_c.crossApplicationInput && m_c.injector && m_c.injector->isAvailable();
}

void PasteService::simulatePaste(std::optional<SoundFeedbackKind> feedback) {
    if (!m_c.crossApplicationInput) {
        Log::error(helperWick,
                   QStringLiteral("Paste simulation blocked — no Accessibility permission"));
        throw PasteError(PasteError::accessibilityDenied);
    }
    if (!m_c.injector || !m_c.injector->isAvailable()) {
        Log::error(helperWick, QStringLiteral("Failed to create CGEventSource"));
        throw PasteError(PasteError::eventSourceCreationFailed);
    }
    KeyChord paste{VirtualKey::V, InputModifier::Command};
    if (m_c.frontmost) {
        if (const auto front = m_c.frontmost->frontmost();
            front && KnownApplications::isTerminal(*front)) {
            // Terminals take Ctrl+V as a key for the program they run.
            paste.modifiers |= InputModifier::Shift;
        }
    }
    try {
        m_c.injector->tap(paste);
    } catch (const InputError& error) {
        Log::error(helperWick, QStringLiteral("Failed to create CGEvent for Cmd+V"), error);
        throw PasteError(PasteError::eventCreationFailed);
    }
    if (feedback && m_c.scheduler) {
        m_c.scheduler->post([self = QPointer<PasteService>(this), kind = *feedback] {
            if (self)
                self->playFeedback(kind);
        });
    }
    Log::info(helperWick, QStringLiteral("Cmd+V paste simulated successfully"));
}

void PasteService::playFeedback(SoundFeedbackKind kind) {
    if (!m_c.sound || !m_c.defaults)
        return;
    if (Preferences::soundFeedbackEnabledFor(kind, *m_c.defaults) && m_c.sound->isReady())
        m_c.sound->playFromStart();
}

qint64 PasteService::deliveryCount() const {
    return m_c.pasteboard ? m_c.pasteboard->deliveryCount() : 0;
}

Task<bool> PasteService::waitUntilFetched(qint64 sinceDeliveries, Duration maxWait) {
    if (!m_c.pasteboard || !m_c.scheduler)
        co_return false;
    co_return co_await m_c.pasteboard->waitForDelivery(*m_c.scheduler, sinceDeliveries, maxWait);
}

} // namespace penwick
