#pragma once

#include "editor/features/EditorAssembly.h"
#include "editor/view/EditorMenuHost.h"
#include "editor/view/TableEditingHost.h"
#include "editor/view/WickTextView.h"

#include <QPointer>

#include <memory>

namespace penwick {

// The live editor as the user meets it: a WickTextView with the editor assembly over it, which
// draws the editor's decorations (search hits, code colours, personal data), and tables edited
// in place. The view may be placed in a layout; whoever deletes it first (its parent or this
// assembly) deletes it once.
class EditorViewAssembly {
public:
    using Preset = ExtensionCatalogue::Preset;

    EditorViewAssembly(const EditorCollaborators& collaborators, Preset preset,
                       QWidget* parent = nullptr);
    EditorViewAssembly(const EditorCollaborators& collaborators,
                       const EditorExtensionList& extensions, QWidget* parent = nullptr);
    ~EditorViewAssembly();
    EditorViewAssembly(const EditorViewAssembly&) = delete;
    EditorViewAssembly& operator=(const EditorViewAssembly&) = delete;

    // Valid while the view lives.
    WickTextView& view() const { return *m_view; }
    EditorContext& context() const { return m_editor->context(); }
    TableEditingHost& tableEditing() const { return *m_tableEditing; }
    // The bubble menu, slash command panel and link popover of this editor.
    EditorMenuHost& menus() const { return *m_menus; }

private:
    QPointer<WickTextView> m_view;
    QPointer<TableEditingHost> m_tableEditing;
    std::unique_ptr<EditorAssembly> m_editor;
    std::unique_ptr<EditorMenuHost> m_menus;
};

} // namespace penwick
