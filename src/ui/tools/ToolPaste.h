#pragma once

#include <QString>

#include <optional>

class QMimeData;

namespace penwick {

class EditorContext;
class RichTextCodec;

// What Paste in a tool's input pane read: the text as plain text, and the flavour it came from
// (for the log).
struct PastedText {
    QString plain;
    QString source;
};

// Reads what `data` holds (HTML, RTF or plain text, formatting kept) and loads it into `editor`
// as its whole text; nothing when `data` holds no text.
std::optional<PastedText> pasteIntoEditor(const QMimeData& data, const RichTextCodec* codec,
                                          EditorContext* editor);

} // namespace penwick
