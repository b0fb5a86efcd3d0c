#include "editor/core/EditorContext.h"

#include "editor/core/DocumentAnnotations.h"
#include "editor/core/EditorServices.h"
#include "editor/core/LinkSafety.h"
#include "editor/core/RichTextCodec.h"
#include "logging/Log.h"
#include "palette/ThemeColors.h"
#include "platform/text/TextStorage.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScopeGuard>

#include <algorithm>

namespace penwick {

namespace {

QString milliseconds(const QElapsedTimer& timer, int decimals) {
    return QString::number(double(timer.nsecsElapsed()) / 1e6, 'f', decimals);
}

} // namespace

EditorContext::EditorContext(QObject* parent) : QObject(parent) {}

EditorContext::~EditorContext() {
    if (auto* view = textView(); view && view->editorContext() == this)
        view->setEditorContext(nullptr);
}

TextFont EditorContext::defaultFont() {
    static const TextFont font{QString(), 13.0};
    return font;
}

QColor EditorContext::defaultTextColor() {
    static const QColor color = colorFromHex(u"1D1D1F");
    return color;
}

ParagraphStyle EditorContext::defaultParagraphStyle() {
    static const ParagraphStyle style = [] {
        ParagraphStyle s;
        s.lineSpacing = 0;
        s.paragraphSpacing = 14;
        return s;
    }();
    return style;
}

TextAttributes EditorContext::defaultTypingAttributes() {
    static const TextAttributes attributes{
        {TextKey::Font, QVariant::fromValue(defaultFont())},
        {TextKey::ForegroundColor, QVariant::fromValue(defaultTextColor())},
        {TextKey::ParagraphStyle, QVariant::fromValue(defaultParagraphStyle())},
    };
    return attributes;
}

void EditorContext::setEditable(bool editable) {
    if (auto* view = textView()) {
        view->setEditable(editable);
        view->setSelectable(true);
    }
    m_isEditable = editable;
}

EditorTextView* EditorContext::textView() const {
    return m_viewObject ? m_view : nullptr;
}

void EditorContext::setTextView(EditorTextView* view) {
    const bool changed = view != textView();
    m_view = view;
    m_viewObject = view ? view->viewObject() : nullptr;
    if (changed) {
        disconnect(m_decorationsFollow);
        for (DecorationKind kind : EditorDecorations::stackingOrder)
            m_decorations.clear(kind);
        if (auto* storage = textStorage()) {
            // Connected before any change relay, so the decorations have moved by the time the
            // extensions hear of the edit.
            m_decorationsFollow =
                connect(storage, &TextStorage::edited, this,
                        [this](TextStorage::EditMask mask, TextRange range, qsizetype delta) {
                            if (mask.testFlag(TextStorage::EditedCharacters))
                                m_decorations.follow(TextChange::fromReport(range, delta));
                        });
        }
    }
    configureTextView();
    if (changed)
        emit textViewChanged();
}

TextStorage* EditorContext::textStorage() const {
    auto* view = textView();
    return view ? view->textStorage() : nullptr;
}

void EditorContext::configureTextView() {
    auto* view = textView();
    if (!view)
        return;
    view->setEditorContext(this);
    view->setEditable(m_isEditable);
    view->setBackgroundColor(m_backgroundColor);
    // An empty document that was never given a style types in the editor's own: text typed
    // without one carries no font, and the font traits (Bold, Italic) would have nothing to change.
    if (auto* storage = view->textStorage();
        storage && storage->length() == 0 && storage->typingAttributes().isEmpty())
        view->setTypingAttributes(defaultTypingAttributes());
    if (const auto& identifier = m_accessibilityId.value())
        view->setAccessibilityIdentifier(*identifier);
    if (const auto& label = m_accessibilityLabel.value())
        view->setAccessibilityLabel(*label);
}

void EditorContext::setRichTextCodec(std::shared_ptr<const RichTextCodec> codec) {
    m_codec = std::move(codec);
}

void EditorContext::clearContributions() {
    m_commands.clear();
    m_keyBindings.clear();
    m_inputRules.clear();
    m_pasteRules.clear();
}

void EditorContext::setExtensions(const EditorExtensionList& extensions) {
    EditorExtensionList sorted;
    for (const auto& extension : extensions) {
        if (extension)
            sorted.append(extension);
    }
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a->priority() < b->priority(); });
    m_extensions = sorted;
    clearContributions();
    for (const auto& extension : sorted) {
        const EditorCommandMap commands = extension->commands();
        for (auto it = commands.cbegin(); it != commands.cend(); ++it)
            m_commands.insert(it.key(), it.value());
        m_keyBindings.append(extension->keyBindings());
        m_inputRules.append(extension->inputRules());
        m_pasteRules.append(extension->pasteRules());
        extension->onCreate(*this);
    }
    emit extensionsChanged();
}

void EditorContext::teardown() {
    callHook(&EditorExtension::onDestroy);
    m_extensions.clear();
    clearContributions();
    emit extensionsChanged();
}

BlockBackgroundRendererList EditorContext::blockBackgroundRenderers() const {
    BlockBackgroundRendererList renderers;
    for (const auto& extension : m_extensions)
        renderers.append(extension->blockBackgroundRenderers());
    return renderers;
}

