#pragma once

#include "foundation/Error.h"
#include "foundation/Scheduler.h"
#include "foundation/Task.h"
#include "platform/pasteboard/PasteboardItem.h"
#include "platform/text/AttributedText.h"
#include "platform/windows/ApplicationIdentity.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <coroutine>
#include <deque>
#include <functional>
#include <optional>

namespace penwick {

class SerialWorker;

class AccessibilityReader;
class FrontmostApplicationSource;
class KeyGrabber;
class KeyInjector;
class Pasteboard;
class RichTextCodec;

// Why a capture could not run, with the sentences the user reads. A capture raises only
// accessibilityDenied; every other outcome without text is an absent result.
class CaptureError : public Error {
public:
    enum Code {
        accessibilityDenied = 1,
        noFocusedElement,
        eventCreationFailed,
        clipboardTimeout,
        noSelection,
    };
    explicit CaptureError(Code code);
    Code captureCode() const { return Code(code()); }
    static QString describe(Code code);
};

// Where a capture is: idle, capturing, captured, or failed with its reason.
struct CaptureStatus {
    enum Kind { idle, capturing, captured, failed };
    Kind kind = idle;
    // Only for `failed`.
    std::optional<CaptureError::Code> error;

    static CaptureStatus failedWith(CaptureError::Code code) { return {failed, code}; }
    friend bool operator==(const CaptureStatus&, const CaptureStatus&) = default;
};

// The text taken from another application's selection.
struct CapturedText {
    // Logged by name: "accessibilityPlainText", "accessibilityRTF", "accessibilityAttributed",
    // "clipboardFallback".
    enum class CaptureSource {
        accessibilityPlainText,
        accessibilityRTF,
        accessibilityAttributed,
        clipboardFallback,
    };

    // The copy's plain text, else the rich text's string.
    QString plainText;
    // The image-carrying container when the text has attachments and it fits RtfdCap, else RTF.
    std::optional<QByteArray> rtfData;
    std::optional<AttributedText> attributedString;
    // The copy's HTML. Every image source in it is a data: URL, an http or https address, or
    // empty: relative sources are made absolute against the page the copy came from, and
    // sources of any other scheme (file: among them) are removed.
    std::optional<QString> htmlString;
    CaptureSource source = CaptureSource::clipboardFallback;

    bool hasRichContent() const {
        return rtfData.has_value() || attributedString.has_value() || htmlString.has_value();
    }
    static QString sourceName(CaptureSource source);
};

// Takes the text the user has selected in the frontmost application, with its formatting where
// that application offers it, without the user copying it by hand.
//
// On X11 a program with text selected holds PRIMARY, the selection the middle button pastes, and
// hands out every flavour it has of it (rich ones too, from Writer, browsers and Qt text
// fields): when PRIMARY belongs to the application in front, the capture reads it there, on a
// worker, with no key posted and the clipboard untouched. A program slow to answer costs the
// capture, never the caller. The focused element's accessibility description is asked at the
// same time: a program that keeps PRIMARY after the selection went (Qt does) is believed when it
// says nothing is selected, and its own selected text wins over an older PRIMARY.
//
// Where PRIMARY is not the application's, a caller that leaves that application the keyboard
// focus may let the capture copy (mayCopy): the service saves every flavour of the clipboard,
// posts Ctrl+C, waits until the copy has landed (the clipboard changed, at most CopyLandingWait),
// reads it through the pasteboard reader and puts the saved flavours back. While the hotkey that
// started the capture is still down its grab takes every key, so Ctrl+C waits for the key's
// release (at most HotkeyReleaseWait). Without a copy the accessibility text stands in. Captures
// take turns: one that starts while another runs waits for it.
//
// A terminal never receives Ctrl+C (it would interrupt the program running there) and is not
// asked for its accessibility description; this program's own windows are never read at all.
//
// Nothing captured is logged, only lengths and flags. Main thread only.
class TextCaptureService : public QObject {
    Q_OBJECT
public:
    // The field the input method reaches, as the capture asks it.
    struct InputMethodField {
        // The selected text, where the field's surrounding text tells a selected range (its
        // anchor apart from the cursor); none where it tells none, and then the primary
        // selection (which the compositor fills from a Wayland field's selection) is read.
        std::optional<QString> selected;
    };

