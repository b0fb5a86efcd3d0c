#include "editor/features/EditorAssembly.h"

#include "editor/core/EditorChangeRelay.h"
#include "editor/core/EditorContext.h"
#include "editor/core/HeadlessTextView.h"
#include "editor/features/EditorFeatures.h"

namespace penwick {

EditorAssembly::EditorAssembly(const EditorCollaborators& collaborators, EditorTextView& view,
                               Preset preset)
    : EditorAssembly(collaborators, view, presetExtensions(collaborators, preset)) {}

EditorAssembly::EditorAssembly(const EditorCollaborators& collaborators, EditorTextView& view,
                               const EditorExtensionList& extensions)
    : m_context(std::make_unique<EditorContext>()) {
    m_context->setRichTextCodec(collaborators.codec);
    m_context->setTextView(&view);
    m_context->setExtensions(extensions);
    m_relay = std::make_unique<EditorChangeRelay>(*m_context, collaborators.scheduler);
}

// The relay goes before the context it reports to.
EditorAssembly::~EditorAssembly() {
    m_relay.reset();
}

EditorExtensionList EditorAssembly::presetExtensions(const EditorCollaborators& collaborators,
                                                     Preset preset) {
    return editorCatalogue(collaborators).preset(preset);
}

HeadlessEditorAssembly::HeadlessEditorAssembly(const EditorCollaborators& collaborators,
                                               Preset preset)
    : HeadlessEditorAssembly(collaborators,
                             EditorAssembly::presetExtensions(collaborators, preset)) {}

HeadlessEditorAssembly::HeadlessEditorAssembly(const EditorCollaborators& collaborators,
                                               const EditorExtensionList& extensions)
    : m_view(std::make_unique<HeadlessTextView>()),
      m_editor(std::make_unique<EditorAssembly>(collaborators, *m_view, extensions)) {}

// The editor goes before the view it edits.
HeadlessEditorAssembly::~HeadlessEditorAssembly() {
    m_editor.reset();
}

MemoryTextStorage& HeadlessEditorAssembly::storage() const {
    return m_view->storage();
}

} // namespace penwick
