#include "crossapp/PasteService.h"

#include "crossapp/TemplateFormatting.h"
#include "editor/interchange/ParsedHtml.h"
#include "foundation/UserDefaults.h"
#include "foundation/WithTimeout.h"
#include "logging/Log.h"
#include "platform/input/InputError.h"
#include "platform/input/KeyInjector.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/text/ImageLimits.h"
#include "platform/text/PlainText.h"
#include "platform/windows/DesktopEntry.h"
#include "platform/windows/FrontmostApplicationSource.h"
#include "settings/Preferences.h"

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
        return QStringLiteral("Pasting into other programs needs an X11 session (or XWayland) "
                              "whose X server offers XTEST.");
    case eventSourceCreationFailed:
        return QStringLiteral("Penwick cannot send keys here: the X server offers no XTEST.");
    case eventCreationFailed:
        break;
    }
    return QStringLiteral("Penwick could not send the paste key.");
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

// Where `piece` lies in `source`, when it lies there at all.
std::optional<std::pair<qsizetype, qsizetype>> pieceIn(const QByteArray& source,
                                                       const GumboStringPiece& piece) {
    const char* begin = source.constData();
    if (!piece.data || piece.length == 0 || piece.data < begin ||
        piece.data + piece.length > begin + source.size())
        return std::nullopt;
    return std::pair<qsizetype, qsizetype>(piece.data - begin, qsizetype(piece.length));
}

// The HTML flavour with its first paragraph's tags taken away, so that a rich target pastes
// that paragraph into the line the caret is on, as it does with the plain text and as a
// browser's own copy of part of a page serves it; a browser would start a new paragraph for a
// wrapping <p>. A text that opens with anything else (a list, a heading) keeps its blocks.
QByteArray continuingTheLine(const QByteArray& html) {
    auto parsed = ParsedHtml::parse(html);
    const auto* document = std::get_if<std::unique_ptr<ParsedHtml>>(&parsed);
    if (!document || !(*document)->body())
        return html;
    const GumboVector& children = (*document)->body()->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        const auto* child = static_cast<const GumboNode*>(children.data[i]);
        if (child->type == GUMBO_NODE_WHITESPACE || child->type == GUMBO_NODE_COMMENT)
            continue;
        if (child->type != GUMBO_NODE_ELEMENT ||
            (child->v.element.tag != GUMBO_TAG_P && child->v.element.tag != GUMBO_TAG_DIV))
            return html;
        const auto start = pieceIn(html, child->v.element.original_tag);
        if (!start)
            return html;
        QByteArray out = html;
        // The end tag first: it lies after the start tag, so the start's offset still holds.
        if (const auto end = pieceIn(html, child->v.element.original_end_tag))
            out.remove(end->first, end->second);
        out.remove(start->first, start->second);
        return out;
    }
    return html;
}

} // namespace

struct PasteService::PasteInFlight {
    quint64 ticket = 0;
    std::optional<ApplicationIdentity> target;
    PasteboardItem savedClipboard;
    // PRIMARY is written, and put back, only for targets that paste from it.
    bool usesPrimary = false;
    PasteboardItem savedPrimary;
    qint64 targetFetchesBefore = 0;
    // What is pasted holds more than one line: a terminal may ask first.
    bool severalLines = false;
    // The target took the clipboard itself to paste what its question showed.
    bool targetTookClipboard = false;
};

PasteService::PasteService(Collaborators collaborators, QObject* parent)
    : QObject(parent), m_c(std::move(collaborators)) {}

