#pragma once

#include "editor/core/EditorRules.h"
#include "editor/core/EditorTextView.h"
#include "editor/view/PasteNotice.h"
#include "foundation/Task.h"
#include "platform/text/DocumentTextStorage.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QTextEdit>

#include <functional>
#include <memory>
#include <optional>

class QMimeData;

namespace penwick {

class Scheduler;
class SerialWorker;

// The native editor's text view: hands key events to the extensions' bindings first, focus
// changes to every extension, copy and cut to the clipboard extension, and runs one paste
// pipeline (our own type with its annotations, then images, then every other format through
// the paste rules, with a size cap). Typing, pasting and dropping first ask the context's change
// filters (EditorContext::allowsChange). Its document is edited through `storage()`.
class WickTextView final : public QTextEdit, public EditorTextView {
    Q_OBJECT
public:
    static constexpr int CaretScrollMargin = 50;
    static constexpr int CaretScrollDistance = 80;
    // Space around the text container, and the padding inside each of its lines before the
    // text: block backgrounds cover the whole line, so boxes drawn a little wider than the
    // line still fall inside the view.
    static constexpr qreal TextInset = 12;
    static constexpr qreal LinePadding = 4;

    explicit WickTextView(QWidget* parent = nullptr);
    ~WickTextView() override;

    DocumentTextStorage& storage() { return *m_storage; }

    // EditorTextView
    QObject* viewObject() override { return this; }
    TextStorage* textStorage() override { return m_storage.get(); }
    void setEditorContext(EditorContext* context) override;
    EditorContext* editorContext() const override;
    void setEditable(bool editable) override;
    void setSelectable(bool selectable) override;
    void setBackgroundColor(const QColor& color) override;
    void setAccessibilityIdentifier(const QString& identifier) override;
    void setAccessibilityLabel(const QString& label) override;
    // Drawn in the empty document's first line, in the placeholder colour.
    void setAccessibilityPlaceholderValue(const QString& text) override {
        setPlaceholderText(text);
    }
    bool canUndo() const override;
    bool canRedo() const override;
    bool isUndoing() const override { return m_undoing; }
    bool isTyping() const override { return m_typingDepth > 0 && m_undoStepDepth == 0; }
    // Undo and redo from every path (keys, context menu, the context's commands) run here, so
    // what they change is never taken for typing. QTextEdit's own slots of these names are not
    // virtual and bypass this; nothing in the editor calls them.
    void undo() override;
    void redo() override;
    void setUndoRegistrationEnabled(bool enabled) override;
    void removeAllUndoActions() override;
    void setTypingAttributes(const TextAttributes& attributes) override;
    void insertText(const AttributedText& text, TextRange replacementRange) override;
    void beginUndoStep() override;
    void endUndoStep() override;
    void setNeedsDisplay() override { viewport()->update(); }
    void announce(const QString& message) override;
    std::optional<QRectF> convertFromScreen(const QRectF& rect) const override;
    std::optional<QRectF> firstRect(TextRange range) const override;
    std::optional<QRectF> convertToWindow(const QRectF& screenRect) const override;

    // The accessible name is always "Template editor", whatever label is set.
    static QString accessibleNameText() { return QStringLiteral("Template editor"); }
    // What the editor is to a screen reader, after its name.
    static QString roleDescription() { return QStringLiteral("Rich text editor"); }
    QString accessibilityLabelSet() const { return m_accessibilityLabel; }

    // The attributes the next typed character takes.
    TextAttributes typingAttributes() const;

    // Copy and cut: the clipboard extension's when it handles them, else the standard ones.
    void copyToClipboard();
    void cutToClipboard();

    // Opens links of the allowed schemes only; replaceable so tests can watch.
    void setLinkOpener(std::function<bool(const QUrl&)> opener) { m_openLink = std::move(opener); }
    bool clickedOnLink(const QVariant& link, qsizetype charIndex);

    // Queues keepCaretVisible for the event loop's next turn.
    void scheduleCaretScroll();
    void keepCaretVisible();

    // Heading and link navigation for assistive technology: the next (or previous) run after
    // `current` (nothing: from the start or the end), with its label.
    struct RotorItem {
        TextRange range;
        QString label;
    };
    std::optional<RotorItem> headingRotorResult(std::optional<qsizetype> current,
                                                bool forwards) const;
    std::optional<RotorItem> linkRotorResult(std::optional<qsizetype> current, bool forwards) const;

    // The area of `range` in document coordinates: the union of its line rectangles, or per
    // line the span the characters cover (`tight`).
    QList<QRectF> lineRects(TextRange range, bool tight) const;
    // The paragraphs whose layout meets `area` (document coordinates), the ones a paint of
    // that area draws behind.
    TextRange paragraphsIn(const QRectF& area) const;