std::shared_ptr<EditorExtension> EditorContext::extensionNamed(const QString& name) const {
    for (const auto& extension : m_extensions) {
        if (extension->name() == name)
            return extension;
    }
    return nullptr;
}

ClipboardActions* EditorContext::clipboardExtension() const {
    return dynamic_cast<ClipboardActions*>(extensionNamed(QStringLiteral("clipboard")).get());
}

ImageInsertion* EditorContext::imageExtension() const {
    return dynamic_cast<ImageInsertion*>(extensionNamed(QStringLiteral("image")).get());
}

bool EditorContext::allowsChange(TextRange range, qsizetype replacementLength) {
    const EditorExtensionList installed = m_extensions;
    for (const auto& extension : installed) {
        auto* filter = dynamic_cast<TextChangeFilter*>(extension.get());
        if (filter && !filter->allowsChange(range, replacementLength, *this))
            return false;
    }
    return true;
}

bool EditorContext::executeCommand(const QString& name) {
    const auto command = m_commands.value(name);
    if (!command || !command->canExecute(*this))
        return false;
    UndoStep edit(*this);
    return command->execute(*this);
}

void EditorContext::updateToolbarState() {
    ToolbarState merged;
    const EditorExtensionList installed = m_extensions;
    for (const auto& extension : installed) {
        const ToolbarState state = extension->toolbarState(*this);
        for (auto it = state.cbegin(); it != state.cend(); ++it)
            merged.insert(it.key(), it.value());
    }
    m_toolbarState = merged;
    auto* view = textView();
    m_canUndo = view && view->canUndo();
    m_canRedo = view && view->canRedo();
}

void EditorContext::processInputRules(TextRange editedRange) {
    if (m_isProcessingInputRule)
        return;
    auto* storage = textStorage();
    if (!storage || storage->length() == 0)
        return;
    const qsizetype location = editedRange.location;
    if (location < 0 || location >= storage->length())
        return;
    // Every rule edits the text; the flag keeps those edits from starting the rules again.
    m_isProcessingInputRule = true;
    const qsizetype length =
        std::clamp<qsizetype>(editedRange.length, 0, storage->length() - location);
    if (attribute(TextKey::CodeBlock, location).isValid()) {
        m_isProcessingInputRule = false;
        return;
    }
    QElapsedTimer timer;
    timer.start();
    QString firedRule;
    const QList<InputRule> rules = m_inputRules;
    for (const auto& rule : rules) {
        // A rule that declined may still have changed the text; re-read it for each rule.
        auto* current = textStorage();
        if (!current)
            break;
        const QString text = current->string();
        if (location > text.size() || location + length > text.size())
            continue;
        const TextRange paragraph = AttributedText::paragraphRange(text, {location, length});
        const QString paragraphText = text.mid(paragraph.location, paragraph.length);
        const QRegularExpressionMatch match = rule.pattern.match(paragraphText);
        if (!match.hasMatch() || !rule.handler)
            continue;
        bool fired = false;
        {
            // A rule's edits, however many, are one undo step.
            UndoStep edit(*this);
            fired = rule.handler(InputRuleMatch{match, paragraph.location, paragraphText}, *this);
        }
        if (fired) {
            firedRule = rule.pattern.pattern();
            break;
        }
    }
    const double elapsedMs = double(timer.nsecsElapsed()) / 1e6;
    if (elapsedMs > 5.0 || !firedRule.isNull()) {
        Log::debug(
            Log::Category::editor, QStringLiteral("processInputRules"),
            {{QStringLiteral("timeMs"), QString::number(elapsedMs, 'f', 2)},
             {QStringLiteral("editedRange"), QStringLiteral("%1+%2").arg(location).arg(length)},
             {QStringLiteral("firedRule"), firedRule.isNull() ? QStringLiteral("none") : firedRule},
             {QStringLiteral("rulesCount"), QString::number(rules.size())}});
    }
    m_isProcessingInputRule = false;
}

AttributedText EditorContext::processPasteRules(const AttributedText& content) {
    QElapsedTimer total;
    total.start();
    AttributedText current = content;
    const QList<PasteRule> rules = m_pasteRules;
    for (const auto& rule : rules) {
        QElapsedTimer timer;
        timer.start();
        const auto result = rule.handler ? rule.handler(current, *this) : std::nullopt;
        if (result) {
            const qsizetype inputLength = current.length();
            current = *result;
            Log::debug(Log::Category::editor, QStringLiteral("pasteRule applied"),
                       {{QStringLiteral("rule"), rule.name},
                        {QStringLiteral("timeMs"), milliseconds(timer, 2)},
                        {QStringLiteral("inputLength"), QString::number(inputLength)},
                        {QStringLiteral("outputLength"), QString::number(current.length())}});
        } else {
            Log::debug(Log::Category::editor, QStringLiteral("pasteRule skipped"),
                       {{QStringLiteral("rule"), rule.name},
                        {QStringLiteral("timeMs"), milliseconds(timer, 2)}});
        }
    }
    Log::debug(Log::Category::editor, QStringLiteral("processPasteRules total"),
               {{QStringLiteral("timeMs"), milliseconds(total, 2)},
                {QStringLiteral("rulesCount"), QString::number(rules.size())}});
    return current;
}

