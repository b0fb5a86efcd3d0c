#pragma once

#include "editor/core/EditorContext.h"
#include "editor/core/HeadlessTextView.h"
#include "editor/extensions/EditorExtensions.h"
#include "editor/features/EditorAssembly.h"
#include "editor/features/EditorFeatures.h"
#include "foundation/VirtualScheduler.h"
#include "platform/log/SystemLog.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace penwick::test {

// The extensions of a preset with this library's features among them, as the app makes them.
inline EditorExtensionList featurePreset(const EditorCollaborators& collaborators,
                                         ExtensionCatalogue::Preset preset) {
    ExtensionCatalogue catalogue = editorExtensionCatalogue(collaborators);
    registerEditorFeatures(catalogue, collaborators);
    return catalogue.preset(preset);
}

// A headless editor of the full preset with the features, on a virtual clock.
struct FeatureEditor : testing::Test {
    VirtualScheduler scheduler;
    EditorCollaborators collaborators{scheduler, scheduler, nullptr};
    HeadlessEditorAssembly editor{collaborators,
                                  featurePreset(collaborators, ExtensionCatalogue::Preset::full)};
    HeadlessTextView& view = editor.view();
    EditorContext& context = editor.context();

    void SetUp() override { SystemLog::shared().setEchoEnabled(false); }

    MemoryTextStorage& storage() { return view.storage(); }
    QString text() { return storage().string(); }
    void load(const QString& content, qsizetype caret = 0) {
        storage().setAttributedText(
            AttributedText(content, EditorContext::defaultTypingAttributes()));
        view.removeAllUndoActions();
        storage().setSelectedRange({caret, 0});
    }
    QList<TextRange> decorated(DecorationKind kind) {
        QList<TextRange> ranges;
        for (const Decoration& d : context.decorations().decorations(kind))
            ranges.append(d.range);
        return ranges;
    }
};

} // namespace penwick::test