    struct Collaborators {
        Pasteboard* pasteboard = nullptr;
        KeyInjector* injector = nullptr;
        FrontmostApplicationSource* frontmost = nullptr;
        AccessibilityReader* accessibility = nullptr;
        // The global hotkeys' grabber: a Ctrl+C posted while it holds the keyboard would reach
        // no application.
        KeyGrabber* hotkeys = nullptr;
        const RichTextCodec* codec = nullptr;
        Scheduler* scheduler = nullptr;
        // Whether the session lets the program reach other applications (X11 does, pure
        // Wayland does not); without it every capture fails with accessibilityDenied.
        bool crossApplicationInput = false;
        // This program's process: its windows are never captured from.
        qint64 ownProcessId = 0;
        // Turns an https image address into a self-contained data: URL (the image fetch
        // service) or throws. Absent: the copy's images stay addresses.
        std::function<Task<QString>(QString)> fetchImage;
        // Where a copy is read into rich text (a large HTML copy takes seconds); none: on the
        // main thread.
        SerialWorker* reader = nullptr;
        // Where the focused field is reached through the input method: its selection as its
        // surrounding text tells it; absent elsewhere, and then the capture goes the usual way.
        std::function<std::optional<InputMethodField>()> inputMethodField;
    };

    static constexpr Duration AccessibilityRetryWait = std::chrono::milliseconds(50);
    // How long the owner of PRIMARY has to hand its selection over.
    static constexpr Duration PrimaryReadWait = std::chrono::milliseconds(1500);
    // How long a capture waits at most for the copy to land before it gives up.
    static constexpr Duration CopyLandingWait = std::chrono::milliseconds(1000);
    // How long Ctrl+C waits at most for the hotkey's key to be let go.
    static constexpr Duration HotkeyReleaseWait = std::chrono::milliseconds(1000);
    static constexpr qsizetype RtfdCap = 10'485'760;
    // Images of a copy embedded at most, and the time embedding may start new fetches in.
    static constexpr int MaxEmbeddedImages = 8;
    static constexpr Duration ImageEmbeddingWait = std::chrono::seconds(5);

    explicit TextCaptureService(Collaborators collaborators, QObject* parent = nullptr);
    ~TextCaptureService() override;

    // The selection of the frontmost application; absent when nothing is selected or nothing
    // could be read. Throws CaptureError::accessibilityDenied, touching neither the clipboard
    // nor the other application, when the session allows no cross-application input. The
    // caller leaves the other application frontmost until this finishes.
    Task<std::optional<CapturedText>> captureSelectedText();
    // The same for `front`, the application the caller has just read as frontmost (absent:
    // none), which spares the capture asking the window system again.
    // `mayCopy`: whether Ctrl+C may be posted when PRIMARY is not that application's; a caller
    // that has taken the keyboard focus (the helper panel, shown at once) says no.
    Task<std::optional<CapturedText>> captureSelectedText(std::optional<ApplicationIdentity> front,
                                                          bool mayCopy = true);

    // The selection last captured from PRIMARY has been replaced (a tool's result pasted over
    // it): the program may keep that PRIMARY on (Qt and Firefox do), so it is not taken again.
    void selectionReplaced();

    const CaptureStatus& status() const { return m_status; }
    // Set by every capture that found text; never cleared.
    const std::optional<CapturedText>& lastResult() const { return m_lastResult; }

