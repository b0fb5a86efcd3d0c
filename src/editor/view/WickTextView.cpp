#include "editor/view/WickTextView.h"

#include "editor/core/DocumentAnnotations.h"
#include "editor/core/EditorClipboard.h"
#include "editor/core/EditorContext.h"
#include "editor/core/EditorServices.h"
#include "editor/core/LinkSafety.h"
#include "editor/core/RichTextCodec.h"
#include "editor/extensions/EditorAttachmentObject.h"
#include "editor/extensions/IndentExtension.h"
#include "editor/features/ClipboardExtension.h"
#include "editor/features/PasteboardReader.h"
#include "foundation/Scheduler.h"
#include "foundation/SerialWorker.h"
#include "logging/Log.h"
#include "platform/text/MemoryTextStorage.h"

#include <bit>

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPaintEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

namespace penwick {

namespace {

using Metadata = Log::Metadata;

QString ms(qint64 nanoseconds) {
    return QString::number(double(nanoseconds) / 1e6, 'f', 1);
}

void debug(const QString& message, const Metadata& metadata = {}) {
    Log::debug(Log::Category::editor, message, metadata);
}

void warning(const QString& message, const Metadata& metadata = {}) {
    Log::warning(Log::Category::editor, message, metadata);
}

std::optional<QImage> decodeImage(const QByteArray& bytes, const char* format = nullptr) {
    if (bytes.isEmpty() || bytes.size() > MaxPasteImageBytes)
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > MaxPasteImageSide || size.height() > MaxPasteImageSide)
        return std::nullopt;
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

std::optional<QImage> imageFromFile(const QUrl& url) {
    if (!url.isLocalFile())
        return std::nullopt;
    const QString path = url.toLocalFile();
    if (!QMimeDatabase().mimeTypeForFile(path).name().startsWith(QLatin1String("image/")))
        return std::nullopt;
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > MaxPasteImageBytes)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Read one byte past the cap so a file that grew since the size check is still refused.
    return decodeImage(file.read(MaxPasteImageBytes + 1));
}

// Links of other schemes lose their link and keep their text.
AttributedText withoutDisallowedLinks(const AttributedText& text, const QString& from) {
    MemoryTextStorage checked(text);
    const StrippedLinks stripped = stripDisallowedLinks(checked, {0, checked.length()});
    if (stripped.count == 0)
        return text;
    warning(QStringLiteral("Stripped non-allowed links from ") + from,
            {{"count", QString::number(stripped.count)},
             {"schemes", stripped.schemes.join(QStringLiteral(", "))}});
    return checked.attributedText();
}

const RichTextCodec* codecOf(const EditorContext* context) {
    return context ? context->richTextCodec() : nullptr;
}

// The editor's own attachment drawing (rules, tables, checked images) goes on the document
// before the storage, which would otherwise install the plain one.
std::unique_ptr<DocumentTextStorage> storageWithEditorAttachments(QTextDocument* document) {
    EditorAttachmentObject::install(document);
    return std::make_unique<DocumentTextStorage>(document);
}

} // namespace

WickTextView::WickTextView(QWidget* parent)
    : QTextEdit(parent), m_storage(storageWithEditorAttachments(document())),
      m_openLink([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {
    setAcceptRichText(true);
    document()->setDocumentMargin(TextInset + LinePadding);
    setAccessibleName(accessibleNameText());
    setAccessibleDescription(roleDescription());
    m_pasteNotice = new PasteNotice(this);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (m_storage->length() > LinkLookWholeDocumentLength)
            scheduleLinkLook();
    });
    connect(m_pasteNotice, &PasteNotice::shownChanged, this, &WickTextView::placePasteNotice);
    connect(this, &QTextEdit::cursorPositionChanged, this, &WickTextView::syncSelectionFromView);
    connect(this, &QTextEdit::selectionChanged, this, &WickTextView::syncSelectionFromView);
    connect(m_storage.get(), &TextStorage::selectionChanged, this,
            &WickTextView::syncSelectionToView);
    connect(m_storage.get(), &TextStorage::typingAttributesChanged, this,
            &WickTextView::syncTypingAttributesToView);
    connect(this, &QTextEdit::textChanged, this, &WickTextView::scheduleCaretScroll);
    connect(m_storage.get(), &TextStorage::edited, this, [this] {
        if (m_undoStepDepth > 0)
            m_changedInUndoStep = true;
        scheduleLinkLook();
    });
    installSelectionColorOverride();
}

// A paste in parts: its progress, and whether Cancel was pressed.
struct WickTextView::PasteRun {
    bool cancelled = false;
    bool wasReadOnly = false;
};

WickTextView::~WickTextView() {
    if (m_pasteRun)
        m_pasteRun->cancelled = true;
}

void WickTextView::setEditorContext(EditorContext* context) {
    if (context == m_context)
        return;
    disconnect(m_decorationsChanged);
    m_context = context;
    if (context) {
        m_decorationsChanged = connect(&context->decorations(), &EditorDecorations::changed, this,
                                       [this] { applyDecorations(); });
    }
    applyDecorations();
}

EditorContext* WickTextView::editorContext() const {
    return m_context;
}

void WickTextView::setEditable(bool editable) {
    setReadOnly(!editable);
}

void WickTextView::setSelectable(bool selectable) {
    Qt::TextInteractionFlags flags = textInteractionFlags();
    const Qt::TextInteractionFlags selecting =
        Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;
    setTextInteractionFlags(selectable ? flags | selecting : flags & ~selecting);
}

void WickTextView::setBackgroundColor(const QColor& color) {
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Base, color);
    viewport()->setPalette(palette);
    viewport()->setAutoFillBackground(true);
}

void WickTextView::setAccessibilityIdentifier(const QString& identifier) {
    setObjectName(identifier);
}

void WickTextView::setAccessibilityLabel(const QString& label) {
    // Kept for callers that read it back; what assistive technology hears stays the role name.
    m_accessibilityLabel = label;
    setAccessibleName(accessibleNameText());
}

bool WickTextView::canUndo() const {
    return document()->isUndoAvailable();
}

bool WickTextView::canRedo() const {
    return document()->isRedoAvailable();
}

void WickTextView::undo() {
    const QScopedValueRollback guard(m_undoing, true);
    QTextEdit::undo();
}

void WickTextView::redo() {
    const QScopedValueRollback guard(m_undoing, true);
    QTextEdit::redo();
}

