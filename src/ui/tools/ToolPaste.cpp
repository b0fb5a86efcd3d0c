#include "ui/tools/ToolPaste.h"

#include "editor/core/EditorContext.h"
#include "editor/core/RichTextCodec.h"
#include "editor/features/PasteboardReader.h"

namespace penwick {

std::optional<PastedText> pasteIntoEditor(const QMimeData& data, const RichTextCodec* codec,
                                          EditorContext* editor) {
    const PasteboardReader::Result read = PasteboardReader::read(data, TextAttributes(), codec);
    if (!read.text) {
        return std::nullopt;
    }
    std::optional<QByteArray> rtf;
    if (codec) {
        rtf = codec->writeRtf(*read.text);
    }
    PastedText pasted{read.text->string(), read.source};
    if (editor) {
        editor->loadRTF(rtf, std::nullopt, pasted.plain);
    }
    return pasted;
}

} // namespace penwick
