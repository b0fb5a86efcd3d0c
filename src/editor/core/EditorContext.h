#pragma once

#include "editor/core/EditorDecorations.h"
#include "editor/core/EditorExtension.h"
#include "editor/core/EditorTextView.h"
#include "platform/text/TextAttributes.h"
#include "platform/text/TextStorage.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QProperty>

#include <memory>
#include <optional>
#include <typeinfo>

class QKeyEvent;

namespace penwick {

class ClipboardActions;
class ImageInsertion;
class RichTextCodec;

// The registry and dispatcher of one rich-text editor: its extensions in priority order, the
// commands, key bindings, input and paste rules gathered from them, the toolbar and undo flags,
// and the settings it pushes into its text view. Main thread only.
//
// It holds its extensions strongly and its text view weakly; it never owns the document, which
// is the view's text storage. No operation throws: without a view, storage or command it does
// nothing and answers false or nothing.
//
// Its state is observable per property. Observers bind through the bindables, which are read
// only: the four view settings are written through their setters, everything else changes only
// as the editor works. An equal write notifies nobody.
class EditorContext : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isEditable READ isEditable WRITE setEditable NOTIFY isEditableChanged BINDABLE
                   bindableIsEditable)
    Q_PROPERTY(
        QColor textViewBackgroundColor READ textViewBackgroundColor WRITE setTextViewBackgroundColor
            NOTIFY textViewBackgroundColorChanged BINDABLE bindableTextViewBackgroundColor)
    Q_PROPERTY(
        std::optional<QString> textViewAccessibilityIdentifier READ textViewAccessibilityIdentifier
            WRITE setTextViewAccessibilityIdentifier NOTIFY textViewAccessibilityIdentifierChanged
                BINDABLE bindableTextViewAccessibilityIdentifier)
    Q_PROPERTY(std::optional<QString> textViewAccessibilityLabel READ textViewAccessibilityLabel
                   WRITE setTextViewAccessibilityLabel NOTIFY textViewAccessibilityLabelChanged
                       BINDABLE bindableTextViewAccessibilityLabel)
    Q_PROPERTY(penwick::ToolbarState toolbarState READ toolbarState NOTIFY toolbarStateChanged
                   BINDABLE bindableToolbarState)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY canUndoChanged BINDABLE bindableCanUndo)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY canRedoChanged BINDABLE bindableCanRedo)
    Q_PROPERTY(bool isProcessingInputRule READ isProcessingInputRule NOTIFY
                   isProcessingInputRuleChanged BINDABLE bindableIsProcessingInputRule)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged BINDABLE bindableIsLoading)
    Q_PROPERTY(std::optional<penwick::TextRange> lastEditedRange READ lastEditedRange NOTIFY
                   lastEditedRangeChanged BINDABLE bindableLastEditedRange)
    Q_PROPERTY(qsizetype lastEditDelta READ lastEditDelta NOTIFY lastEditDeltaChanged BINDABLE
                   bindableLastEditDelta)