void WickTextView::setUndoRegistrationEnabled(bool enabled) {
    document()->setUndoRedoEnabled(enabled);
}

void WickTextView::removeAllUndoActions() {
    document()->clearUndoRedoStacks();
}

void WickTextView::beginUndoStep() {
    if (m_undoStepDepth++ == 0)
        m_changedInUndoStep = false;
}

// QTextDocument merges an insertion into the previous undo command when it continues it, so a
// character typed right after a programmatic insertion would join that step, and one undo would
// take back both. Closing the step with a format command, inside the same edit block, leaves the
// typing nothing to merge with. The seal is made inside a batch of the storage, which keeps the
// document's report of it to itself: it changes nothing, and reported it would read as an edit
// of the last paragraph. The step stays open until then, so nothing takes it for typing.
void WickTextView::endUndoStep() {
    if (m_undoStepDepth == 0)
        return;
    if (m_undoStepDepth == 1 && m_changedInUndoStep && document()->isUndoRedoEnabled()) {
        TextEditingScope quiet(*m_storage);
        QTextCursor seal(document());
        seal.movePosition(QTextCursor::End);
        seal.joinPreviousEditBlock();
        seal.setBlockFormat(seal.blockFormat());
        seal.endEditBlock();
    }
    --m_undoStepDepth;
}

void WickTextView::insertText(const AttributedText& text, TextRange replacementRange) {
    const TextRange range = replacementRange.clampedTo(m_storage->length());
    const qsizetype before = m_storage->length();
    {
        beginUndoStep();
        TextEditingScope batch(*m_storage);
        m_storage->replace(range, text);
    }
    endUndoStep();
    const qsizetype inserted = m_storage->length() - (before - range.length);
    m_storage->setSelectedRange({range.location + inserted, 0});
}

void WickTextView::announce(const QString& message) {
    // Qt 6.4 has no announcement, and its bridge to the desktop's accessibility bus drops alerts:
    // the message becomes the focused editor's description, whose change screen readers read
    // out (the change event carries the new text). Each announcement sends it again.
    if (message.isEmpty())
        return;
    m_announcing = true;
    setAccessibleDescription(message);
}

std::optional<QRectF> WickTextView::convertFromScreen(const QRectF& rect) const {
    if (!window())
        return std::nullopt;
    const QPointF origin = mapFromGlobal(rect.topLeft());
    return QRectF(origin, rect.size());
}

std::optional<QRectF> WickTextView::convertToWindow(const QRectF& screenRect) const {
    const QWidget* top = window();
    if (!top)
        return std::nullopt;
    return QRectF(top->mapFromGlobal(screenRect.topLeft()), screenRect.size());
}

std::optional<QRectF> WickTextView::firstRect(TextRange range) const {
    if (range.location < 0 || range.length < 0 || range.end() > m_storage->length())
        return std::nullopt;
    const QTextBlock block = document()->findBlock(int(range.location));
    if (!block.isValid())
        return std::nullopt;
    // Asking for the block's rectangle lays it out, so its lines exist below.
    const QPointF origin = document()->documentLayout()->blockBoundingRect(block).topLeft();
    const int inBlock = int(range.location - block.position());
    const QTextLine line = block.layout()->lineForTextPosition(inBlock);
    if (!line.isValid())
        return std::nullopt;
    const qsizetype lineEnd = block.position() + line.textStart() + line.textLength();
    const qreal left = line.cursorToX(inBlock);
    const qreal right =
        range.isEmpty() ? left
                        : line.cursorToX(int(std::min(range.end(), lineEnd) - block.position()));
    const QPointF scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const QRectF inViewport =
        QRectF(left, line.y(), std::max<qreal>(right - left, 0), line.height())
            .translated(origin - scroll);
    return QRectF(viewport()->mapToGlobal(inViewport.topLeft()), inViewport.size());
}

// ---- keys and focus

bool WickTextView::bindingWants(const QKeyEvent& event) const {
    if (!m_context)
        return false;
    for (const auto& binding : m_context->allKeyBindings()) {
        if (binding.matches(event))
            return true;
    }
    return false;
}

bool WickTextView::event(QEvent* event) {
    if (event->type() == QEvent::Resize)
        QMetaObject::invokeMethod(this, &WickTextView::placePasteNotice, Qt::QueuedConnection);
    if (event->type() == QEvent::ShortcutOverride) {
        // Bindings and our copy and cut come before any application shortcut.
        auto* key = static_cast<QKeyEvent*>(event);
        if (bindingWants(*key) || key->matches(QKeySequence::Copy) ||
            key->matches(QKeySequence::Cut)) {
            event->accept();
            return true;
        }
    }
    return QTextEdit::event(event);
}

void WickTextView::keyPressEvent(QKeyEvent* event) {
    if (m_context && m_context->dispatchKeyEvent(*event)) {
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
        const QScopedValueRollback guard(m_undoing, true);
        QTextEdit::keyPressEvent(event);
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        copyToClipboard();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        cutToClipboard();
        event->accept();
        return;
    }
    if (const auto edit = typedEdit(*event);
        edit && m_context && !m_context->allowsChange(edit->range, edit->replacementLength)) {
        event->accept();
        return;
    }
    ++m_typingDepth;
    QTextEdit::keyPressEvent(event);
    --m_typingDepth;
}

