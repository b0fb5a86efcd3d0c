#pragma once

#include "foundation/Scheduler.h"
#include "foundation/Task.h"
#include "model/TemplateContent.h"
#include "webeditor/core/WebEditorConversions.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMimeData>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace penwick {

class EditorState;
class SerialWorker;
class RichTextCodec;
class WebEditorHost;
class WebEditorState;

// What a web editor needs besides the host and its two states; the app's assembly fills it, tests
// hand in fakes. An empty function makes its step do nothing (logged where the step reports).
struct WebEditorCollaborators {
    Scheduler* scheduler = nullptr;
    const RichTextCodec* codec = nullptr;
    // A copy of what the general pasteboard holds now; nothing when it is empty.
    std::function<std::unique_ptr<QMimeData>()> pasteboardData;
    // Writes the page's copy (HTML and plain text) to the general pasteboard.
    std::function<void(const QString& html, const QString& text)> copyEditorContent;
    // The image fetch service: a remote image's address to a vetted data URL; throws
    // penwick::Error with the sentence the page shows.
    std::function<Task<QString>(QString address)> fetchImageDataURL;
    // Tells the user why a pasted image was refused (a title and a sentence).
    std::function<void(const QString& title, const QString& message)> showImageRefusal;
};

// Connects one web editor with the shared page while it holds it, and keeps the page and the
// template content in step.
//
// Mounting: every time the page says it is ready (first load, reload after a crash, a navigation
// inside the scheme) the current content is mounted: the page's own JSON, else its HTML, else
// HTML made from the RTF body, else the plain text, else an empty document. Editable state and
// focus asked for before the first mount are sent right after it; formatting commands before it
// are dropped.
//
// Edits: each "contentChanged" stores the plain body (the plain form of the page's HTML as the
// program reads it), the HTML and the page JSON at once, and the RTF body
// with its annotations side-car 0.5 seconds after the last of a burst (flushPendingRTF() takes it
// at once). An emptied document is stored as an empty body. A change of the RTF or JSON from
// outside remounts.
//
// Only the holder of the page talks to it: the host drops scripts of a coordinator it has
// displaced. Links reach the page only with http, https or mailto addresses. Pasted content goes
// through the program's HTML reader and paste sanitising, its remote images through the image
// fetch service. Main thread only.
class WebRichTextEditorCoordinator final : public QObject {
    Q_OBJECT
public:
    static constexpr Duration RtfDebounce = std::chrono::milliseconds(500);
    static constexpr int MaxPastedRemoteImages = 8;

    WebRichTextEditorCoordinator(WebEditorHost& host, WebEditorState& webEditorState,
                                 EditorState* editorState, WebEditorCollaborators collaborators,
                                 QObject* parent = nullptr);
    ~WebRichTextEditorCoordinator() override;

    // Borrows the page from the host / gives it back (unmounting it) if still held.
    void attach();
    void detach();
    bool holdsPage() const;

    // The content being edited. setContent is the view's update: it remounts when the RTF or
    // the JSON differs from what was last mounted or produced.
    const TemplateContent& content() const { return m_content; }
    void setContent(const TemplateContent& content);
    // The view's update of the editable flag: sent on every update once mounted.
    void update(const TemplateContent& content, bool isEditable);

    // Operations of the editor screen.
    void setEditable(bool editable);
    void focus();
    void exec(const QString& command);
    void undo();
    void redo();
    // Refuses (and logs) an address whose scheme is not http, https or mailto.
    bool applyLink(const QString& url, const QString& displayText, qint64 from, qint64 to);
    void insertImage(const QString& src, const std::optional<QString>& alt = std::nullopt);
    // Cancels the pending regeneration and returns the body of the latest page HTML; nothing
    // when the page has not changed anything since it was mounted.
    std::optional<RegeneratedBody> flushPendingRTF();

    void insertHTMLAtSelection(const QString& html);
    void imageTrustResolved(const QString& nodeId, const QString& dataURL);
    void imageTrustFailed(const QString& nodeId, const QString& message);

    // From the host.
    void bundleDidBecomeReady();
    void pageDidFail(const QString& message);
    void handleMessage(const QString& name, const QJsonValue& body);

    bool hasMounted() const { return m_hasMounted; }
    // The payload the current content mounts with (and logs which path it took).
    QJsonObject mountPayload() const;

    // Plain text as mounted HTML: one paragraph per line, an empty line an empty paragraph.
    static QString plainTextToMountHTML(const QString& text);
    // Plain text as pasted HTML: one paragraph per non-empty line.
    static QString plainTextToPasteHTML(const QString& text);

    // Ends when the paste of the last "pasteIntercept" is in the page (tests await it).
    Task<void> handlePasteIntercept(QJsonValue body);
    void handleCopyIntercept(const QJsonValue& body);
    void handleImageTrust(const QJsonValue& body);

signals:
    // After every content change from the page (the view's onTextChange).
    void textChanged();
    // The RTF body and annotations were regenerated into the content.
    void richBodyRegenerated();

private:
    void send(const QString& script);
    void mount();
    void onContentChanged(const QJsonValue& body);
    void scheduleRegeneration(const std::optional<AttributedText>& read);
    void cancelRegeneration();
    void applyRegenerated(const RegeneratedBody& body);
    std::optional<RegeneratedBody> regenerate(const std::optional<AttributedText>& read) const;
    Task<QString> embedRemoteImages(QString html);
    // Any thread.
    static QString sanitizedHTML(const class AttributedText& text);
    // Content past this size is read off the main thread.
    static constexpr qsizetype kLargePasteBytes = 256 * 1024;
    struct LargePaste {
        QString html;
        QString source;
        qsizetype length = 0;
        bool formattingLost = false;
    };
    static qsizetype pasteBytes(const QMimeData& data);
    // The size cap or a formatting that could not be read, told to the user.
    void tellPasteOutcome(qsizetype length, bool formattingLost) const;

    QPointer<WebEditorHost> m_host;
    QPointer<WebEditorState> m_state;
    QPointer<EditorState> m_editorState;
    WebEditorCollaborators m_c;

    TemplateContent m_content;
    bool m_hasMounted = false;
    bool m_didLoadInitialContent = false;
    std::optional<bool> m_pendingEditable;
    bool m_pendingFocus = false;
    std::optional<bool> m_editable; // the last editable state sent, for remounts
    // The page's last HTML as read; nothing when it could not be read.
    std::optional<AttributedText> m_lastRead;
    bool m_pageChanged = false; // a "contentChanged" arrived since the last mount
    std::optional<QByteArray> m_lastAppliedJSON;
    std::optional<QByteArray> m_lastAppliedRTF;
    std::optional<TimerId> m_rtfDebounce;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // Reads large pastes; made on the first.
    std::unique_ptr<SerialWorker> m_pasteReader;
};

} // namespace penwick