    // What a copy put on the clipboard as captured text: the reader's rich text, the plain
    // text, RTF and the HTML with its image sources rewritten. Absent when the reader finds no
    // text.
    // Any thread.
    static std::optional<CapturedText> readCopy(const PasteboardItem& copy,
                                                const RichTextCodec* codec);
    // Every image source of `html` made an http or https address (relative ones resolved
    // against `page`, itself http or https), a data: URL, or empty.
    static QString rewriteImageSources(const QString& html, const std::optional<QUrl>& page);

signals:
    void statusChanged();
    void lastResultChanged();

private:
    enum class SelectionAnswer { nothingSelected, selected, inconclusive };
    struct SelectionCheck {
        SelectionAnswer answer = SelectionAnswer::inconclusive;
        // The selected text as the element describes it, when it gave the whole of it.
        std::optional<QString> text;
        bool terminalRole = false;
        // No focused element was found in a program that describes itself: the focus may be
        // on its way there, and a second question can answer.
        bool worthAskingAgain = false;
    };
    struct TurnAwaitable {
        TextCaptureService* service;
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> handle);
        void await_resume() const noexcept {}
    };

    Task<std::optional<CapturedText>> capture(std::optional<ApplicationIdentity> front,
                                              bool mayCopy);
    // The selection `front` holds as PRIMARY, every flavour the reader takes; absent when it
    // holds none or gave nothing in time.
    Task<std::optional<PasteboardItem>> readPrimary(std::optional<ApplicationIdentity> front,
                                                    bool plainOnly);
    // What a copy or PRIMARY held, read as captured text with the page's images embedded.
    Task<std::optional<CapturedText>> readSelection(PasteboardItem copy);
    // The selection of a field the input method reaches: `field`'s own word, else PRIMARY
    // unless it is this program's; empty for none.
    Task<QString> inputMethodSelection(InputMethodField field);
    // A terminal's selection, from the PRIMARY it holds.
    static std::optional<CapturedText> terminalSelection(std::optional<PasteboardItem> primary);
    // Records the outcome of a capture (status, log, last result) and hands it back.
    std::optional<CapturedText> finishCapture(std::optional<CapturedText> result);
    Task<SelectionCheck> checkSelectionOnce(std::optional<qint64> processHint);
    // Asks once more after AccessibilityRetryWait when the first answer is inconclusive for want
    // of a focused element in a program on a reachable interface: a program that is not on it,
    // or an element that offers no selection, answers the same the second time.
    Task<SelectionCheck> checkSelection(std::optional<qint64> processHint);
    // The clipboard as it is, every flavour, with its change count then.
    struct SavedClipboard {
        PasteboardItem contents;
        qint64 changeCount = 0;
    };
    std::optional<SavedClipboard> saveClipboard() const;
    // What the frontmost application's Ctrl+C put on the clipboard, taken once it landed, with
    // the saved clipboard put back; absent when nothing landed. `early`: the clipboard saved
    // ahead, used when it has not changed since.
    Task<std::optional<PasteboardItem>> copySelection(std::optional<SavedClipboard> early);
    Task<void> waitForHotkeyRelease();
    void restore(const PasteboardItem& saved, qint64 savedAt);
    // `html` with its https images as data: URLs; absent when none was embedded.
    Task<std::optional<QString>> embedImages(QString html);
    // readCopy() on the reader.
    Task<std::optional<CapturedText>> readCopyOffThread(PasteboardItem copy);
    void releaseTurn();
    void setStatus(const CaptureStatus& status);

    // A selection read from PRIMARY: its program, the owner's stamp on it and its text.
    struct PrimarySelection {
        qint64 processId = 0;
        QByteArray stamp;
        QString text;
        bool isSameAs(const PrimarySelection& other) const;
    };

    Collaborators m_c;
    // The selection the last capture took from PRIMARY, and the one the last read found.
    std::optional<PrimarySelection> m_lastPrimary;
    std::optional<PrimarySelection> m_readPrimary;
    std::optional<PrimarySelection> m_replacedPrimary;
    CaptureStatus m_status;
    std::optional<CapturedText> m_lastResult;
    bool m_busy = false;
    std::deque<std::coroutine_handle<>> m_waiting;
};

} // namespace penwick