std::optional<WickTextView::PendingEdit> WickTextView::typedEdit(const QKeyEvent& event) const {
    if (isReadOnly())
        return std::nullopt;
    const QTextCursor cursor = textCursor();
    const TextRange selection{cursor.selectionStart(),
                              cursor.selectionEnd() - cursor.selectionStart()};
    if (event.matches(QKeySequence::InsertParagraphSeparator) ||
        event.matches(QKeySequence::InsertLineSeparator))
        return PendingEdit{selection, 1};
    // A deletion without a selection takes at least one unit before or after the caret; a
    // filter is asked about that least change.
    const bool backwards = event.key() == Qt::Key_Backspace;
    if (backwards || event.key() == Qt::Key_Delete) {
        if (!selection.isEmpty())
            return PendingEdit{selection, 0};
        if (backwards)
            return selection.location > 0
                       ? std::optional(PendingEdit{{selection.location - 1, 1}, 0})
                       : std::nullopt;
        return selection.location < m_storage->length()
                   ? std::optional(PendingEdit{{selection.location, 1}, 0})
                   : std::nullopt;
    }
    // What the text widget inserts for a key: printable text (or a tab) without Ctrl or Meta.
    const QString text = event.text();
    if (text.isEmpty() || event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return std::nullopt;
    if (!text.front().isPrint() && text.front() != QLatin1Char('\t'))
        return std::nullopt;
    return PendingEdit{selection, text.size()};
}

void WickTextView::inputMethodEvent(QInputMethodEvent* event) {
    const QTextCursor cursor = textCursor();
    const TextRange selection{cursor.selectionStart(),
                              cursor.selectionEnd() - cursor.selectionStart()};
    ++m_typingDepth;
    if (m_context && !event->commitString().isEmpty() && !isReadOnly() &&
        !m_context->allowsChange(selection, event->commitString().size())) {
        // The composition goes on; only the committed text is refused.
        QInputMethodEvent withoutCommit(event->preeditString(), event->attributes());
        QTextEdit::inputMethodEvent(&withoutCommit);
    } else {
        QTextEdit::inputMethodEvent(event);
    }
    --m_typingDepth;
}

// The standard menu, with Undo and Redo going through this view's own guarded operations.
void WickTextView::contextMenuEvent(QContextMenuEvent* event) {
    const QPoint scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    QMenu* menu = createStandardContextMenu(event->pos() + scroll);
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QList<QPair<QString, void (WickTextView::*)()>> guarded{
        {QStringLiteral("edit-undo"), &WickTextView::undo},
        {QStringLiteral("edit-redo"), &WickTextView::redo}};
    for (QAction* standard : menu->actions()) {
        for (const auto& [name, operation] : guarded) {
            if (standard->objectName() != name)
                continue;
            auto* action = new QAction(standard->icon(), standard->text(), menu);
            action->setObjectName(name);
            action->setEnabled(standard->isEnabled());
            connect(action, &QAction::triggered, this, operation);
            menu->insertAction(standard, action);
            menu->removeAction(standard);
            standard->deleteLater();
        }
    }
    menu->popup(event->globalPos());
    event->accept();
}

void WickTextView::focusInEvent(QFocusEvent* event) {
    QTextEdit::focusInEvent(event);
    if (m_context)
        m_context->notifyFocus();
}

void WickTextView::focusOutEvent(QFocusEvent* event) {
    QTextEdit::focusOutEvent(event);
    // The last announcement is not part of what the editor is when the user comes back to it.
    if (m_announcing) {
        m_announcing = false;
        setAccessibleDescription(roleDescription());
    }
    if (m_context)
        m_context->notifyBlur();
}

// ---- selection and typing attributes follow between view and storage

void WickTextView::syncSelectionFromView() {
    // Inside a batch the storage follows its own edits; the view's cursor moves then over text
    // whose attributes are not written yet.
    if (m_syncing || m_storage->isEditing())
        return;
    const QTextCursor cursor = textCursor();
    m_syncing = true;
    m_storage->setSelectedRange(
        {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()});
    m_syncing = false;
}

void WickTextView::syncSelectionToView(TextRange range) {
    if (m_syncing)
        return;
    m_syncing = true;
    QTextCursor cursor = textCursor();
    cursor.setPosition(int(range.location));
    cursor.setPosition(int(range.end()), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    m_syncing = false;
}

TextAttributes WickTextView::typingAttributes() const {
    // The cursor's format is what typing uses; the storage's own copy may lag behind an edit
    // that moved the caret without a selection change.
    TextAttributes attributes = DocumentTextStorage::attributes(currentCharFormat());
    if (const auto style = m_storage->typingAttributes().value(TextKey::ParagraphStyle);
        style.isValid())
        attributes.insert(TextKey::ParagraphStyle, style);
    return attributes;
}

void WickTextView::setTypingAttributes(const TextAttributes& attributes) {
    // The storage tells the view only of a change; the caret's own format may differ from an
    // unchanged value, as after text inserted before the caret in other attributes.
    m_storage->setTypingAttributes(attributes);
    syncTypingAttributesToView();
}

void WickTextView::syncTypingAttributesToView() {
    // The text widget applies a current format to selected text; only a bare caret takes it.
    // Typing over a selection replaces it in the format it had.
    if (textCursor().hasSelection())
        return;
    const QSignalBlocker blocker(this);
    setCurrentCharFormat(DocumentTextStorage::charFormat(m_storage->typingAttributes()));
}

// ---- clipboard

QMimeData* WickTextView::createMimeDataFromSelection() const {
    const QTextCursor cursor = textCursor();
    const TextRange selection{cursor.selectionStart(),
                              cursor.selectionEnd() - cursor.selectionStart()};
    return ClipboardExtension::mimeData(m_storage->attributedSubstring(selection),
                                        codecOf(m_context));
}

void WickTextView::copyToClipboard() {
    routeClipboardAction(false);
}

void WickTextView::cutToClipboard() {
    routeClipboardAction(true);
}

void WickTextView::routeClipboardAction(bool cut) {
    ClipboardActions* clipboard = m_context ? m_context->clipboardExtension() : nullptr;
    if (clipboard && textCursor().hasSelection() &&
        (cut ? clipboard->cut(*m_context) : clipboard->copy(*m_context)))
        return;
    if (cut)
        QTextEdit::cut();
    else
        QTextEdit::copy();
}

// ---- paste

bool WickTextView::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasFormat(ClipboardFormat::Own) || offeredImage(*source) ||
           PasteboardReader::offersReadableContent(*source) ||
           QTextEdit::canInsertFromMimeData(source);
}

void WickTextView::insertFromMimeData(const QMimeData* source) {
    if (!source)
        return;
    // Qt places its own cursor where the content belongs (the caret, a middle click) before
    // asking for it without telling the storage: paste there.
    if (!m_storage->isEditing())
        syncSelectionFromView();
    runPastePipeline(*source);
}

std::optional<WickTextView::OfferedImage> WickTextView::offeredImage(const QMimeData& data) {
    if (data.hasUrls()) {
        const QMimeDatabase types;
        for (const QUrl& url : data.urls()) {
            if (url.isLocalFile() &&
                types.mimeTypeForFile(url.toLocalFile()).name().startsWith(QLatin1String("image/")))
                return OfferedImage{url.toLocalFile(), {}};
        }
    }
    for (const char* format : {"image/png", "image/tiff"}) {
        if (QByteArray bytes = data.data(QLatin1String(format)); !bytes.isEmpty())
            return OfferedImage{{}, std::move(bytes)};
    }
    return std::nullopt;
}

bool WickTextView::insertOfferedImage(const OfferedImage& image) {
    ImageInsertion* images = m_context ? m_context->imageExtension() : nullptr;
    if (!images)
        return false;
    return image.path.isEmpty() ? images->insertImageData(image.bytes, *m_context)
                                : images->insertImageFile(image.path, *m_context);
}

std::optional<QImage> WickTextView::imageFromMimeData(const QMimeData& data) {
    if (data.hasUrls()) {
        for (const QUrl& url : data.urls()) {
            if (auto image = imageFromFile(url))
                return image;
        }
    }
    if (auto image = decodeImage(data.data(QStringLiteral("image/png")), "PNG"))
        return image;
    return decodeImage(data.data(QStringLiteral("image/tiff")), "TIFF");
}

void WickTextView::runPastePipeline(const QMimeData& source) {
    QElapsedTimer total;
    total.start();
    debug(QStringLiteral("Paste begin"));
    if (!m_context) {
        QTextEdit::insertFromMimeData(&source);
        return;
    }
    if (m_pasteRun) {
        // One paste at a time: the one under way goes on.
        return;
    }
    m_pasteNotice->hide();
    if (m_scheduler && !m_storage->isEditing() && !source.hasFormat(ClipboardFormat::Own) &&
        !offeredImage(source)) {
        // The flavours as they are now, read once: the clipboard may change while a large
        // paste is converted.
        auto copy = std::make_shared<QMimeData>();
        qsizetype bytes = 0;
        for (const QString& format : source.formats()) {
            const QByteArray data = source.data(format);
            bytes += data.size();
            copy->setData(format, data);
        }
        if (bytes > LargePasteBytes) {
            pasteInParts(std::move(copy));
            return;
        }
    }
    // However the content goes in, it is one programmatic step, never typing.
    beginUndoStep();
    const auto closeStep = qScopeGuard([this] { endUndoStep(); });
    if (source.hasFormat(ClipboardFormat::Own)) {
        pasteInternal(source, total);
        return;
    }
    if (const auto image = offeredImage(source)) {
        // An editor without images takes nothing rather than some other flavour of the image.
        insertOfferedImage(*image);
        return;
    }
    QElapsedTimer reading;
    reading.start();
    const auto [content, label, formattingLost] =
        PasteboardReader::read(source, typingAttributes(), codecOf(m_context));
    if (!content) {
        // Inside a batch of the storage (a drop) the standard insertion would change the
        // document behind the storage's back; there nothing else is read. HTML that the
        // editor's own reader refused is not handed to the standard one, which has no limits.
        if (!m_storage->isEditing() && !source.hasHtml())
            QTextEdit::insertFromMimeData(&source);
        return;
    }
    debug(QStringLiteral("Paste readRichContent done"),
          {{"timeMs", ms(reading.nsecsElapsed())},
           {"source", label},
           {"length", QString::number(content->length())}});
    if (content->isEmpty())
        return;
    pasteContent(*content, label, total, formattingLost);
}

void WickTextView::pasteContent(const AttributedText& original, const QString& source,
                                const QElapsedTimer& total, bool formattingLost) {
    const bool truncated = original.length() > MaxPasteLength;
    AttributedText content = original;
    if (truncated) {
        warning(QStringLiteral("Paste content exceeds size limit, truncating"),
                {{"originalLength", QString::number(original.length())},
                 {"maxLength", QString::number(MaxPasteLength)},
                 {"source", source}});
        content = truncatedAtCodePoint(original, MaxPasteLength);
    }
    if (content.isEmpty())
        return;
    content.addAttribute(TextKey::PasteSource, source, content.fullRange());
    QElapsedTimer rules;
    rules.start();
    AttributedText result = m_context ? m_context->processPasteRules(content) : content;
    if (truncated) {
        debug(QStringLiteral("Paste processPasteRules (truncated) done"),
              {{"timeMs", ms(rules.nsecsElapsed())}});
    } else {
        debug(QStringLiteral("Paste processPasteRules done"),
              {{"timeMs", ms(rules.nsecsElapsed())},
               {"inputLength", QString::number(content.length())},
               {"outputLength", QString::number(result.length())}});
    }
    result.removeAttribute(TextKey::PasteSource, result.fullRange());
    result.removeAttribute(TextKey::PreAnnotated, result.fullRange());
    // Editors without the sanitising rule still must not take a javascript: or file: link in.
    result = withoutDisallowedLinks(result, QStringLiteral("paste"));
    // Refused whole, never shortened to fit.
    if (m_context && !m_context->allowsChange(m_storage->selectedRange(), result.length())) {
        debug(QStringLiteral("Paste refused by a change filter"),
              {{"length", QString::number(result.length())}});
        return;
    }
    QElapsedTimer inserting;
    inserting.start();
    const TextRange replaced = m_storage->selectedRange();
    const qsizetype before = m_storage->length();
    const auto pastedLength = [&] { return m_storage->length() - (before - replaced.length); };
    const qsizetype item = m_storage->paragraphRange({replaced.location, 0}).location;
    const bool intoListItem =
        item < before && m_storage->attribute(TextKey::ListType, item).isValid();
    {
        // Lines pasted into a list item take its list whole, or leave it: in the same edit.
        TextEditingScope edit(*m_storage);
        insertText(result, replaced);
        if (intoListItem)
            IndentExtension::settlePastedListItems(*m_storage, {replaced.location, pastedLength()});
    }
    m_storage->setSelectedRange({replaced.location + pastedLength(), 0});
    tellPasteOutcome(truncated ? std::optional<qsizetype>(original.length()) : std::nullopt,
                     formattingLost, false);
    debug(truncated ? QStringLiteral("Paste insertion (truncated) done")
                    : QStringLiteral("Paste insertion done"),
          {{"insertMs", ms(inserting.nsecsElapsed())}, {"totalMs", ms(total.nsecsElapsed())}});
}

namespace {

// Where a part that starts at `from` ends: at the first paragraph end at or past the part's
// length, if one comes soon, else at the length (never inside a surrogate pair).
qsizetype partEnd(const QString& text, qsizetype from, qsizetype length) {
    const qsizetype wanted = std::min(text.size(), from + length);
    const qsizetype limit = std::min(text.size(), from + 2 * length);
    for (qsizetype i = wanted; i < limit; ++i) {
        const QChar c = text.at(i);
        if (c == u'\n' || c == QChar(0x2029))
            return i + 1;
    }
    qsizetype end = limit;
    if (end < text.size() && end > from && text.at(end - 1).isHighSurrogate())
        --end;
    return end;
}

} // namespace

void WickTextView::cancelPaste() {
    if (m_pasteRun)
        m_pasteRun->cancelled = true;
}

void WickTextView::placePasteNotice() {
    if (m_pasteNotice->isHidden()) {
        setViewportMargins(0, 0, 0, 0);
        return;
    }
    const int height = m_pasteNotice->sizeHint().height();
    const QRect frame = contentsRect();
    m_pasteNotice->setGeometry(frame.left(), frame.top(), frame.width(), height);
    setViewportMargins(0, height, 0, 0);
    m_pasteNotice->raise();
}

void WickTextView::tellPasteOutcome(std::optional<qsizetype> cutFrom, bool formattingLost,
                                    bool stopped) {
    QStringList said;
    if (stopped)
        said << tr("Paste stopped: the text before that point is in (Undo takes it out).");
    if (cutFrom)
        said << tr("Only the first %L1 characters of %L2 were pasted: that is as much as a "
                   "template holds.")
                    .arg(MaxPasteLength)
                    .arg(*cutFrom);
    if (formattingLost)
        said << tr("Its formatting could not be read, so the text was pasted without it.");
    if (!said.isEmpty())
        m_pasteNotice->showMessage(said.join(QLatin1Char(' ')));
}

void WickTextView::pasteInParts(std::shared_ptr<QMimeData> copy) {
    auto run = std::make_shared<PasteRun>();
    run->wasReadOnly = isReadOnly();
    m_pasteRun = run;
    setReadOnly(true);
    setExtraSelections({});
    m_pasteNotice->showProgress(tr("Pasting…"), [this] { cancelPaste(); });
    Log::info(
        Log::Category::editor, QStringLiteral("Paste in parts begins"),
        {{QStringLiteral("bytes"),
          QString::number(copy->data(QStringLiteral("text/html")).size() + copy->text().size())}});
    spawn([self = QPointer<WickTextView>(this), copy, at = m_storage->selectedRange(),
           run]() -> Task<void> {
        if (self) {
            auto parts = self->runPasteParts(copy, at, run);
            co_await parts;
        }
    });
}

Task<void> WickTextView::runPasteParts(std::shared_ptr<QMimeData> data, TextRange at,
                                       std::shared_ptr<PasteRun> run) {
    const QPointer<WickTextView> self(this);
    struct Read {
        std::optional<AttributedText> text;
        QString label;
        bool formattingLost = false;
        qsizetype length = 0;
    };
    if (!m_pasteWorker)
        m_pasteWorker = std::make_unique<SerialWorker>(QStringLiteral("paste"), *m_scheduler);
    auto convert = [data, typing = typingAttributes(),
                    codec = m_context ? m_context->sharedRichTextCodec() : nullptr] {
        PasteboardReader::Result result = PasteboardReader::read(*data, typing, codec.get());
        Read read{std::move(result.text), result.source, result.formattingLost};
        if (read.text) {
            read.length = read.text->length();
            if (read.length > MaxPasteLength)
                read.text = truncatedAtCodePoint(*read.text, MaxPasteLength);
        }
        return read;
    };
    Read read;
    try {
        auto reading = m_pasteWorker->run(convert);
        read = co_await reading;
    } catch (const std::exception& error) {
        if (self)
            Log::error(Log::Category::editor, QStringLiteral("Paste could not be read"),
                       LogError(error));
    }
    if (!self)
        co_return;
    qsizetype position = at.location;
    const auto end = [&](bool stopped) {
        m_pasteRun.reset();
        applyDecorations();
        setReadOnly(run->wasReadOnly);
        m_pasteNotice->hide();
        tellPasteOutcome(read.length > MaxPasteLength ? std::optional<qsizetype>(read.length)
                                                      : std::nullopt,
                         read.formattingLost, stopped);
    };
    if (run->cancelled || !read.text || read.text->isEmpty() || !m_context) {
        end(false);
        co_return;
    }
    AttributedText content = std::move(*read.text);
    // Refused whole, never shortened to fit.
    if (!m_context->allowsChange(at, content.length())) {
        end(false);
        co_return;
    }
    const QVariant preAnnotated = content.attributesAt(0).value(TextKey::PreAnnotated);
    beginUndoStep();
    qsizetype offset = 0;
    bool first = true;
    while (offset < content.length()) {
        const qsizetype partStop = partEnd(content.string(), offset, PastePartLength);
        AttributedText part = content.mid(offset, partStop - offset);
        part.addAttribute(TextKey::PasteSource, read.label, part.fullRange());
        // A structure the reader settled stays settled in every part.
        if (preAnnotated.isValid())
            part.addAttribute(TextKey::PreAnnotated, preAnnotated, {0, 1});
        AttributedText ruled = m_context->processPasteRules(part);
        ruled.removeAttribute(TextKey::PasteSource, ruled.fullRange());
        ruled.removeAttribute(TextKey::PreAnnotated, ruled.fullRange());
        ruled = withoutDisallowedLinks(ruled, QStringLiteral("paste"));
        {
            const TextRange replaced =
                first ? at.clampedTo(m_storage->length()) : TextRange{position, 0};
            const qsizetype before = m_storage->length();
            // Every part joins the first's undo step, so one undo takes the paste back whole;
            // within the storage's batch, which keeps the document's report of it its own.
            TextEditingScope edit(*m_storage);
            std::optional<QTextCursor> join;
            if (!first) {
                join.emplace(document());
                join->joinPreviousEditBlock();
            }
            m_storage->replace(replaced, ruled);
            if (join)
                join->endEditBlock();
            position =
                std::min(m_storage->length(),
                         replaced.location + (m_storage->length() - (before - replaced.length)));
        }
        first = false;
        offset = partStop;
        m_storage->setSelectedRange({position, 0});
        if (offset >= content.length())
            break;
        m_pasteNotice->showProgress(tr("Pasting… %1%").arg(int(offset * 100 / content.length())),
                                    [this] { cancelPaste(); });
        // The next part on a later turn: painting, input and a quit come first.
        auto pause = m_scheduler->sleep(std::chrono::milliseconds(1));
        co_await pause;
        if (!self)
            co_return;
        if (run->cancelled)
            break;
    }
    endUndoStep();
    end(offset < content.length());
    debug(QStringLiteral("Paste in parts done"),
          {{"length", QString::number(position - at.location)}});
}

// Content of our own type may come from any process: it is capped, its annotations are cut to
// the pasted text and set on it before insertion, its links are checked, and it passes the
// paste rules like any other rich content (marked as already structured).
void WickTextView::pasteInternal(const QMimeData& source, const QElapsedTimer& total) {
    auto content = PasteboardReader::readOwnContent(source, typingAttributes(), codecOf(m_context));
    if (!content || content->isEmpty())
        return;
    // Cut before the annotations are set, so none reaches past the kept text.
    if (content->length() > MaxPasteLength) {
        warning(QStringLiteral("Paste content exceeds size limit, truncating"),
                {{"originalLength", QString::number(content->length())},
                 {"maxLength", QString::number(MaxPasteLength)},
                 {"source", QStringLiteral("internal")}});
        *content = truncatedAtCodePoint(*content, MaxPasteLength);
    }

    std::optional<DocumentAnnotations> annotations;
    if (auto* clipboard = m_context->clipboardExtension())
        annotations = clipboard->readAnnotations(source);
    else
        annotations = DocumentAnnotations::decode(source.data(ClipboardFormat::Own));
    const bool hasAnnotations = annotations && !annotations->isEmpty();
    if (hasAnnotations)
        clippedAnnotations(*annotations, content->length()).apply(*content);

    AttributedText structured = withoutDisallowedLinks(*content, QStringLiteral("internal paste"));
    structured.addAttribute(TextKey::PreAnnotated, true, {0, 1});

    const TextRange selection = m_storage->selectedRange();
    const qsizetype before = m_storage->length();
    pasteContent(structured, QStringLiteral("rtf"), total);
    const qsizetype inserted = m_storage->length() - (before - selection.length);
    if (inserted <= 0) {
        warning(QStringLiteral("Internal paste inserted nothing"),
                {{"length", QString::number(structured.length())}});
        return;
    }
    debug(QStringLiteral("Internal paste with annotations"),
          {{"length", QString::number(inserted)},
           {"hasAnnotations", hasAnnotations ? QStringLiteral("true") : QStringLiteral("false")}});
}

// Images of pasted or loaded text carry their bytes as document resources. Any other name is
// outside content pointing somewhere (a local file, /dev/zero): answer with nothing, and non-null,
// for QTextDocument reads a local file itself when the view's answer is null. data: URLs are
// left to it, as they hold their bytes.
QVariant WickTextView::loadResource(int type, const QUrl& name) {
    Q_UNUSED(type)
    if (name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0)
        return {};
    return QByteArray();
}

// ---- drag and drop

namespace {

// An image drag is answered with a copy at every enter and move, read afresh each time.
bool acceptImageDrag(QDragMoveEvent& event) {
    if (!WickTextView::offeredImage(*event.mimeData()))
        return false;
    event.setDropAction(Qt::CopyAction);
    event.accept();
    return true;
}

} // namespace

void WickTextView::dragEnterEvent(QDragEnterEvent* event) {
    if (!acceptImageDrag(*event))
        QTextEdit::dragEnterEvent(event);
}

void WickTextView::dragMoveEvent(QDragMoveEvent* event) {
    if (!acceptImageDrag(*event))
        QTextEdit::dragMoveEvent(event);
}

void WickTextView::endDragFeedback() {
    QDragLeaveEvent leave;
    QTextEdit::dragLeaveEvent(&leave);
}

// Content of ours lands at the drop point through the paste pipeline. A move from inside this
// view takes the dragged text away in the same undo step; dropped on itself it stays put.
// Anything the pipeline cannot read is left to the standard drop.
void WickTextView::dropEvent(QDropEvent* event) {
    const QMimeData* data = event->mimeData();
    if (!m_context || isReadOnly() || !data) {
        QTextEdit::dropEvent(event);
        return;
    }
    const auto image = offeredImage(*data);
    ImageInsertion* images = m_context->imageExtension();
    if (image && !images) {
        // An editor without images takes nothing, and a move must then delete nothing.
        endDragFeedback();
        event->ignore();
        return;
    }
    const bool readable = image || data->hasFormat(ClipboardFormat::Own) ||
                          PasteboardReader::offersReadableContent(*data);
    if (!readable) {
        QTextEdit::dropEvent(event);
        return;
    }
    endDragFeedback();
    qsizetype point = cursorForPosition(event->position().toPoint()).position();
    const bool move = !image && event->dropAction() == Qt::MoveAction &&
                      (event->source() == viewport() || event->source() == this);
    const TextRange dragged = m_storage->selectedRange();
    if (move && point >= dragged.location && point <= dragged.end()) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return;
    }
    {
        UndoStep edit(*m_context);
        if (move && !dragged.isEmpty()) {
            m_storage->replace(dragged, QString());
            if (point > dragged.location)
                point -= dragged.length;
        }
        m_storage->setSelectedRange({point, 0});
        if (image)
            insertOfferedImage(*image);
        else
            runPastePipeline(*data);
    }
    event->setDropAction(move ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
    ensureCursorVisible();
}

// ---- links

void WickTextView::mouseReleaseEvent(QMouseEvent* event) {
    QTextEdit::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || textCursor().hasSelection())
        return;
    const QPointF documentPoint =
        event->position() + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const int index = document()->documentLayout()->hitTest(documentPoint, Qt::ExactHit);
    if (index < 0 || index >= m_storage->length())
        return;
    const QVariant link = m_storage->attribute(TextKey::Link, index);
    if (link.isValid())
        clickedOnLink(link, index);
}