bool EditorContext::dispatchKey(int qtKey, Qt::KeyboardModifiers modifiers) {
    // A handler may reinstall the extensions; iterate over the bindings as they were.
    const QList<KeyBinding> bindings = m_keyBindings;
    for (const auto& binding : bindings) {
        if (!binding.handler || !binding.matches(qtKey, modifiers))
            continue;
        UndoStep edit(*this);
        if (binding.handler(*this))
            return true;
    }
    return false;
}

bool EditorContext::dispatchKeyEvent(const QKeyEvent& event) {
    return dispatchKey(event.key(), event.modifiers());
}

void EditorContext::callHook(void (EditorExtension::*hook)(EditorContext&)) {
    // A hook may reinstall or tear down the extensions; call those installed when it began.
    const EditorExtensionList installed = m_extensions;
    for (const auto& extension : installed)
        ((*extension).*hook)(*this);
}

void EditorContext::notifyUpdate() {
    callHook(&EditorExtension::onUpdate);
}

void EditorContext::notifySelectionUpdate() {
    callHook(&EditorExtension::onSelectionUpdate);
}

void EditorContext::notifyFocus() {
    callHook(&EditorExtension::onFocus);
}

void EditorContext::notifyBlur() {
    callHook(&EditorExtension::onBlur);
}

void EditorContext::loadRTF(const std::optional<QByteArray>& rtf,
                            const std::optional<QByteArray>& annotations,
                            const QString& plainText) {
    auto* view = textView();
    auto* storage = textStorage();
    if (!view || !storage)
        return;
    m_isLoading = true;
    const auto loaded = qScopeGuard([this] { m_isLoading = false; });
    view->setUndoRegistrationEnabled(false);
    bool loadedRich = false;
    {
        TextEditingScope batch(*storage);
        std::optional<AttributedText> rich;
        if (rtf && m_codec)
            rich = m_codec->readAny(*rtf);
        if (rich) {
            loadedRich = true;
            storage->setAttributedText(*rich);
            stripDisallowedLinksOnLoad(*storage);
            DocumentAnnotations::decode(annotations).apply(*storage);
        } else {
            storage->setAttributedText(AttributedText(plainText, defaultTypingAttributes()));
        }
    }
    // Plain text and an empty document type on in the default style, not in whatever the
    // document held before; typing inside loaded rich text takes the style around the caret.
    if (!loadedRich || storage->length() == 0)
        view->setTypingAttributes(defaultTypingAttributes());
    view->setNeedsDisplay();
    view->setUndoRegistrationEnabled(true);
    view->removeAllUndoActions();
}

std::optional<QByteArray> EditorContext::exportRichTextData() const {
    auto* storage = textStorage();
    if (!storage || !m_codec)
        return std::nullopt;
    // Images carry their encoded bytes in the attachment itself, so nothing needs preparing.
    const AttributedText text = storage->attributedText();
    if (auto data = m_codec->writeRtfd(text))
        return data;
    return m_codec->writeRtf(text);
}

std::optional<AttributedText> EditorContext::attributedStringSnapshot() const {
    auto* storage = textStorage();
    if (!storage || storage->length() == 0)
        return std::nullopt;
    return storage->attributedText();
}

QVariant EditorContext::attribute(const QString& key, qsizetype index) const {
    auto* storage = textStorage();
    if (!storage || index < 0 || index >= storage->length())
        return {};
    return storage->attribute(key, index);
}

bool EditorContext::insertText(const AttributedText& text, TextRange replacementRange) {
    auto* view = textView();
    if (!view)
        return false;
    view->insertText(text, replacementRange);
    return true;
}

void EditorContext::announce(const QString& message) {
    if (auto* view = textView())
        view->announce(message);
}

std::optional<QRectF> EditorContext::convertFromScreen(const QRectF& rect) const {
    auto* view = textView();
    return view ? view->convertFromScreen(rect) : std::nullopt;
}

std::optional<QRectF> EditorContext::firstRect(TextRange range) const {
    auto* view = textView();
    return view ? view->firstRect(range) : std::nullopt;
}

std::optional<QRectF> EditorContext::convertToWindow(const QRectF& screenRect) const {
    auto* view = textView();
    return view ? view->convertToWindow(screenRect) : std::nullopt;
}

void EditorContext::recordEdit(TextRange range, qsizetype delta) {
    m_lastEditedRange = range;
    m_lastEditDelta = delta;
}

UndoStep::UndoStep(EditorContext& context) : m_storage(context.textStorage()) {
    if (!m_storage)
        return;
    m_view = context.textView();
    m_viewObject = m_view ? m_view->viewObject() : nullptr;
    if (m_view)
        m_view->beginUndoStep();
    m_storage->beginEditing();
}

UndoStep::~UndoStep() {
    if (m_storage)
        m_storage->endEditing();
    if (m_viewObject)
        m_view->endUndoStep();
}

} // namespace penwick