public:
    explicit EditorContext(QObject* parent = nullptr);
    ~EditorContext() override;

    // --- shared defaults
    static TextFont defaultFont();
    static QColor defaultTextColor();
    static ParagraphStyle defaultParagraphStyle();
    // Font, foreground colour and paragraph style: the style of plain text loaded into the
    // editor and of line breaks that block extensions insert.
    static TextAttributes defaultTypingAttributes();

    // --- settings pushed into the view (equal writes notify nobody)
    bool isEditable() const { return m_isEditable; }
    // Reaches the view at once (also when equal); the other settings at configureTextView().
    void setEditable(bool editable);
    QBindable<bool> bindableIsEditable() const { return &m_isEditable; }
    QColor textViewBackgroundColor() const { return m_backgroundColor; }
    void setTextViewBackgroundColor(const QColor& color) { m_backgroundColor = color; }
    QBindable<QColor> bindableTextViewBackgroundColor() const { return &m_backgroundColor; }
    std::optional<QString> textViewAccessibilityIdentifier() const { return m_accessibilityId; }
    void setTextViewAccessibilityIdentifier(const std::optional<QString>& identifier) {
        m_accessibilityId = identifier;
    }
    QBindable<std::optional<QString>> bindableTextViewAccessibilityIdentifier() const {
        return &m_accessibilityId;
    }
    std::optional<QString> textViewAccessibilityLabel() const { return m_accessibilityLabel; }
    void setTextViewAccessibilityLabel(const std::optional<QString>& label) {
        m_accessibilityLabel = label;
    }
    QBindable<std::optional<QString>> bindableTextViewAccessibilityLabel() const {
        return &m_accessibilityLabel;
    }

    // The view, or null once it is gone. Setting it always runs configureTextView(), which also
    // gives an empty document that has no typing attributes the default ones.
    EditorTextView* textView() const;
    void setTextView(EditorTextView* view);
    TextStorage* textStorage() const;
    void configureTextView();

    // The looks features give stretches of text outside the document (search hits, personal
    // data, code colours), kept in step with the edits of the current view's storage.
    EditorDecorations& decorations() { return m_decorations; }
    const EditorDecorations& decorations() const { return m_decorations; }

    // The RTF reader and writer of loadRTF/exportRichTextData and of the view's clipboard, as the
    // editor's assembly gives it; with none the context reads plain text only and exports
    // nothing.
    void setRichTextCodec(std::shared_ptr<const RichTextCodec> codec);
    const RichTextCodec* richTextCodec() const { return m_codec.get(); }
    std::shared_ptr<const RichTextCodec> sharedRichTextCodec() const { return m_codec; }

    // --- extensions
    void setExtensions(const EditorExtensionList& extensions);
    void teardown();
    const EditorExtensionList& extensions() const { return m_extensions; }
    const EditorCommandMap& commandRegistry() const { return m_commands; }
    const QList<KeyBinding>& allKeyBindings() const { return m_keyBindings; }
    const QList<InputRule>& allInputRules() const { return m_inputRules; }
    const QList<PasteRule>& allPasteRules() const { return m_pasteRules; }
    BlockBackgroundRendererList blockBackgroundRenderers() const;

    // The first installed extension whose class is exactly T.
    template <class T> std::shared_ptr<T> extension() const {
        for (const auto& installed : m_extensions) {
            if (!installed)
                continue;
            const EditorExtension& object = *installed;
            if (typeid(object) == typeid(T))
                return std::static_pointer_cast<T>(installed);
        }
        return nullptr;
    }
    // The first installed extension named `name`.
    std::shared_ptr<EditorExtension> extensionNamed(const QString& name) const;
    // The clipboard ("clipboard") and image ("image") extensions through the interfaces the
    // text view uses; null when not installed.
    ClipboardActions* clipboardExtension() const;
    ImageInsertion* imageExtension() const;

    // Whether every installed TextChangeFilter lets `range` of the text be replaced by
    // `replacementLength` units; true when none is installed.
    bool allowsChange(TextRange range, qsizetype replacementLength);

    // --- commands, toolbar and rules
    // A command runs inside one UndoStep, so whatever it changes is one undo step.
    bool executeCommand(const QString& name);
    ToolbarState toolbarState() const { return m_toolbarState; }
    QBindable<ToolbarState> bindableToolbarState() const { return &m_toolbarState; }
    bool canUndo() const { return m_canUndo; }
    QBindable<bool> bindableCanUndo() const { return &m_canUndo; }
    bool canRedo() const { return m_canRedo; }
    QBindable<bool> bindableCanRedo() const { return &m_canRedo; }
    void updateToolbarState();
    bool isProcessingInputRule() const { return m_isProcessingInputRule; }
    QBindable<bool> bindableIsProcessingInputRule() const { return &m_isProcessingInputRule; }
    void processInputRules(TextRange editedRange);
    AttributedText processPasteRules(const AttributedText& content);
    // Tries the key bindings in order; true when a handler consumed the event. Each handler runs
    // inside one UndoStep, as commands do.
    bool dispatchKeyEvent(const QKeyEvent& event);
    bool dispatchKey(int qtKey, Qt::KeyboardModifiers modifiers);

    // --- the hooks the editor views call
    void notifyUpdate();
    void notifySelectionUpdate();
    void notifyFocus();
    void notifyBlur();

    // --- document access
    // Replaces the whole document, as one load: no input rule runs over the loaded text, and
    // the loaded document has nothing to undo. Plain text and an empty document leave the
    // default typing attributes.
    void loadRTF(const std::optional<QByteArray>& rtf, const std::optional<QByteArray>& annotations,
                 const QString& plainText);
    std::optional<QByteArray> exportRichTextData() const;
    // Nothing without a view or storage, and for an empty document.
    std::optional<AttributedText> attributedStringSnapshot() const;
    // Invalid when there is no storage, the index is outside the text or the key is absent.
    QVariant attribute(const QString& key, qsizetype index) const;
    // An undoable edit as typing makes it; false without a view.
    bool insertText(const AttributedText& text, TextRange replacementRange);
    void announce(const QString& message);
    std::optional<QRectF> convertFromScreen(const QRectF& rect) const;
    // The view's screen rectangle of the first line of `range` (see EditorTextView::firstRect).
    std::optional<QRectF> firstRect(TextRange range) const;
    std::optional<QRectF> convertToWindow(const QRectF& screenRect) const;
    // True while loadRTF replaces the document.
    bool isLoading() const { return m_isLoading; }
    QBindable<bool> bindableIsLoading() const { return &m_isLoading; }

    // --- the record of the last edit, written by the change relay after each storage edit
    std::optional<TextRange> lastEditedRange() const { return m_lastEditedRange; }
    QBindable<std::optional<TextRange>> bindableLastEditedRange() const {
        return &m_lastEditedRange;
    }
    qsizetype lastEditDelta() const { return m_lastEditDelta; }
    QBindable<qsizetype> bindableLastEditDelta() const { return &m_lastEditDelta; }