void PasteService::writeItem(const PasteboardItem& item) {
    if (!m_c.pasteboard)
        return;
    m_c.pasteboard->write(item);
    if (m_paste) {
        if (m_paste->usesPrimary)
            m_c.pasteboard->writePrimary(item);
        // Fetches of what was there before are not this paste landing.
        m_paste->targetFetchesBefore = m_c.pasteboard->targetDeliveryCount();
        m_paste->severalLines = item.string().value_or(QString()).trimmed().contains(u'\n');
    }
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
    const QString body =
        m_c.converters.plainBody ? m_c.converters.plainBody(content) : content.body;
    const QString text = body.isEmpty() ? fallbackText : body;
    if (text.isEmpty()) {
        Log::warning(helperWick, QStringLiteral("Attempted to copy empty template to clipboard"));
        throw PasteError(PasteError::emptyContent);
    }
    PasteboardItem item;
    item.setString(text);

    std::optional<AttributedText> converted;
    if (content.richBodyHTML && !content.richBodyHTML->isEmpty() && m_c.converters.read) {
        converted = m_c.converters.read(*content.richBodyHTML);
        if (converted && converted->length() < 1)
            converted.reset();
    }

    if (converted) {
        // The editor's HTML is the richest form: every other flavour is made from it.
        const AttributedText& rich = *converted;
        bool wroteRtfd = false;
        if (m_c.converters.hasRtf() && rich.length() >= 1 && hasAttachment(rich)) {
            if (const auto package = m_c.converters.writeRtfd(rich)) {
                item.set(PasteboardType::RtfPackage, *package);
                wroteRtfd = true;
            }
        }
        if (m_c.converters.hasRtf()) {
            if (const auto rtf = m_c.converters.writeRtfForPaste(withoutEditorDefaults(rich)))
                item.set(PasteboardType::Rtf, *rtf);
        }
        item.set(PasteboardType::Html, continuingTheLine(content.richBodyHTML->toUtf8()));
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
        if (source && m_c.converters.hasRtf()) {
            if ((decoded = m_c.converters.readRtfd(*source))) {
                item.set(PasteboardType::RtfPackage, *source);
                if (const auto rtf =
                        m_c.converters.writeRtfForPaste(withoutEditorDefaults(*decoded)))
                    item.set(PasteboardType::Rtf, *rtf);
            } else if ((decoded = m_c.converters.readRtf(*source))) {
                // Written afresh: the stored RTF names the editor's font and colour throughout.
                const auto rtf = m_c.converters.writeRtfForPaste(withoutEditorDefaults(*decoded));
                item.set(PasteboardType::Rtf, rtf.value_or(*source));
            } else {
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
            if (m_c.converters.write)
                item.set(PasteboardType::Html,
                         continuingTheLine(
                             m_c.converters.write(withoutEditorDefaults(*decoded), annotations)
                                 .toUtf8()));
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
    if (m_c.converters.hasRtf() && hasAttachment(text)) {
        if (const auto package = m_c.converters.writeRtfd(text))
            item.set(PasteboardType::RtfPackage, *package);
    }
    const AttributedText pasted = withoutEditorDefaults(text);
    if (m_c.converters.hasRtf()) {
        if (const auto rtf = m_c.converters.writeRtfForPaste(pasted))
            item.set(PasteboardType::Rtf, *rtf);
    }
    addFirstImage(item, text);
    const DocumentAnnotations annotations = DocumentAnnotations::extract(text);
    if (const auto json = annotations.encoded())
        item.set(PasteboardType::Own, *json);
    if (m_c.converters.write)
        item.set(PasteboardType::Html,
                 continuingTheLine(m_c.converters.write(pasted, annotations).toUtf8()));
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
        const auto converted = m_c.converters.read ? m_c.converters.read(html) : std::nullopt;
        if (converted && converted->length() >= 1 && m_c.converters.hasRtf()) {
            if (const auto rtf = m_c.converters.writeRtfForPaste(withoutEditorDefaults(*converted)))
                item.set(PasteboardType::Rtf, *rtf);
            if (hasAttachment(*converted)) {
                if (const auto package = m_c.converters.writeRtfd(*converted))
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

std::optional<ApplicationIdentity> PasteService::keyTarget() const {
    if (m_paste && m_paste->target)
        return m_paste->target;
    return m_c.frontmost ? m_c.frontmost->frontmost() : std::nullopt;
}

void PasteService::postKeys(const QList<std::pair<KeyChord, int>>& chords, const QString& what) {
    if (!m_c.crossApplicationInput) {
        Log::error(
            helperWick,
            QStringLiteral("Paste blocked — this session lets no program send keys to another"));
        throw PasteError(PasteError::accessibilityDenied);
    }
    if (!m_c.injector || !m_c.injector->isAvailable()) {
        Log::error(helperWick, QStringLiteral("Cannot send keys: the X server offers no XTEST"));
        throw PasteError(PasteError::eventSourceCreationFailed);
    }
    try {
        m_c.injector->tapInTurn(chords);
    } catch (const InputError& error) {
        Log::error(helperWick, QStringLiteral("Failed to send ") + what, error);
        throw PasteError(PasteError::eventCreationFailed);
    }
}

void PasteService::simulatePaste(std::optional<SoundFeedbackKind> feedback, PasteErasing erasing) {
    const auto target = keyTarget();
    const PasteKey key = target ? KnownApplications::pasteKeyFor(*target) : PasteKey::controlV;
    KeyChord paste{VirtualKey::V, InputModifier::Command};
    if (key == PasteKey::controlShiftV)
        paste.modifiers |= InputModifier::Shift;
    else if (key == PasteKey::shiftInsert)
        paste = {VirtualKey::Help, InputModifier::Shift}; // Insert
    offerOnPrimary(key);
    QList<std::pair<KeyChord, int>> keys;
    if (erasing.characters > 0) {
        const bool selecting =
            erasing.withinLine && target && KnownApplications::erasesBySelecting(*target);
        keys.append({selecting ? KeyChord{VirtualKey::LeftArrow, InputModifier::Shift}
                               : KeyChord{VirtualKey::Delete, {}},
                     erasing.characters});
    }
    keys.append({paste, 1});
    postKeys(keys, QStringLiteral("the paste key"));
    if (feedback && m_c.scheduler) {
        m_c.scheduler->post([self = QPointer<PasteService>(this), kind = *feedback] {
            if (self)
                self->playFeedback(kind);
        });
    }
    Log::info(helperWick, QStringLiteral("Paste key simulated successfully"),
              {{QStringLiteral("key"), KnownApplications::pasteKeyName(key)}});
}

void PasteService::offerOnPrimary(PasteKey key) {
    // Shift+Insert pastes PRIMARY: a caller that copied without beginPaste() (dictation) has
    // its content there too, not whatever the user last selected. Written once for each
    // content: a write a moment before the key would have the bridge to X11 take it again.
    Pasteboard* board = m_c.pasteboard;
    if (key != PasteKey::shiftInsert || (m_paste && m_paste->usesPrimary) || !board ||
        !board->ownsContents())
        return;
    if (board->ownsPrimary() && m_primaryOffered == board->changeCount())
        return;
    board->writePrimary(board->contents());
    m_primaryOffered = board->changeCount();
}

Task<void> PasteService::waitForPasteSelection() {
    if (!m_c.pasteboard || !m_c.scheduler)
        co_return;
    const QPointer<PasteService> self(this);
    // A Wayland compositor tells the focused program of the new selection once it took the
    // write: the paste key waits for that, as it comes through the input method, which is not
    // ordered with the compositor's events.
    Pasteboard* board = m_c.pasteboard;
    auto taking = pollUntil(
        *m_c.scheduler, [board] { return board->writesTaken(); }, WaylandWriteWait,
        [self] { return !self.isNull(); });
    const bool written = co_await taking;
    if (!self)
        co_return;
    // What was read of it before the paste key is not the paste: a clipboard manager's copy
    // (GNOME's own compositor keeps one).
    if (m_paste && written)
        m_paste->targetFetchesBefore = m_c.pasteboard->targetDeliveryCount();
    const auto target = keyTarget();
    // Programs with no X11 window take the keys and the clipboard from the Wayland side.
    if (!target || target->windowId == 0)
        co_return;
    const PasteKey key = KnownApplications::pasteKeyFor(*target);
    // What the key pastes is there before the wait for the bridge to take it; X11's own
    // clipboard has nothing between the write and the paste.
    offerOnPrimary(key);
    if (!m_c.pasteboard->bridgedToX11())
        co_return;
    const X11Selection selection =
        key == PasteKey::shiftInsert ? X11Selection::primary : X11Selection::clipboard;
    const MonoTime began = m_c.scheduler->now();
    // Named: g++ 12 destroys a temporary in a co_await expression twice.
    auto waiting = m_c.pasteboard->waitForX11Owner(*m_c.scheduler, selection, X11SelectionWait);
    const bool taken = co_await waiting;
    if (!self)
        co_return;
    const Log::Metadata about{
        {QStringLiteral("target"), displayNameFor(*target)},
        {QStringLiteral("waitedMs"),
         QString::number(
             std::chrono::duration_cast<std::chrono::milliseconds>(m_c.scheduler->now() - began)
                 .count())}};
    if (taken)
        Log::debug(helperWick, QStringLiteral("XWayland took the clipboard"), about);
    else
        Log::info(helperWick,
                  QStringLiteral("XWayland did not take the clipboard in time — pasting anyway"),
                  about);
}

bool PasteService::carriesFormatting(const TemplateContent& content) const {
    return penwick::carriesFormatting(content, m_c.converters);
}

bool PasteService::canCommitText() const {
    return m_c.injector && m_c.injector->canCommitText();
}

bool PasteService::pastesByKey() const {
    return !m_c.injector || m_c.injector->pastesByKey();
}

Task<bool> PasteService::commitText(QString text, std::optional<SoundFeedbackKind> feedback) {
    const QPointer<PasteService> self(this);
    if (!canCommitText())
        co_return false;
    // Named: g++ 12 destroys a temporary in a co_await expression twice.
    auto committing = m_c.injector->commitText(std::move(text));
    const bool took = co_await committing;
    if (!self)
        co_return false;
    if (took && feedback)
        playFeedback(*feedback);
    co_return took;
}

QString PasteService::offerForPasteByHand(const std::optional<ApplicationIdentity>& app) {
    const PasteKey key = app ? KnownApplications::pasteKeyFor(*app) : PasteKey::controlV;
    // Shift+Insert there pastes PRIMARY: whatever the user last selected, unless it is this.
    if (key == PasteKey::shiftInsert && m_c.pasteboard && m_c.pasteboard->hasPrimary() &&
        m_c.pasteboard->ownsContents())
        m_c.pasteboard->writePrimary(m_c.pasteboard->contents());
    return KnownApplications::pasteKeyName(key);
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

quint64 PasteService::beginPaste(std::optional<ApplicationIdentity> target) {
    if (!target && m_c.frontmost)
        target = m_c.frontmost->frontmost();
    auto paste = std::make_shared<PasteInFlight>();
    paste->ticket = ++m_lastTicket;
    paste->target = target;
    Pasteboard* board = m_c.pasteboard;
    paste->usesPrimary = target && board && board->hasPrimary() &&
                         KnownApplications::pasteKeyFor(*target) == PasteKey::shiftInsert;
    if (board) {
        // A paste that still runs has its content on the clipboard: what it saved is the user's.
        paste->savedClipboard = m_paste ? m_paste->savedClipboard : board->contents();
        if (m_paste && m_paste->usesPrimary) {
            paste->usesPrimary = true;
            paste->savedPrimary = m_paste->savedPrimary;
        } else if (paste->usesPrimary) {
            paste->savedPrimary = board->primaryContents();
        }
        board->setPasteTarget(
            target ? std::optional<PasteTarget>(PasteTarget{target->windowId, target->processId})
                   : std::nullopt);
        paste->targetFetchesBefore = board->targetDeliveryCount();
    }
    m_paste = std::move(paste);
    return m_lastTicket;
}

std::optional<ApplicationIdentity> PasteService::pasteTarget() const {
    return m_paste ? m_paste->target : std::nullopt;
}

Task<bool> PasteService::waitForLanding(qint64 since, Duration maxWait) {
    const QPointer<PasteService> self(this);
    Pasteboard* board = m_c.pasteboard;
    Scheduler& scheduler = *m_c.scheduler;
    if (!co_await board->waitForTargetDelivery(scheduler, since, maxWait))
        co_return false;
    // Rich targets fetch several flavours one after another: the paste is over once they stop.
    const MonoTime end = deadlineAfter(scheduler.now(), MaxPasteSettle);
    while (self && scheduler.now() < end) {
        const qint64 seen = board->targetDeliveryCount();
        const Duration left = std::chrono::duration_cast<Duration>(end - scheduler.now());
        if (!co_await board->waitForTargetDelivery(scheduler, seen,
                                                   std::min<Duration>(PasteSettleWait, left)))
            break;
    }
    co_return true;
}

Task<bool> PasteService::finishPaste(quint64 ticket, AfterPaste after, Duration maxWait) {
    const std::shared_ptr<PasteInFlight> paste = m_paste;
    if (!paste || paste->ticket != ticket || !m_c.pasteboard || !m_c.scheduler)
        co_return false;
    const QPointer<PasteService> self(this);
    Task<bool> waiting = waitForLanding(paste->targetFetchesBefore, maxWait);
    bool landed = co_await waiting;
    if (!self)
        co_return landed;
    Confirmation confirmation = Confirmation::none;
    if (landed) {
        Task<Confirmation> asking = awaitConfirmation(paste);
        confirmation = co_await asking;
        if (!self)
            co_return confirmation != Confirmation::refused;
        landed = confirmation != Confirmation::refused;
    }
    if (!landed && confirmation != Confirmation::refused)
        reportNotLanded(*paste);
    if (m_paste != paste)
        co_return landed; // a newer paste took over and puts the clipboard back itself
    if (landed && after == AfterPaste::restoreClipboard)
        restoreSaved(*paste);
    endPaste();
    co_return landed;
}

bool PasteService::confirmationInFront(const PasteInFlight& paste) const {
    // A window of the terminal's own that took the focus from it: its question.
    const auto front = m_c.frontmost ? m_c.frontmost->frontmost() : std::nullopt;
    return front && paste.target && paste.target->processId > 0 &&
           front->processId == paste.target->processId && front->windowId != paste.target->windowId;
}

bool PasteService::targetHoldsClipboard(const PasteInFlight& paste) const {
    return paste.target && m_c.pasteboard && !m_c.pasteboard->ownsContents() &&
           m_c.pasteboard->clipboardIsHeldBy({paste.target->windowId, paste.target->processId});
}

Task<PasteService::Confirmation>
PasteService::awaitConfirmation(std::shared_ptr<PasteInFlight> paste) {
    // Terminals ask before text of several lines; everything else takes it as it comes. The wait
    // for a question holds the user's keys back, so it is made only where one can come.
    if (!paste->target || !paste->severalLines ||
        !KnownApplications::mayAskBeforePaste(*paste->target) || !m_c.frontmost)
        co_return Confirmation::none;
    const QPointer<PasteService> self(this);
    Scheduler& scheduler = *m_c.scheduler;
    const MonoTime showBy = deadlineAfter(scheduler.now(), ConfirmationShowWait);
    while (!confirmationInFront(*paste)) {
        if (scheduler.now() >= showBy)
            co_return Confirmation::none;
        auto pause = scheduler.sleep(ConfirmationPoll);
        co_await pause;
        if (!self)
            co_return Confirmation::none;
    }
    const QString name = displayNameFor(*paste->target);
    Log::info(helperWick,
              QStringLiteral("Paste target asks to confirm the paste — the text stays on offer"),
              {{QStringLiteral("target"), name}});
    emit confirmationShown(paste->ticket);
    Pasteboard& board = *m_c.pasteboard;
    const qint64 fetchesAtQuestion = board.targetDeliveryCount();
    const MonoTime answerBy = deadlineAfter(scheduler.now(), ConfirmationAnswerWait);
    while (confirmationInFront(*paste) && scheduler.now() < answerBy) {
        auto pause = scheduler.sleep(ConfirmationPoll);
        co_await pause;
        if (!self)
            co_return Confirmation::none;
    }
    // Agreed: the terminal fetches the text again, or pastes what it showed from a clipboard of
    // its own making.
    bool took = board.targetDeliveryCount() > fetchesAtQuestion || targetHoldsClipboard(*paste);
    if (!took) {
        Task<bool> fetching =
            board.waitForTargetDelivery(scheduler, fetchesAtQuestion, ConfirmationTakeWait);
        took = co_await fetching;
        if (!self)
            co_return Confirmation::none;
        took = took || targetHoldsClipboard(*paste);
    }
    if (took) {
        paste->targetTookClipboard = targetHoldsClipboard(*paste);
        // What it fetches goes on until it has the whole text; one that pastes from a clipboard
        // of its own has its paste read before the user's clipboard goes back over it.
        Task<bool> settling = waitForLanding(fetchesAtQuestion, Duration::zero());
        co_await settling;
        if (self && paste->targetTookClipboard) {
            auto pause = scheduler.sleep(ConfirmationTakeWait);
            co_await pause;
        }
        if (!self)
            co_return Confirmation::agreed;
        Log::info(helperWick, QStringLiteral("Paste confirmed in the target and taken"),
                  {{QStringLiteral("target"), name}});
        co_return Confirmation::agreed;
    }
    Log::warning(helperWick,
                 QStringLiteral("Paste refused in the target's confirmation — nothing was "
                                "pasted, the text stays on the clipboard"),
                 {{QStringLiteral("target"), name}});
    if (tellUser)
        tellUser(QStringLiteral("The paste into %1 was cancelled: the text is on the clipboard")
                     .arg(name));
    co_return Confirmation::refused;
}

void PasteService::abandonPaste(quint64 ticket, AfterPaste after) {
    if (!m_paste || m_paste->ticket != ticket)
        return;
    if (after == AfterPaste::restoreClipboard)
        restoreSaved(*m_paste);
    endPaste();
}

void PasteService::endPaste() {
    m_paste.reset();
    if (m_c.pasteboard)
        m_c.pasteboard->setPasteTarget(std::nullopt);
}

void PasteService::restoreSaved(const PasteInFlight& paste) {
    Pasteboard& board = *m_c.pasteboard;
    // Unless another program has put something new on it since (the terminal that took it to
    // paste what its question showed is not one). Nothing saved: the pasted content stays,
    // which is better than an empty clipboard.
    const bool ours =
        board.ownsContents() || (paste.targetTookClipboard && targetHoldsClipboard(paste));
    if (ours && !paste.savedClipboard.isEmpty())
        board.write(paste.savedClipboard);
    if (paste.usesPrimary && board.ownsPrimary()) {
        if (paste.savedPrimary.isEmpty())
            board.releasePrimary();
        else
            board.writePrimary(paste.savedPrimary);
    }
}

void PasteService::reportNotLanded(const PasteInFlight& paste) {
    const QString name =
        paste.target ? displayNameFor(*paste.target) : QStringLiteral("the application");
    Log::Metadata identity{{QStringLiteral("target"), name}};
    if (paste.target) {
        identity.insert(QStringLiteral("wmClass"), paste.target->wmClass);
        identity.insert(QStringLiteral("pid"), QString::number(paste.target->processId));
        identity.insert(QStringLiteral("window"),
                        QStringLiteral("0x") + QString::number(paste.target->windowId, 16));
    }
    Log::warning(helperWick,
                 QStringLiteral("Paste target did not fetch the content in time — it stays on "
                                "the clipboard"),
                 identity);
    const QString key = paste.target ? paste.target->applicationId() : QString();
    if (!tellUser || m_toldAbout.contains(key))
        return;
    m_toldAbout.insert(key);
    tellUser(QStringLiteral("Couldn't paste into %1: the text is on the clipboard").arg(name));
}

bool PasteService::deleteSelectionBeforePaste(const QString& selectedText) {
    const auto target = pasteTarget();
    Pasteboard* board = m_c.pasteboard;
    if (!target || !board || selectedText.isEmpty() ||
        !KnownApplications::keepsSelectionOnPaste(*target))
        return false;
    // Only a selection still in place is deleted: the target holds PRIMARY with that text.
    if (!board->primaryIsHeldBy({target->windowId, target->processId}) ||
        board->primaryContents().string() != selectedText)
        return false;
    postKeys({{{VirtualKey::Delete, {}}, 1}}, QStringLiteral("selection delete"));
    Log::info(helperWick, QStringLiteral("Target keeps its selection on paste — deleted it first"),
              {{QStringLiteral("target"), displayNameFor(*target)}});
    return true;
}

} // namespace penwick
