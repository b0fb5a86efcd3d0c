#pragma once

#include "editor/core/EditorContext.h"
#include "editor/core/HeadlessTextView.h"
#include "editor/extensions/EditorExtensions.h"
#include "editor/features/EditorAssembly.h"
#include "editor/features/EditorFeatures.h"
#include "editor/features/SlashCommandExtension.h"
#include "foundation/VirtualScheduler.h"
#include "platform/log/SystemLog.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace penwick::test {

// The full preset with the feature extensions, and slash commands added as a host adds them.
inline EditorExtensionList fullEditorWithSlashCommands(const EditorCollaborators& collaborators) {
    ExtensionCatalogue catalogue = editorExtensionCatalogue(collaborators);
    registerEditorFeatures(catalogue, collaborators);
    EditorExtensionList extensions = catalogue.fullPreset();
    extensions.append(std::make_shared<SlashCommandExtension>());
    return extensions;
}

// A headless editor typed into as the editor views do: each keystroke goes into the storage and
// the change relay runs the hooks; the scheduler's next turn runs the input rules.
struct MenusHarness : testing::Test {
    VirtualScheduler scheduler;
    EditorCollaborators collaborators{scheduler, scheduler, nullptr};
    HeadlessEditorAssembly editor{collaborators, fullEditorWithSlashCommands(collaborators)};
    HeadlessTextView* view = &editor.view();
    EditorContext& context = editor.context();

    void SetUp() override { SystemLog::shared().setEchoEnabled(false); }

    TextStorage& storage() { return view->storage(); }
    QString text() { return storage().string(); }
    qsizetype caret() { return storage().selectedRange().location; }

    void load(const QString& content, TextRange selection = {0, 0}) {
        storage().setAttributedText(
            AttributedText(content, EditorContext::defaultTypingAttributes()));
        storage().setSelectedRange(selection);
        // As a load of plain text does; the selection alone keeps them when it stays put.
        view->setTypingAttributes(EditorContext::defaultTypingAttributes());
        view->removeAllUndoActions();
    }
    void select(qsizetype location, qsizetype length = 0) {
        storage().setSelectedRange({location, length});
    }
    void type(const QString& keys) {
        for (const QChar key : keys) {
            view->type(QString(key));
            scheduler.runPending();
        }
    }
    void backspace() {
        const qsizetype at = caret();
        if (at > 0)
            view->insertText(AttributedText(), {at - 1, 1});
        scheduler.runPending();
    }
    bool key(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        return context.dispatchKey(qtKey, modifiers);
    }
};

} // namespace penwick::test
