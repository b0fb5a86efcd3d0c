#pragma once

#include "editor/core/EditorClipboard.h"
#include "editor/core/EditorExtension.h"
#include "editor/core/EditorServices.h"

#include <QString>

#include <optional>

class QMimeData;

namespace penwick {

class RichTextCodec;

// Copy and cut of the native editor, and "Copy as Markdown" on Ctrl+Shift+C.
//
// A copy puts one clipboard item holding the selection in four flavours: our own type (the
// selection's DocumentAnnotations as UTF-8 JSON, ranges from the selection's start), RTF, HTML
// (the HTML serializer's) and plain text. Programs that understand only RTF, HTML or text get
// those; our editor gets back the structure RTF cannot hold. A selection with attachments also
// carries our image-carrying RTF container, which keeps tables, rules and image bytes.
//
// Every preset holds it. The text view sends its copy and cut here through ClipboardActions and
// reads our type's annotations back through readAnnotations when it pastes. Main thread only.
class ClipboardExtension final : public EditorExtension, public ClipboardActions {
public:
    static inline const QString clipboardType = ClipboardFormat::Own;
    static inline const QString extensionName = QStringLiteral("clipboard");

    QString name() const override { return extensionName; }
    int priority() const override;
    QList<KeyBinding> keyBindings() override;

    // False, with the clipboard untouched, without a view or storage or with an empty selection.
    bool copy(EditorContext& context) override;
    // Copies, then deletes the selection when the view lets it change (an editable view whose
    // change filters allow it), as one undo step. True whenever the copy was made.
    bool cut(EditorContext& context) override;
    // Replaces the clipboard with the selection as Markdown, in plain text only.
    bool copyAsMarkdown(EditorContext& context);
    // The annotations of our own type, or nothing when it is absent, empty or unreadable.
    std::optional<DocumentAnnotations> readAnnotations(const QMimeData& data) override;

    // The flavours of `copied` as one new item, the one writer of what the editor copies and
    // drags. Each flavour is left out when it cannot be made; the plain text always stands.
    static QMimeData* mimeData(const AttributedText& copied, const RichTextCodec* codec);
};

} // namespace penwick
