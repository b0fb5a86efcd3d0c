#pragma once

#include "editor/features/EditorAssembly.h"
#include "editor/view/EditorMenuHost.h"
#include "editor/view/TableEditingHost.h"
#include "editor/view/WickTextView.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace penwick {

// The live editor as the user meets it: a WickTextView with the editor assembly over it, which
// draws the editor's decorations (search hits, code colours, personal data), and tables edited
// in place. The view may be placed in a layout; whoever deletes it first (its parent or this
// assembly) deletes it once.
//
// An image the editor refuses (too large, unreadable) is told to the user: by default in a
// warning over the view's window, or through `showImageWarning` when the host sets it. The
// "insertImage" command asks for a file with the system's file dialog.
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

    // The host's way to tell a refused image (a title and a sentence); unset, a warning shows
    // over the view's window.
    std::function<void(const QString& title, const QString& message)> showImageWarning;

private:
    void wireImages();

    QPointer<WickTextView> m_view;
    QPointer<TableEditingHost> m_tableEditing;
    std::unique_ptr<EditorAssembly> m_editor;
    std::unique_ptr<EditorMenuHost> m_menus;
    std::unique_ptr<QObject> m_wiring;
};

} // namespace penwick
