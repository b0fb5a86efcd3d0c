#pragma once

#include "editor/core/EditorContext.h"
#include "editor/core/HeadlessTextView.h"
#include "editor/extensions/EditorExtensions.h"
#include "platform/log/SystemLog.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace penwick::test {

// A headless editor with the full preset installed, typed into as the editor views do: each
// keystroke goes into the storage, then the input rules run over the edited paragraph.
struct EditorHarness : testing::Test {
    std::unique_ptr<HeadlessTextView> view = std::make_unique<HeadlessTextView>();
    EditorContext context;

    void SetUp() override {
        SystemLog::shared().setEchoEnabled(false);
        context.setTextView(view.get());
        context.setExtensions(editorExtensionCatalogue().fullPreset());
    }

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
            const qsizetype at = storage().selectedRange().location;
            view->type(QString(key));
            context.processInputRules({at, 1});
            context.notifyUpdate();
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