bool WickTextView::clickedOnLink(const QVariant& link, qsizetype charIndex) {
    QUrl url;
    if (link.metaType() == QMetaType::fromType<QUrl>())
        url = link.toUrl();
    else if (link.metaType() == QMetaType::fromType<QString>())
        url = QUrl(link.toString(), QUrl::StrictMode);
    const QString index = QString::number(charIndex);
    if (!url.isValid() || url.isEmpty()) {
        warning(QStringLiteral("Blocked click on unparseable link"), {{"charIndex", index}});
        return false;
    }
    const QString scheme = url.scheme().toLower();
    if (!allowedLinkSchemes().contains(scheme)) {
        warning(QStringLiteral("Blocked click on link with non-allowed scheme"),
                {{"scheme", url.scheme().isEmpty() ? QStringLiteral("none") : url.scheme()},
                 {"charIndex", index}});
        return false;
    }
    if (m_openLink)
        m_openLink(url);
    debug(QStringLiteral("Opened link"), {{"scheme", scheme}, {"charIndex", index}});
    return true;
}

// ---- caret scrolling

void WickTextView::scheduleCaretScroll() {
    QTimer::singleShot(0, this, &WickTextView::keepCaretVisible);
}

void WickTextView::keepCaretVisible() {
    ensureCursorVisible();
    const qsizetype length = m_storage->length();
    if (length == 0)
        return;
    QTextCursor caret(document());
    caret.setPosition(int(std::min(m_storage->selectedRange().location, length - 1)));
    const int caretBottom = cursorRect(caret).bottom();
    const int visibleBottom = viewport()->height();
    if (caretBottom <= visibleBottom - CaretScrollMargin)
        return;
    QScrollBar* bar = verticalScrollBar();
    const int wanted = bar->value() + (caretBottom - visibleBottom) + CaretScrollDistance;
    bar->setValue(std::min(wanted, bar->maximum()));
}