    // What a paint draws behind the text of `paragraphs`: for each of the context's block
    // background renderers, one box (document coordinates) per stretch that carries its
    // attribute and touches `paragraphs`. A stretch is boxed whole, also where it runs out of
    // `paragraphs`, so a block begun above the viewport keeps its shape.
    struct BackgroundBox {
        std::shared_ptr<BlockBackgroundRenderer> renderer;
        QRectF rect;
    };
    QList<BackgroundBox> blockBackgroundPlan(TextRange paragraphs) const;

    // The text colours of the editor's decorations as the widget draws them: one extra
    // selection per coloured stretch, lowest kind first.
    QList<ExtraSelection> decorationSelections() const;
    // Every link drawn as a link, in blue and underlined, however it entered the document:
    // a look on screen only, never written into the text.
    static QColor linkColor() { return QColor(0x00, 0x7A, 0xFF); }
    QList<ExtraSelection> linkSelections() const;
    // The stretches of `within` that are links, and their look.
    QList<TextRange> linkRanges(TextRange within) const;
    QList<ExtraSelection> linkSelections(const QList<TextRange>& links) const;

    // Every text view of the process shows its selection in #B3D4FC. Installed once per
    // process, by the first editor view made; later calls do nothing.
    static void installSelectionColorOverride();

    // Where a large paste goes on: its reading on a worker, its parts a turn of this scheduler
    // each. Without one every paste goes in at once.
    void setScheduler(Scheduler* scheduler) { m_scheduler = scheduler; }
    // Content whose flavours together pass this many bytes is pasted in parts.
    static constexpr qsizetype LargePasteBytes = 256 * 1024;
    // Characters put in a turn of the event loop, ending at a paragraph's end where one is near.
    static constexpr qsizetype PastePartLength = 10'000;
    // Past this length only the links near what shows are drawn as links (see applyDecorations).
    static constexpr qsizetype LinkLookWholeDocumentLength = 100'000;
    // A paste in parts is under way (the view takes no typing meanwhile).
    bool isPasting() const { return bool(m_pasteRun); }
    // Stops a paste in parts after the part under way; what is in stays, one undo step.
    void cancelPaste();
    // The line above the text that tells how a paste went.
    PasteNotice& pasteNotice() const { return *m_pasteNotice; }

    // The image a clipboard or drag offers within the size cap, if any.
    static std::optional<QImage> imageFromMimeData(const QMimeData& data);
    // The image `data` offers, unchecked: a local image file, else PNG, else TIFF bytes. The
    // image extension checks it, so that one too large is refused with a word, not in silence.
    struct OfferedImage {
        QString path;
        QByteArray bytes;
    };
    static std::optional<OfferedImage> offeredImage(const QMimeData& data);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;
    QVariant loadResource(int type, const QUrl& name) override;

private:
    // An edit a key is about to make, as the change filters are asked about it.
    struct PendingEdit {
        TextRange range;
        qsizetype replacementLength = 0;
    };
    std::optional<PendingEdit> typedEdit(const QKeyEvent& event) const;
    bool bindingWants(const QKeyEvent& event) const;
    void routeClipboardAction(bool cut);
    void runPastePipeline(const QMimeData& source);
    bool insertOfferedImage(const OfferedImage& image);
    void pasteInternal(const QMimeData& source, const QElapsedTimer& total);
    void pasteContent(const AttributedText& content, const QString& source,
                      const QElapsedTimer& total, bool formattingLost = false);
    struct PasteRun;
    void pasteInParts(std::shared_ptr<QMimeData> copy);
    Task<void> runPasteParts(std::shared_ptr<QMimeData> data, TextRange at,
                             std::shared_ptr<PasteRun> run);
    // Tells what a paste left out (the text past the cap, its formatting), if anything.
    void tellPasteOutcome(std::optional<qsizetype> cutFrom, bool formattingLost, bool stopped);
    void placePasteNotice();
    void endDragFeedback();
    void syncSelectionFromView();
    void syncSelectionToView(TextRange range);
    void syncTypingAttributesToView();
    void enumerateRunsIn(const QString& key, TextRange paragraphs,
                         const std::function<void(const QVariant&, TextRange)>& visit) const;
    void paintBlockBackgrounds(QPainter& painter, TextRange paragraphs);
    void paintDecorations(QPainter& painter, TextRange paragraphs);
    void applyDecorations();
    void scheduleLinkLook();

    std::unique_ptr<DocumentTextStorage> m_storage;
    QPointer<EditorContext> m_context;
    QMetaObject::Connection m_decorationsChanged;
    QString m_accessibilityLabel;
    std::function<bool(const QUrl&)> m_openLink;
    bool m_syncing = false;
    bool m_undoing = false;
    int m_typingDepth = 0;
    int m_undoStepDepth = 0;
    bool m_changedInUndoStep = false;
    bool m_linkLookPending = false;
    bool m_announcing = false;
    Scheduler* m_scheduler = nullptr;
    std::unique_ptr<SerialWorker> m_pasteWorker;
    std::shared_ptr<PasteRun> m_pasteRun;
    PasteNotice* m_pasteNotice = nullptr;
};

} // namespace penwick
