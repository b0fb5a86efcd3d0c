#pragma once

#include "editor/core/DocumentAnnotations.h"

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
};

} // namespace penwick