// ---- block backgrounds and highlights

QList<QRectF> WickTextView::lineRects(TextRange range, bool tight) const {
    QList<QRectF> rects;
    auto* layout = document()->documentLayout();
    for (QTextBlock block = document()->findBlock(int(range.location));
         block.isValid() && block.position() < range.end(); block = block.next()) {
        const QPointF origin = layout->blockBoundingRect(block).topLeft();
        const QTextLayout* text = block.layout();
        for (int i = 0; text && i < text->lineCount(); ++i) {
            const QTextLine line = text->lineAt(i);
            const qsizetype lineStart = block.position() + line.textStart();
            const qsizetype lineEnd = lineStart + line.textLength() + 1; // with its break
            const qsizetype start = std::max(range.location, lineStart);
            const qsizetype end = std::min(range.end(), lineEnd);
            if (end <= start)
                continue;
            QRectF rect = line.rect();
            if (!tight) {
                // A block's line is the text container's whole line, as wide as the text may
                // run, indents included: a quote's stripe sits in the indent, not on the text.
                rect.setLeft(document()->documentMargin() - LinePadding - origin.x());
            } else {
                const qreal left = line.cursorToX(int(start - block.position()));
                const qreal right =
                    line.cursorToX(int(std::min(end, lineEnd - 1) - block.position()));
                rect.setLeft(left);
                rect.setRight(std::max(right, left + 1));
            }
            rects.append(rect.translated(origin));
        }
    }
    return rects;
}

