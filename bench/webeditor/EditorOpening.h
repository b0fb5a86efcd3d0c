#pragma once

#include "editor/core/RichTextCodec.h"
#include "editor/features/EditorState.h"
#include "foundation/QtScheduler.h"
#include "model/TemplateContent.h"
#include "webeditor/core/WebEditorCoordinatorRef.h"
#include "webeditor/core/WebEditorState.h"
#include "webeditor/view/WebEditorAssembly.h"
#include "webeditor/view/WebRichTextEditor.h"

#include <QWidget>

#include <memory>

namespace penwick::bench {

// A template of a few headed sections, lists and marks: a typical body, not a tiny one.
inline TemplateContent sampleTemplate() {
    QString html;
    for (int i = 0; i < 12; ++i) {
        html += QStringLiteral("<h2>Section %1</h2><p>Dear <strong>customer</strong>, thank you "
                               "for <em>writing</em> to us about order %1.</p><ul><li><p>first "
                               "point</p></li><li><p>second point</p></li></ul>")
                    .arg(i);
    }
    TemplateContent content;
    content.richBodyHTML = html;
    content.body = QStringLiteral("plain");
    return content;
}

// What the editor screen gives a web editor it opens: a shown window, the editor's states and
// the codec; open() makes the editor in it and hands it the template, as the screen does.
struct EditorOpening {
    PlatformRichTextCodec codec;
    QWidget window;
    WebEditorState state;
    EditorState editorState{QtScheduler::main()};
    WebEditorCoordinatorRef ref;

    EditorOpening() {
        window.resize(900, 700);
        window.show();
    }

    std::unique_ptr<WebRichTextEditor> open(WebEditorHost& host, const TemplateContent& content) {
        auto editor = std::make_unique<WebRichTextEditor>(
            host, state, &editorState, &ref,
            WebEditorAssembly::makeCollaborators(QtScheduler::main(), codec, nullptr), &window);
        editor->update(content, true);
        editor->resize(window.size());
        editor->show();
        return editor;
    }
};

} // namespace penwick::bench
