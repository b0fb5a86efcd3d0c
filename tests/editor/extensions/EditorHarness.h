#pragma once

#include "editor/core/EditorContext.h"
#include "editor/core/HeadlessTextView.h"
#include "editor/extensions/EditorExtensions.h"
#include "editor/features/EditorAssembly.h"
#include "foundation/VirtualScheduler.h"
#include "platform/log/SystemLog.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace penwick::test {

// A headless editor with the full preset installed, built by the editor assembly and typed into
// as the editor views do: each keystroke goes into the storage, the change relay runs the hooks
// and queues the input rules, and the scheduler's next turn runs them.
struct EditorHarness : testing::Test {
    VirtualScheduler scheduler;
    EditorCollaborators collaborators{scheduler, scheduler,
                                      std::make_shared<PlatformRichTextCodec>()};
    HeadlessEditorAssembly editor{collaborators};
    HeadlessTextView* view = &editor.view();
    EditorContext& context = editor.context();

    void SetUp() override { SystemLog::shared().setEchoEnabled(false); }

    TextStorage& storage() { return view->storage(); }
    QString text() { return storage().string(); }

    void load(const AttributedText& content, TextRange selection = {0, 0}) {
        storage().setAttributedText(content);
        storage().setSelectedRange(selection);
        storage().setTypingAttributes(EditorContext::defaultTypingAttributes());
    }
    void load(const QString& content, TextRange selection = {0, 0}) {
        load(AttributedText(content, EditorContext::defaultTypingAttributes()), selection);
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

    QVariant at(const QString& key, qsizetype index) { return storage().attribute(key, index); }
    TextFont fontAt(qsizetype index) { return at(TextKey::Font, index).value<TextFont>(); }
    ParagraphStyle styleAt(qsizetype index) {
        return at(TextKey::ParagraphStyle, index).value<ParagraphStyle>();
    }
    bool run(const QString& command) { return context.executeCommand(command); }
    QString lastAnnouncement() {
        return view->announcements().isEmpty() ? QString() : view->announcements().last();
    }
};

} // namespace penwick::test