TextRange WickTextView::paragraphsIn(const QRectF& area) const {
    auto* layout = document()->documentLayout();
    // Blocks lie top to bottom: the first one shown is the last that starts at or above the
    // area (the layout's own hit test walks every block before the point).
    int firstShown = 0;
    for (int step = int(std::bit_floor(unsigned(document()->blockCount()))); step > 0; step /= 2) {
        const QTextBlock probe = document()->findBlockByNumber(firstShown + step);
        if (probe.isValid() && layout->blockBoundingRect(probe).top() <= area.top())
            firstShown += step;
    }
    QTextBlock block = document()->findBlockByNumber(firstShown);
    const qsizetype start = block.position();
    while (block.next().isValid() && layout->blockBoundingRect(block.next()).top() <= area.bottom())
        block = block.next();
    return {start, block.position() + block.length() - start};
}

void WickTextView::enumerateRunsIn(
    const QString& key, TextRange paragraphs,
    const std::function<void(const QVariant&, TextRange)>& visit) const {
    // Runs are reported whole, even where they reach past the area, so that a block that
    // started above the viewport keeps its full shape.
    m_storage->enumerateAttribute(key, paragraphs, [&](const QVariant& value, TextRange run) {
        if (value.isValid()) {
            TextRange whole = run;
            const QVariant same = m_storage->attribute(key, run.location, &whole);
            visit(same, whole);
        }
        return true;
    });
}

