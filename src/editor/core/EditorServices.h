#pragma once

#include "editor/core/DocumentAnnotations.h"
#include "platform/text/TextRange.h"

#include <optional>

class QImage;
class QMimeData;

namespace penwick {

class EditorContext;

// What the text view asks of the clipboard extension. That extension implements this beside
// EditorExtension; the view finds it through EditorContext::clipboardExtension().
class ClipboardActions {
public:
    virtual ~ClipboardActions() = default;
    // True when the request was handled; false sends it to the standard copy or cut.
    virtual bool copy(EditorContext& context) = 0;
    virtual bool cut(EditorContext& context) = 0;
    // The annotations carried by our own clipboard type, or nothing.
    virtual std::optional<DocumentAnnotations> readAnnotations(const QMimeData& data) = 0;
};

// What the text view asks of the image extension (paste and drop of images).
class ImageInsertion {
public:
    virtual ~ImageInsertion() = default;
    // Checks the image and inserts it at the selection.
    virtual bool insertImage(const QImage& image, EditorContext& context) = 0;
    // Encoded bytes and image files: checked by their size and header before anything decodes,
    // refused with a word to the user (too large, unreadable), else inserted at the selection.
    virtual bool insertImageData(const QByteArray& data, EditorContext& context) = 0;
    virtual bool insertImageFile(const QString& path, EditorContext& context) = 0;
};

// An extension that may refuse an edit before it reaches the document (a length cap). The text
// views ask every installed filter through EditorContext::allowsChange before typing, pasting or
// dropping changes the text; an edit is made only when all of them allow it.
class TextChangeFilter {
public:
    virtual ~TextChangeFilter() = default;
    // Whether replacing `range` of the current text by `replacementLength` UTF-16 units may go
    // ahead.
    virtual bool allowsChange(TextRange range, qsizetype replacementLength,
                              EditorContext& context) = 0;
};

} // namespace penwick
