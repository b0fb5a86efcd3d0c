#include "editor/view/EditorViewAssembly.h"

#include "editor/core/EditorContext.h"
#include "editor/view/TableEditingHost.h"
#include "editor/view/WickTextView.h"

namespace penwick {

EditorViewAssembly::EditorViewAssembly(const EditorCollaborators& collaborators, Preset preset,
                                       QWidget* parent)
    : EditorViewAssembly(collaborators, EditorAssembly::presetExtensions(collaborators, preset),
                         parent) {}

EditorViewAssembly::EditorViewAssembly(const EditorCollaborators& collaborators,
                                       const EditorExtensionList& extensions, QWidget* parent)
    : m_view(new WickTextView(parent)),
      m_editor(std::make_unique<EditorAssembly>(collaborators, *m_view, extensions)) {
    EditorContext& context = m_editor->context();
    // A child of the view, so it goes with it.
    m_tableEditing = new TableEditingHost(m_view, &context);
    m_menus = std::make_unique<EditorMenuHost>(*m_view, context);
}

EditorViewAssembly::~EditorViewAssembly() {
    m_menus.reset();
    m_editor.reset();
    delete m_view.data();
}

} // namespace penwick