QList<WickTextView::BackgroundBox> WickTextView::blockBackgroundPlan(TextRange paragraphs) const {
    QList<BackgroundBox> plan;
    if (!m_context)
        return plan;
    for (const auto& renderer : m_context->blockBackgroundRenderers()) {
        if (!renderer)
            continue;
        enumerateRunsIn(renderer->attributeKey(), paragraphs, [&](const QVariant&, TextRange run) {
            QRectF area;
            for (const QRectF& rect : lineRects(run, false))
                area = area.united(rect);
            if (!area.isEmpty())
                plan.append({renderer, area});
        });
    }
    return plan;
}

void WickTextView::paintBlockBackgrounds(QPainter& painter, TextRange paragraphs) {
    for (const auto& [renderer, rect] : blockBackgroundPlan(paragraphs)) {
        painter.save();
        renderer->draw(painter, rect);
        painter.restore();
    }
}

void WickTextView::paintDecorations(QPainter& painter, TextRange paragraphs) {
    if (!m_context)
        return;
    // Bottom kind first, so each kind's boxes cover those below it.
    m_context->decorations().visit(paragraphs, [&](DecorationKind, const Decoration& decoration) {
        if (!decoration.background.isValid() && !decoration.outline.isValid())
            return;
        QPen outline(Qt::NoPen);
        if (decoration.outline.isValid()) {
            outline = QPen(decoration.outline, 1);
            outline.setDashPattern({3, 2});
        }
        const TextRange range = decoration.range.clampedTo(m_storage->length());
        for (const QRectF& rect : lineRects(range, true)) {
            const QRectF box = decoration.outline.isValid() ? rect.adjusted(-2, -1, 2, 1)
                                                            : rect.adjusted(-1, -0.5, 1, 0.5);
            painter.setPen(Qt::NoPen);
            painter.setBrush(decoration.background.isValid() ? QBrush(decoration.background)
                                                             : QBrush(Qt::NoBrush));
            painter.drawRoundedRect(box, 3, 3);
            if (decoration.outline.isValid()) {
                painter.setPen(outline);
                painter.setBrush(Qt::NoBrush);
                // On the pixel grid, so the dashes stay crisp.
                painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
            }
        }
    });
}

