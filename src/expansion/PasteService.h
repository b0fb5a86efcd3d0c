#pragma once

#include "editor/core/DocumentAnnotations.h"
#include "foundation/Error.h"
#include "foundation/Scheduler.h"
#include "foundation/Task.h"
#include "model/TemplateContent.h"
#include "platform/text/AttributedText.h"

#include <QObject>

#include <functional>
#include <optional>

namespace penwick {

class FrontmostApplicationSource;
class KeyInjector;
class Pasteboard;
class PasteboardItem;
class RichTextCodec;
class Template;
class UserDefaults;
enum class SoundFeedbackTool;

// Which tool asks for the paste feedback sound; each has its own preference.
using SoundFeedbackKind = SoundFeedbackTool;

// The failures of the paste service, with the sentences the user reads.
class PasteError : public Error {
public:
    enum Code {
        emptyContent = 1,
        accessibilityDenied,
        eventSourceCreationFailed,
        eventCreationFailed,
    };
    explicit PasteError(Code code);
    Code pasteCode() const { return Code(code()); }
    static QString describe(Code code);
};

// The sound played after a paste; the sound service of the helper panel provides it.
class PasteFeedbackSound {
public:
    virtual ~PasteFeedbackSound() = default;
    // Loaded and warmed up: only then is anything played.
    virtual bool isReady() const = 0;
    // Stops the sound if it plays and plays it from the start.
    virtual void playFromStart() = 0;
};

// The HTML converters the service writes and reads through: the program's HTML serializer and
// tree converter, handed in by the assembly.
struct PasteHtmlConverters {
    // Attributed text and its annotations to HTML.
    std::function<QString(const AttributedText&, const DocumentAnnotations&)> write;
    // HTML to attributed text; nothing (or an empty text) when it holds no text.
    std::function<std::optional<AttributedText>(const QString&)> read;
};

// The one writer of the general pasteboard for text that leaves the program, and the one place
// that presses paste in another application.
//
// Each copy builds one set of flavours (plain text, the rich-text package, RTF, HTML, PNG and
// the program's own annotations type), so whichever program receives the paste finds the
// richest form it understands, and replaces the pasteboard in one write: a failure while
// building leaves the previous content in place. simulatePaste() posts the paste keystroke to
// the frontmost application: Ctrl+V, or Ctrl+Shift+V in a terminal, where Ctrl+V means
// something else. Main thread only.
class PasteService : public QObject {
    Q_OBJECT
public:
    struct Collaborators {
        Pasteboard* pasteboard = nullptr;
        KeyInjector* injector = nullptr;
        // Decides between Ctrl+V and Ctrl+Shift+V; without it Ctrl+V is posted.
        FrontmostApplicationSource* frontmost = nullptr;
        const RichTextCodec* codec = nullptr;
        PasteHtmlConverters html;
        UserDefaults* defaults = nullptr;
        Scheduler* scheduler = nullptr;
        // Absent until the sound service exists: no sound is played.
        PasteFeedbackSound* sound = nullptr;
        // Whether the session lets the program type into other applications (X11 does, pure
        // Wayland does not).
        bool crossApplicationInput = false;
    };

    // How long the expander waits at most for the target to fetch a paste before it puts the
    // saved pasteboard back.
    static constexpr Duration DefaultPasteLandingWait = std::chrono::milliseconds(500);

    explicit PasteService(Collaborators collaborators, QObject* parent = nullptr);

    // Throws PasteError::emptyContent when both the body and the fallback text are empty.
    void copyTemplateContentToClipboard(const TemplateContent& content,
                                        const QString& fallbackText);
    void copyTemplateToClipboard(const Template& templateRecord);
    // Throws emptyContent for an empty text.
    void copyRichText(const AttributedText& text);
    // Throws emptyContent for an empty string.
    void copyPlainText(const QString& text);
    // The web editor's copy; does nothing when both strings are empty.
    void writeEditorCopy(const QString& html, const QString& plainText);

    // The pasteboard it writes; none when it has none.
    Pasteboard* pasteboard() const { return m_c.pasteboard; }
    // Whether simulatePaste() can reach other applications at all.
    bool canPasteIntoOtherApplications() const;
    // Posts the paste keystroke to the frontmost application, then (after this returns) plays
    // the feedback sound of `feedback` when its preference is on. Throws accessibilityDenied
    // (the session allows no input into other applications), eventSourceCreationFailed (no
    // display to post to) or eventCreationFailed (the keys could not be posted).
    void simulatePaste(std::optional<SoundFeedbackKind> feedback = std::nullopt);

    // Deliveries of the program's content to other programs so far; with waitUntilFetched()
    // a caller learns when its paste has landed.
    qint64 deliveryCount() const;
    // True when another program fetched the content after `sinceDeliveries`, false after
    // `maxWait` without a fetch.
    Task<bool> waitUntilFetched(qint64 sinceDeliveries, Duration maxWait = DefaultPasteLandingWait);

private:
    void writeItem(const PasteboardItem& item);
    void addFirstImage(PasteboardItem& item, const AttributedText& text) const;
    bool hasAttachment(const AttributedText& text) const;
    void playFeedback(SoundFeedbackKind kind);

    Collaborators m_c;
};

} // namespace penwick