signals:
    void isEditableChanged();
    void textViewBackgroundColorChanged();
    void textViewAccessibilityIdentifierChanged();
    void textViewAccessibilityLabelChanged();
    void textViewChanged();
    void extensionsChanged();
    void toolbarStateChanged();
    void canUndoChanged();
    void canRedoChanged();
    void isProcessingInputRuleChanged();
    void isLoadingChanged();
    void lastEditedRangeChanged();
    void lastEditDeltaChanged();

private:
    // The relay is this context's own change handling: it alone records the last edit.
    friend class EditorChangeRelay;
    void recordEdit(TextRange range, qsizetype delta);

    void clearContributions();
    void callHook(void (EditorExtension::*hook)(EditorContext&));

    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(EditorContext, bool, m_isEditable, true,
                                         &EditorContext::isEditableChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(EditorContext, QColor, m_backgroundColor,
                                         QColor(Qt::white),
                                         &EditorContext::textViewBackgroundColorChanged)
    Q_OBJECT_BINDABLE_PROPERTY(EditorContext, std::optional<QString>, m_accessibilityId,
                               &EditorContext::textViewAccessibilityIdentifierChanged)
    Q_OBJECT_BINDABLE_PROPERTY(EditorContext, std::optional<QString>, m_accessibilityLabel,
                               &EditorContext::textViewAccessibilityLabelChanged)
    QPointer<QObject> m_viewObject;
    EditorTextView* m_view = nullptr;
    EditorDecorations m_decorations;
    QMetaObject::Connection m_decorationsFollow;
    std::shared_ptr<const RichTextCodec> m_codec;

    EditorExtensionList m_extensions;
    EditorCommandMap m_commands;
    QList<KeyBinding> m_keyBindings;
    QList<InputRule> m_inputRules;
    QList<PasteRule> m_pasteRules;

    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(EditorContext, bool, m_isProcessingInputRule, false,
                                         &EditorContext::isProcessingInputRuleChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(EditorContext, bool, m_isLoading, false,
                                         &EditorContext::isLoadingChanged)
    Q_OBJECT_BINDABLE_PROPERTY(EditorContext, ToolbarState, m_toolbarState,
                               &EditorContext::toolbarStateChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(EditorContext, bool, m_canUndo, false,
                                         &EditorContext::canUndoChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(EditorContext, bool, m_canRedo, false,
                                         &EditorContext::canRedoChanged)
    Q_OBJECT_BINDABLE_PROPERTY(EditorContext, std::optional<TextRange>, m_lastEditedRange,
                               &EditorContext::lastEditedRangeChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(EditorContext, qsizetype, m_lastEditDelta, 0,
                                         &EditorContext::lastEditDeltaChanged)
};

// Every programmatic edit of the document goes through one of these: one batch on the text
// storage, which the live document records as one undo step beside the user's typing. Without
// a storage it is inert and `storage()` is null.
class UndoStep {
public:
    explicit UndoStep(EditorContext& context);
    ~UndoStep();
    UndoStep(const UndoStep&) = delete;
    UndoStep& operator=(const UndoStep&) = delete;

    TextStorage* storage() const { return m_storage; }
    explicit operator bool() const { return m_storage != nullptr; }

private:
    QPointer<TextStorage> m_storage;
    QPointer<QObject> m_viewObject;
    EditorTextView* m_view = nullptr;
};

} // namespace penwick