QList<QTextEdit::ExtraSelection> WickTextView::decorationSelections() const {
    QList<ExtraSelection> selections;
    if (!m_context)
        return selections;
    const qsizetype length = m_storage->length();
    // Later selections win where they overlap, so the kinds go in bottom first.
    m_context->decorations().visit({0, length}, [&](DecorationKind, const Decoration& decoration) {
        if (!decoration.foreground.isValid())
            return;
        const TextRange range = decoration.range.clampedTo(length);
        if (range.isEmpty())
            return;
        ExtraSelection selection;
        selection.cursor = QTextCursor(document());
        selection.cursor.setPosition(int(range.location));
        selection.cursor.setPosition(int(range.end()), QTextCursor::KeepAnchor);
        selection.format.setForeground(decoration.foreground);
        selections.append(selection);
    });
    return selections;
}

QList<QTextEdit::ExtraSelection> WickTextView::linkSelections() const {
    return linkSelections(linkRanges({0, m_storage->length()}));
}

QList<TextRange> WickTextView::linkRanges(TextRange within) const {
    QList<TextRange> ranges;
    // Links are anchors of the document's formats: read from its fragments, with no attributes
    // made, since this runs after every edit.
    const qsizetype end = within.end();
    for (QTextBlock block = document()->findBlock(int(within.location));
         block.isValid() && block.position() < end; block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || fragment.position() >= end ||
                fragment.position() + fragment.length() <= within.location)
                continue;
            const QTextCharFormat format = fragment.charFormat();
            if (!format.isAnchor() || format.anchorHref().isEmpty())
                continue;
            if (!ranges.isEmpty() && ranges.last().end() == fragment.position()) {
                ranges.last().length += fragment.length();
                continue;
            }
            ranges.append({fragment.position(), fragment.length()});
        }
    }
    return ranges;
}

QList<QTextEdit::ExtraSelection> WickTextView::linkSelections(const QList<TextRange>& links) const {
    QList<ExtraSelection> selections;
    selections.reserve(links.size());
    for (const TextRange& link : links) {
        ExtraSelection selection;
        selection.cursor = QTextCursor(document());
        selection.cursor.setPosition(int(link.location));
        selection.cursor.setPosition(int(link.end()), QTextCursor::KeepAnchor);
        selection.format.setForeground(linkColor());
        selection.format.setFontUnderline(true);
        selections.append(selection);
    }
    return selections;
}

void WickTextView::applyDecorations() {
    // Text colours go in as extra selections, which the widget's own cursors keep in step with
    // edits; boxes are drawn by paintEvent from the decorations themselves. Links go first, so
    // a search hit or a code colour shows over a link's blue. In a long document only the links
    // within a screen of what shows get theirs (scrolling brings the others): the widget lays out
    // and repaints every selection it is given, at once.
    const QList<TextRange> links =
        m_storage->length() > LinkLookWholeDocumentLength
            ? linkRanges(paragraphsIn(
                  QRectF(QPointF(0, verticalScrollBar()->value() - viewport()->height()),
                         QSizeF(viewport()->width(), 3 * viewport()->height()))))
            : linkRanges({0, m_storage->length()});
    setExtraSelections(linkSelections(links) + decorationSelections());
    viewport()->update();
}

void WickTextView::scheduleLinkLook() {
    // One refresh for every edit of a turn: a paste or a load is many edits.
    if (m_linkLookPending)
        return;
    m_linkLookPending = true;
    QTimer::singleShot(0, this, [this] {
        m_linkLookPending = false;
        // A paste in parts draws its links once it is in: the widget's cursors of the extra
        // selections would each be moved by every part.
        if (!m_pasteRun)
            applyDecorations();
    });
}

void WickTextView::paintEvent(QPaintEvent* event) {
    if (m_context) {
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        const QPoint scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
        painter.translate(-scroll);
        // Only the paragraphs this paint shows: a long document costs what is on screen.
        const TextRange paragraphs = paragraphsIn(QRectF(event->rect().translated(scroll)));
        paintBlockBackgrounds(painter, paragraphs);
        paintDecorations(painter, paragraphs);
    }
    QTextEdit::paintEvent(event);
}

// ---- rotors

namespace {

template <class Accept>
std::optional<TextRange> findRun(const AttributedText& text, const QString& key,
                                 std::optional<qsizetype> current, bool forwards, Accept accept) {
    QList<TextRange> runs;
    text.enumerateAttribute(key, text.fullRange(), [&](const QVariant& value, TextRange run) {
        if (value.isValid() && accept(value))
            runs.append(run);
        return true;
    });
    if (!forwards)
        std::reverse(runs.begin(), runs.end());
    for (const TextRange& run : runs) {
        if (!current)
            return run;
        if (forwards ? run.location > *current : run.location < *current)
            return run;
    }
    return std::nullopt;
}

} // namespace

std::optional<WickTextView::RotorItem>
WickTextView::headingRotorResult(std::optional<qsizetype> current, bool forwards) const {
    const AttributedText text = m_storage->attributedText();
    const auto run = findRun(text, TextKey::Heading, current, forwards, [](const QVariant& v) {
        return v.metaType().id() == QMetaType::Int || v.metaType().id() == QMetaType::LongLong;
    });
    if (!run)
        return std::nullopt;
    const QString label = QStringLiteral("Heading %1: %2")
                              .arg(text.attribute(TextKey::Heading, run->location).toLongLong())
                              .arg(text.string().mid(run->location, run->length).trimmed());
    return RotorItem{*run, label};
}

std::optional<WickTextView::RotorItem>
WickTextView::linkRotorResult(std::optional<qsizetype> current, bool forwards) const {
    const AttributedText text = m_storage->attributedText();
    const auto run =
        findRun(text, TextKey::Link, current, forwards, [](const QVariant&) { return true; });
    if (!run)
        return std::nullopt;
    QString label = text.string().mid(run->location, run->length);
    const QVariant value = text.attribute(TextKey::Link, run->location);
    if (value.metaType() == QMetaType::fromType<QUrl>())
        label += QStringLiteral(" — ") + value.toUrl().toString(QUrl::FullyEncoded);
    else if (value.metaType() == QMetaType::fromType<QString>())
        label += QStringLiteral(" — ") + value.toString();
    return RotorItem{*run, label};
}

void WickTextView::installSelectionColorOverride() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QPalette palette = QApplication::palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Highlight, QColor(0xB3, 0xD4, 0xFC));
    QApplication::setPalette(palette);
}

} // namespace penwick
