#include "crossapp/TextCaptureService.h"

#include "foundation/SerialWorker.h"

#include "editor/core/RichTextCodec.h"
#include "editor/features/PasteboardReader.h"
#include "editor/interchange/HtmlImageSources.h"
#include "logging/Log.h"
#include "platform/accessibility/AccessibilityReader.h"
#include "platform/input/InputError.h"
#include "platform/input/KeyGrabber.h"
#include "platform/input/KeyInjector.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/text/PlainText.h"
#include "platform/windows/FrontmostApplicationSource.h"

#include <QHash>
#include <QMimeData>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringDecoder>

#include <vector>

namespace penwick {

CaptureError::CaptureError(Code code)
    : Error(QStringLiteral("com.vantu.penwick.textCapture"), code, describe(code)) {}

QString CaptureError::describe(Code code) {
    switch (code) {
    case accessibilityDenied:
        return QStringLiteral("Reading the text selected in other programs needs an X11 "
                              "session (or XWayland) whose X server offers XTEST.");
    case noFocusedElement:
        return QStringLiteral(
            "Could not detect a focused text element in the current application.");
    case eventCreationFailed:
        return QStringLiteral("Failed to create keyboard event for copy simulation.");
    case clipboardTimeout:
        return QStringLiteral("Timed out waiting for clipboard after copy simulation.");
    case noSelection:
        break;
    }
    return QStringLiteral("No text is currently selected.");
}

QString CapturedText::sourceName(CaptureSource source) {
    switch (source) {
    case CaptureSource::accessibilityPlainText:
        return QStringLiteral("accessibilityPlainText");
    case CaptureSource::accessibilityRTF:
        return QStringLiteral("accessibilityRTF");
    case CaptureSource::accessibilityAttributed:
        return QStringLiteral("accessibilityAttributed");
    case CaptureSource::clipboardFallback:
        break;
    }
    return QStringLiteral("clipboardFallback");
}

namespace {

constexpr auto textCapture = Log::Category::textCapture;

// The page a copy came from, as browsers name it next to the copied HTML.
const QStringList& sourceAddressTypes() {
    static const QStringList types = {
        QStringLiteral("org.chromium.source-url"), QStringLiteral("chromium/x-source-url"),
        QStringLiteral("text/x-moz-url-priv"), QStringLiteral("public.url")};
    return types;
}

qsizetype characterCount(const QString& text) {
    return text.toUcs4().size();
}

bool isWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

bool hasAttachment(const AttributedText& text) {
    bool found = false;
    text.enumerateAttribute(TextKey::Attachment, text.fullRange(),
                            [&](const QVariant& value, TextRange) {
                                found = value.isValid();
                                return !found;
                            });
    return found;
}

std::optional<QUrl> sourceAddressOf(const PasteboardItem& copy) {
    for (const QString& type : sourceAddressTypes()) {
        const auto bytes = copy.data(type);
        if (!bytes || bytes->isEmpty())
            continue;
        QString text;
        if (bytes->contains('\0')) {
            // Firefox names the page in UTF-16.
            QStringDecoder decoder(QStringDecoder::Utf16LE);
            text = decoder.decode(*bytes);
            if (decoder.hasError())
                continue;
        } else {
            QStringDecoder decoder(QStringDecoder::Utf8);
            text = decoder.decode(*bytes);
            if (decoder.hasError())
                continue;
        }
        text.remove(QChar::ByteOrderMark);
        text.remove(QChar::Null);
        // Some formats follow the address with the page's title on the next line.
        text = text.trimmed().section(QLatin1Char('\n'), 0, 0).trimmed();
        const QUrl url(text, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty())
            return url;
    }
    return std::nullopt;
}

QString trimmedSpaces(const QString& value) {
    qsizetype start = 0;
    qsizetype end = value.size();
    auto isSpace = [](QChar c) { return c.isSpace() && c != QLatin1Char('\n') && c != '\r'; };
    while (start < end && isSpace(value.at(start)))
        ++start;
    while (end > start && isSpace(value.at(end - 1)))
        --end;
    return value.mid(start, end - start);
}

// Calls `change` with every image source of `html` (entities decoded), from the last to the
// first, and writes what it returns in the source's place; nothing keeps the source. The HTML
// parser finds the sources (HtmlImageSources), and every image tag comes back written afresh.
// A document the parser refuses comes back empty: none of it goes on unvetted.
QString transformImageSources(QString html,
                              const std::function<std::optional<QString>(const QString&)>& change) {
    auto images = HtmlImageSources::read(html);
    if (!images) {
        Log::warning(textCapture,
                     QStringLiteral("Captured HTML refused by the HTML parser — "
                                    "dropped"),
                     {{QStringLiteral("length"), QString::number(html.size())}});
        return QString();
    }
    for (qsizetype i = images->sources().size() - 1; i >= 0; --i) {
        if (const auto replacement = change(images->sources()[i]))
            images->replace(i, *replacement);
    }
    return images->html();
}

} // namespace

// ---- reading a copy

QString TextCaptureService::rewriteImageSources(const QString& html,
                                                const std::optional<QUrl>& page) {
    static const QRegularExpression scheme(QStringLiteral("^[a-z][a-z0-9+\\-.]*:"),
                                           QRegularExpression::CaseInsensitiveOption);
    const bool pageUsable = page && isWebAddress(*page);
    return transformImageSources(html, [&](const QString& raw) -> std::optional<QString> {
        const QString value = trimmedSpaces(raw);
        if (value.isEmpty() || value.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
            return std::nullopt;
        if (scheme.match(value).hasMatch()) {
            // Only web addresses stay: a file: or other source would let whoever shows the HTML
            // read local files or reach other handlers.
            if (isWebAddress(QUrl(value)))
                return std::nullopt;
            return QString();
        }
        if (!pageUsable)
            return QString();
        const QUrl resolved = page->resolved(QUrl(value));
        if (!isWebAddress(resolved))
            return QString();
        return resolved.toString(QUrl::FullyEncoded);
    });
}

std::optional<CapturedText> TextCaptureService::readCopy(const PasteboardItem& copy,
                                                         const RichTextCodec* codec) {
    QMimeData data;
    for (const auto& [type, bytes] : copy.flavours())
        data.setData(type, bytes);
    const PasteboardReader::Result read = PasteboardReader::read(data, {}, codec);
    const std::optional<AttributedText>& rich = read.text;
    const QString& tag = read.source;
    if (!rich || rich->length() < 1) {
        Log::debug(textCapture, QStringLiteral("The clipboard reader returned nothing"));
        return std::nullopt;
    }
    CapturedText captured;
    const auto plain = copy.string();
    captured.plainText = plain && !plain->isEmpty() ? *plain : PlainText::of(*rich);

    if (codec) {
        if (hasAttachment(*rich)) {
            const auto package = codec->writeRtfd(*rich);
            if (package && package->size() > RtfdCap) {
                Log::warning(textCapture,
                             QStringLiteral("Captured RTFD exceeds cap — falling back to RTF"),
                             {{QStringLiteral("bytes"), QString::number(package->size())},
                              {QStringLiteral("cap"), QString::number(RtfdCap)}});
                captured.rtfData = codec->writeRtf(*rich);
            } else {
                captured.rtfData = package;
            }
        } else {
            captured.rtfData = codec->writeRtf(*rich);
        }
    }

    if (const auto html = copy.data(PasteboardType::Html); html && !html->isEmpty()) {
        QStringDecoder decoder = QStringDecoder::decoderForHtml(*html);
        const QString decoded =
            decoder.isValid() ? decoder.decode(*html) : QString::fromUtf8(*html);
        if (!decoded.isEmpty())
            captured.htmlString = decoded;
    }
    const auto page = sourceAddressOf(copy);
    if (captured.htmlString)
        captured.htmlString = rewriteImageSources(*captured.htmlString, page);
    Log::debug(textCapture, QStringLiteral("readClipboard via the clipboard reader"),
               {{QStringLiteral("sourceTag"), tag},
                {QStringLiteral("length"), QString::number(rich->length())},
                {QStringLiteral("hasRTF"), booleanText(captured.rtfData.has_value())},
                {QStringLiteral("hasHTML"), booleanText(captured.htmlString.has_value())},
                {QStringLiteral("hasSourceURL"), booleanText(page.has_value())}});
    captured.attributedString = *rich;
    captured.source = CapturedText::CaptureSource::clipboardFallback;
    return captured;
}

Task<std::optional<CapturedText>> TextCaptureService::readCopyOffThread(PasteboardItem copy) {
    if (!m_c.reader)
        co_return readCopy(copy, m_c.codec);
    auto reading = m_c.reader->run(
        [copy = std::move(copy), codec = m_c.codec] { return readCopy(copy, codec); });
    co_return co_await reading;
}

// ---- the service

TextCaptureService::TextCaptureService(Collaborators collaborators, QObject* parent)
    : QObject(parent), m_c(std::move(collaborators)) {}

TextCaptureService::~TextCaptureService() = default;

void TextCaptureService::setStatus(const CaptureStatus& status) {
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged();
}

bool TextCaptureService::TurnAwaitable::await_ready() const noexcept {
    if (service->m_busy)
        return false;
    service->m_busy = true;
    return true;
}

void TextCaptureService::TurnAwaitable::await_suspend(std::coroutine_handle<> handle) {
    service->m_waiting.push_back(handle);
}

void TextCaptureService::releaseTurn() {
    if (m_waiting.empty()) {
        m_busy = false;
        return;
    }
    // The turn passes straight to the next capture, which resumes after the current one has
    // unwound.
    const auto next = m_waiting.front();
    m_waiting.pop_front();
    if (m_c.scheduler)
        m_c.scheduler->post([next] { next.resume(); });
    else
        next.resume();
}

Task<std::optional<CapturedText>> TextCaptureService::captureSelectedText() {
    std::optional<ApplicationIdentity> front;
    if (m_c.frontmost)
        front = m_c.frontmost->frontmost();
    return captureSelectedText(std::move(front));
}

Task<std::optional<CapturedText>>
TextCaptureService::captureSelectedText(std::optional<ApplicationIdentity> front, bool mayCopy) {
    if (!m_c.crossApplicationInput) {
        Log::error(textCapture, QStringLiteral("Accessibility permission denied"));
        setStatus(CaptureStatus::failedWith(CaptureError::accessibilityDenied));
        throw CaptureError(CaptureError::accessibilityDenied);
    }
    TurnAwaitable turn{this};
    co_await turn;
    const auto release = qScopeGuard([this] { releaseTurn(); });
    co_return co_await capture(std::move(front), mayCopy);
}

Task<std::optional<CapturedText>>
TextCaptureService::capture(std::optional<ApplicationIdentity> front, bool mayCopy) {
    setStatus({CaptureStatus::capturing});
    if (front && m_c.ownProcessId > 0 && front->processId == m_c.ownProcessId) {
        // A copy here would go to this program's own window.
        Log::info(textCapture, QStringLiteral("Penwick's own window is in front — nothing to "
                                              "capture"));
        setStatus({CaptureStatus::idle});
        co_return std::nullopt;
    }
    // A field the input method reaches tells its selection itself: no copy is posted there.
    if (const std::optional<InputMethodField> field =
            m_c.inputMethodField ? m_c.inputMethodField() : std::nullopt) {
        Task<QString> reading = inputMethodSelection(*field);
        const QString told = co_await reading;
        Log::info(
            textCapture, QStringLiteral("Selection read through the input method"),
            {{QStringLiteral("length"), QString::number(told.size())},
             {QStringLiteral("from"), field->selected ? QStringLiteral("surrounding text")
                                                      : QStringLiteral("primary selection")}});
        if (told.isEmpty()) {
            setStatus({CaptureStatus::idle});
            co_return std::nullopt;
        }
        CapturedText text;
        text.plainText = told;
        text.source = CapturedText::CaptureSource::accessibilityPlainText;
        co_return finishCapture(std::move(text));
    }
    // A terminal's selection is on PRIMARY whenever it has one: its accessibility answer cannot
    // change what is captured there, and nothing waits for one.
    if (front && KnownApplications::isTerminal(*front)) {
        Log::info(textCapture,
                  QStringLiteral("Active application is a terminal — no copy simulated"));
        m_lastPrimary.reset();
        Task<std::optional<PasteboardItem>> reading = readPrimary(front, true);
        std::optional<PasteboardItem> primary = co_await reading;
        std::optional<CapturedText> result = terminalSelection(std::move(primary));
        if (result)
            m_lastPrimary = m_readPrimary;
        co_return finishCapture(std::move(result));
    }
    std::optional<qint64> processHint;
    if (front && front->processId > 0)
        processHint = front->processId;

    // The accessibility answer and PRIMARY come from other threads, side by side; the clipboard
    // a copy would have to put back is read meanwhile, not after them.
    Task<SelectionCheck> checking = checkSelection(processHint);
    Task<std::optional<PasteboardItem>> reading = readPrimary(front, false);
    std::optional<SavedClipboard> saved = mayCopy ? saveClipboard() : std::nullopt;
    const SelectionCheck check = co_await checking;
    std::optional<PasteboardItem> primary = co_await reading;
    if (check.answer == SelectionAnswer::nothingSelected) {
        Log::info(
            textCapture,
            QStringLiteral("No text selected (AT-SPI confirmed) — skipping clipboard simulation"));
        setStatus({CaptureStatus::idle});
        co_return std::nullopt;
    }

    // Each awaited task is made before the co_await that takes it: g++ 12 frees a temporary
    // argument of an awaited call twice.
    m_lastPrimary.reset();
    std::optional<PasteboardItem> selected;
    std::optional<CapturedText> result;
    if (check.terminalRole) {
        // Ctrl+C in a terminal interrupts the program running there.
        Log::info(textCapture,
                  QStringLiteral("Active application is a terminal — no copy simulated"));
        result = terminalSelection(std::move(primary));
        if (result)
            m_lastPrimary = m_readPrimary;
    } else if (primary) {
        // Qt and Firefox keep PRIMARY after the selection went: the element's own selection
        // is the one, and a program whose focused element is gone (the panel took the focus) is
        // asked whether it still shows that text selected.
        const QString held = primary->string().value_or(QString()).simplified();
        std::optional<bool> current;
        if (check.answer == SelectionAnswer::selected && check.text)
            current = check.text->simplified() == held;
        else if (check.answer == SelectionAnswer::inconclusive && check.worthAskingAgain &&
                 processHint && m_c.accessibility && m_c.accessibility->isAvailable() &&
                 !held.isEmpty()) {
            Task<std::optional<bool>> asking = m_c.accessibility->showsSelected(*processHint, held);
            current = co_await asking;
        }
        if (current == false) {
            Log::info(textCapture, QStringLiteral("PRIMARY holds an earlier selection — it is "
                                                  "not captured"));
        } else {
            selected = std::move(primary);
            m_lastPrimary = m_readPrimary;
        }
    } else if (mayCopy) {
        Log::info(textCapture,
                  QStringLiteral("Capturing via clipboard simulation (forced Tier 3)"));
        Task<std::optional<PasteboardItem>> copying = copySelection(std::move(saved));
        selected = co_await copying;
    }
    if (selected) {
        Task<std::optional<CapturedText>> read = readSelection(std::move(*selected));
        result = co_await read;
    }
    if (!result && check.text) {
        Log::info(textCapture, QStringLiteral("Selection taken from the accessibility tree"));
        CapturedText fromTree;
        fromTree.plainText = *check.text;
        fromTree.source = CapturedText::CaptureSource::accessibilityPlainText;
        result = std::move(fromTree);
    }
    co_return finishCapture(std::move(result));
}

Task<QString> TextCaptureService::inputMethodSelection(InputMethodField field) {
    if (field.selected)
        co_return *field.selected;
    Pasteboard* board = m_c.pasteboard;
    // What this program put there (for a paste into the xterm family) is no field's selection.
    if (!board || !m_c.scheduler || !board->hasPrimary() || board->ownsPrimary())
        co_return QString();
    // Read off the main thread: the compositor's bridge asks the Wayland field for it.
    Task<PasteboardItem> reading =
        board->readPrimary(*m_c.scheduler, {PasteboardType::Plain}, PrimaryReadWait);
    const PasteboardItem primary = co_await reading;
    co_return primary.string().value_or(QString());
}

Task<std::optional<PasteboardItem>>
TextCaptureService::readPrimary(std::optional<ApplicationIdentity> front, bool plainOnly) {
    m_readPrimary.reset();
    Pasteboard* board = m_c.pasteboard;
    if (!front || !board || !m_c.scheduler || !board->hasPrimary())
        co_return std::nullopt;
    // What the pasteboard reader makes rich text of, and the page the text came from; the
    // owner's stamp tells one selection from another of the same text.
    QStringList types = {PasteboardType::Plain, QStringLiteral("TIMESTAMP")};
    if (!plainOnly) {
        types << PasteboardType::Html << PasteboardType::Rtf << QStringLiteral("application/rtf")
              << QStringLiteral("chromium/x-web-custom-data") << sourceAddressTypes();
    }
    // Only the front program's own selection: PRIMARY held by another is that one's.
    Task<PasteboardItem> reading = board->readPrimary(
        *m_c.scheduler, types, PrimaryReadWait, PasteTarget{front->windowId, front->processId});
    PasteboardItem item = co_await reading;
    if (item.isEmpty()) {
        Log::debug(textCapture, QStringLiteral("No selection of the front program on PRIMARY"));
        co_return std::nullopt;
    }
    const PrimarySelection held{front->processId,
                                item.data(QStringLiteral("TIMESTAMP")).value_or(""),
                                item.string().value_or(QString())};
    if (m_replacedPrimary && m_replacedPrimary->isSameAs(held)) {
        Log::info(textCapture, QStringLiteral("PRIMARY holds a selection replaced since — it is "
                                              "not captured"));
        co_return std::nullopt;
    }
    m_readPrimary = held;
    Log::debug(textCapture, QStringLiteral("Selection read from PRIMARY"),
               {{QStringLiteral("flavours"), QString::number(item.types().size())}});
    co_return item;
}

bool TextCaptureService::PrimarySelection::isSameAs(const PrimarySelection& other) const {
    if (processId != other.processId)
        return false;
    return stamp.isEmpty() || other.stamp.isEmpty() ? text == other.text : stamp == other.stamp;
}

void TextCaptureService::selectionReplaced() {
    if (m_lastPrimary)
        m_replacedPrimary = m_lastPrimary;
}

Task<std::optional<CapturedText>> TextCaptureService::readSelection(PasteboardItem copy) {
    // Named: g++ 12 destroys a temporary in a co_await expression twice.
    auto reading = readCopyOffThread(copy);
    std::optional<CapturedText> result = co_await reading;
    if (result && result->htmlString) {
        // With the page's images embedded the copy is read again, so the rich text and its
        // RTF carry them too.
        if (const auto embedded = co_await embedImages(*result->htmlString)) {
            copy.set(PasteboardType::Html, embedded->toUtf8());
            auto rereading = readCopyOffThread(copy);
            if (auto reread = co_await rereading)
                result = std::move(reread);
        }
    }
    co_return result;
}

std::optional<CapturedText> TextCaptureService::finishCapture(std::optional<CapturedText> result) {
    if (!result) {
        Log::info(textCapture, QStringLiteral("Clipboard capture returned nil — no selection"));
        setStatus({CaptureStatus::idle});
        return std::nullopt;
    }

    Log::info(textCapture, QStringLiteral("Clipboard capture succeeded"),
              {{QStringLiteral("length"), QString::number(characterCount(result->plainText))},
               {QStringLiteral("hasRTF"), booleanText(result->rtfData.has_value())},
               {QStringLiteral("hasAttrString"), booleanText(result->attributedString.has_value())},
               {QStringLiteral("source"), CapturedText::sourceName(result->source)}});
    setStatus({CaptureStatus::captured});
    m_lastResult = result;
    emit lastResultChanged();
    return result;
}

std::optional<CapturedText>
TextCaptureService::terminalSelection(std::optional<PasteboardItem> primary) {
    const auto text = primary ? primary->string() : std::nullopt;
    if (!text || text->isEmpty())
        return std::nullopt;
    Log::info(textCapture, QStringLiteral("Terminal selection taken from PRIMARY"));
    CapturedText captured;
    captured.plainText = *text;
    captured.source = CapturedText::CaptureSource::clipboardFallback;
    return captured;
}

Task<TextCaptureService::SelectionCheck>
TextCaptureService::checkSelectionOnce(std::optional<qint64> processHint) {
    SelectionCheck check;
    FocusSearch search;
    if (m_c.accessibility) {
        Task<FocusSearch> searching = m_c.accessibility->searchFocus(processHint);
        search = co_await searching;
    }
    const std::optional<FocusedElement>& element = search.element;
    if (!element) {
        check.worthAskingAgain = !search.hintedProcessAbsent;
        Log::info(textCapture,
                  search.hintedProcessAbsent
                      ? QStringLiteral("AT-SPI selection check: the application is not on the "
                                       "accessibility bus")
                      : QStringLiteral("AT-SPI selection check: no focused element"));
        co_return check;
    }
    check.terminalRole = element->role == QLatin1String("terminal");
    if (element->selectedText) {
        const QString& text = *element->selectedText;
        check.answer =
            text.isEmpty() ? SelectionAnswer::nothingSelected : SelectionAnswer::selected;
        // Kept only when it is the whole selection (long ones are cut short).
        if (!text.isEmpty() &&
            (!element->selectedRange || element->selectedRange->length <= text.size()))
            check.text = text;
        co_return check;
    }
    if (element->selectedRange) {
        if (element->selectedRange->length > 0) {
            Log::info(textCapture, QStringLiteral("AT-SPI selection confirmed via range fallback"));
            check.answer = SelectionAnswer::selected;
        } else {
            check.answer = SelectionAnswer::nothingSelected;
        }
        co_return check;
    }
    Log::info(textCapture, QStringLiteral("AT-SPI selection check: focused element found but "
                                          "selection attributes unsupported"));
    co_return check;
}

Task<TextCaptureService::SelectionCheck>
TextCaptureService::checkSelection(std::optional<qint64> processHint) {
    SelectionCheck check = co_await checkSelectionOnce(processHint);
    // Without a reachable accessibility interface the second answer is the first one again.
    if (check.answer != SelectionAnswer::inconclusive || !check.worthAskingAgain ||
        !m_c.scheduler || !m_c.accessibility || !m_c.accessibility->isAvailable())
        co_return check;
    Log::info(textCapture,
              QStringLiteral("AT-SPI selection check inconclusive (no focused element) "
                             "— retrying after 50ms"));
    auto wait = m_c.scheduler->sleep(AccessibilityRetryWait);
    co_await wait;
    check = co_await checkSelectionOnce(processHint);
    if (check.answer == SelectionAnswer::inconclusive)
        Log::info(textCapture, QStringLiteral("AT-SPI tree unavailable after retry — will attempt "
                                              "clipboard simulation"));
    co_return check;
}

std::optional<TextCaptureService::SavedClipboard> TextCaptureService::saveClipboard() const {
    if (!m_c.pasteboard)
        return std::nullopt;
    const qint64 count = m_c.pasteboard->changeCount();
    // Every flavour: the user finds images and rich text back, not only plain text.
    return SavedClipboard{m_c.pasteboard->contents(), count};
}

Task<std::optional<PasteboardItem>>
TextCaptureService::copySelection(std::optional<SavedClipboard> early) {
    if (!m_c.pasteboard || !m_c.scheduler)
        co_return std::nullopt;
    co_await waitForHotkeyRelease();
    Pasteboard& board = *m_c.pasteboard;
    // Saved again when the clipboard changed meanwhile: the copy is told from what it is now.
    if (!early || early->changeCount != board.changeCount())
        early = saveClipboard();
    const qint64 savedAt = early->changeCount;
    const PasteboardItem saved = std::move(early->contents);

    if (!m_c.injector || !m_c.injector->isAvailable()) {
        Log::error(textCapture,
                   QStringLiteral("Cannot send keys for the copy: the X server offers no XTEST"));
        co_return std::nullopt;
    }
    try {
        m_c.injector->tap(KeyChord{VirtualKey::C, InputModifier::Command});
    } catch (const InputError& error) {
        Log::error(textCapture, QStringLiteral("Failed to send Ctrl+C for the copy"), error);
        restore(saved, savedAt);
        co_return std::nullopt;
    }
    Log::debug(textCapture, QStringLiteral("Ctrl+C simulated"));

    // The saved flavours go back only once the copy has landed: restored any earlier, a slow
    // application would put the selection over them afterwards.
    const bool landed = co_await board.waitForChange(*m_c.scheduler, savedAt, CopyLandingWait);
    std::optional<PasteboardItem> copy;
    if (landed)
        copy = board.contents();
    else
        Log::debug(textCapture, QStringLiteral("Clipboard unchanged after Ctrl+C — no selection"));
    restore(saved, savedAt);
    co_return copy;
}

Task<void> TextCaptureService::waitForHotkeyRelease() {
    // Until the hotkey's key is let go, its grab takes the whole keyboard: the Ctrl+C would go
    // to this program's grab instead of the application with the selection.
    if (!m_c.hotkeys || !m_c.hotkeys->holdsKeyboard())
        co_return;
    Log::debug(textCapture, QStringLiteral("Hotkey still held — waiting for its release"));
    const QPointer<KeyGrabber> hotkeys(m_c.hotkeys);
    const MonoTime deadline = deadlineAfter(m_c.scheduler->now(), HotkeyReleaseWait);
    while (hotkeys && hotkeys->holdsKeyboard() && m_c.scheduler->now() < deadline) {
        auto pause = m_c.scheduler->sleep(std::chrono::milliseconds(5));
        co_await pause;
    }
}

void TextCaptureService::restore(const PasteboardItem& saved, qint64 savedAt) {
    Pasteboard& board = *m_c.pasteboard;
    // Untouched content stays as it is, still the other program's, with all it offers.
    if (board.changeCount() == savedAt)
        return;
    if (saved.isEmpty())
        board.clear();
    else
        board.write(saved);
    Log::debug(textCapture, QStringLiteral("Clipboard restored"),
               {{QStringLiteral("flavours"), QString::number(saved.types().size())}});
}

Task<std::optional<QString>> TextCaptureService::embedImages(QString html) {
    if (!m_c.fetchImage || !m_c.scheduler)
        co_return std::nullopt;
    // Sources are visited last to first; the first MaxEmbeddedImages of the page are fetched.
    QStringList addresses;
    transformImageSources(html, [&](const QString& value) -> std::optional<QString> {
        const QUrl url(value);
        if (url.scheme().toLower() == QLatin1String("https") && isWebAddress(url))
            addresses.prepend(value);
        return std::nullopt;
    });
    addresses.removeDuplicates();
    addresses = addresses.mid(0, MaxEmbeddedImages);
    if (addresses.isEmpty())
        co_return std::nullopt;
    const MonoTime deadline = deadlineAfter(m_c.scheduler->now(), ImageEmbeddingWait);
    QHash<QString, QString> embedded;
    int failed = 0;
    for (const QString& address : addresses) {
        if (m_c.scheduler->now() >= deadline)
            break;
        try {
            const QString dataUrl = co_await m_c.fetchImage(address);
            if (dataUrl.startsWith(QLatin1String("data:image/")))
                embedded.insert(address, dataUrl);
        } catch (const Error&) {
            ++failed;
        }
    }
    Log::debug(textCapture, QStringLiteral("Captured images embedded"),
               {{QStringLiteral("embedded"), QString::number(embedded.size())},
                {QStringLiteral("failed"), QString::number(failed)},
                {QStringLiteral("found"), QString::number(addresses.size())}});
    if (embedded.isEmpty())
        co_return std::nullopt;
    co_return transformImageSources(html, [&](const QString& value) -> std::optional<QString> {
        if (const auto it = embedded.constFind(value); it != embedded.constEnd())
            return *it;
        return std::nullopt;
    });
}

} // namespace penwick
