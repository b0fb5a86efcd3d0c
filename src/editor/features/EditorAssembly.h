#pragma once

#include "editor/core/EditorCollaborators.h"
#include "editor/core/ExtensionCatalogue.h"

#include <memory>

namespace penwick {

class EditorChangeRelay;
class EditorContext;
class EditorTextView;
class HeadlessTextView;
class MemoryTextStorage;

// One editor over a text view, built from its collaborators: the context holding the codec and
// the extensions, the view's text storage as the document, and the change relay that after each
// change records it, calls the extensions' hooks and runs the input rules of typed characters
// on the scheduler's next turn or before the next key, whichever comes first.
// Every editor of the program is made this way, so the live view, headless code and tests run
// the same wiring. The view is not owned and may go first; the context then has none.
class EditorAssembly {
public:
    using Preset = ExtensionCatalogue::Preset;

    EditorAssembly(const EditorCollaborators& collaborators, EditorTextView& view, Preset preset);
    // An editor with its own set of extensions in place of a preset.
    EditorAssembly(const EditorCollaborators& collaborators, EditorTextView& view,
                   const EditorExtensionList& extensions);
    ~EditorAssembly();
    EditorAssembly(const EditorAssembly&) = delete;
    EditorAssembly& operator=(const EditorAssembly&) = delete;

    EditorContext& context() const { return *m_context; }
    EditorChangeRelay& relay() const { return *m_relay; }

    // New instances of a preset's members, made by the editor's whole catalogue (editorCatalogue).
    static EditorExtensionList presetExtensions(const EditorCollaborators& collaborators,
                                                Preset preset);

private:
    std::unique_ptr<EditorContext> m_context;
    std::unique_ptr<EditorChangeRelay> m_relay;
};

// An editor without a window: the assembly over an in-memory view it owns. What headless code
// edits documents with, and what the extensions are tested on.
class HeadlessEditorAssembly {
public:
    using Preset = ExtensionCatalogue::Preset;

    explicit HeadlessEditorAssembly(const EditorCollaborators& collaborators,
                                    Preset preset = Preset::full);
    HeadlessEditorAssembly(const EditorCollaborators& collaborators,
                           const EditorExtensionList& extensions);
    ~HeadlessEditorAssembly();

    HeadlessTextView& view() const { return *m_view; }
    MemoryTextStorage& storage() const;
    EditorContext& context() const { return m_editor->context(); }

private:
    std::unique_ptr<HeadlessTextView> m_view;
    std::unique_ptr<EditorAssembly> m_editor;
};

} // namespace penwick
