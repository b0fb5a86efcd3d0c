#pragma once

#include "editor/core/EditorCollaborators.h"
#include "foundation/Task.h"
#include "ui/styles/StyleCollectionFlow.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace penwick {

class Style;
class StyleCollectionLayer;
class StyleEditorView;
class StylesScreen;
class StylesScreenModel;
class WorkspaceManager;

// The main window's styles destination: the styles screen over the current workspace's style
// store, built again whenever the workspace manager builds a new store; the style editor, which
// it lays over `overlayHost` (the whole signed-in window) when a card is opened; and the sample
// collections of "New Style" and of the editor's "Add sample", with their layer over the same
// host.
class StylesDestination final : public QWidget {
    Q_OBJECT
public:
    struct Services {
        WorkspaceManager* workspaces = nullptr;
        // The widget the style editor covers; this destination itself when it gives none.
        std::function<QWidget*()> overlayHost;
        // What sample collections are built over (capture, frontmost application, browser tabs,
        // naming, panel); without it "New Style" and "Add sample" collect with a bare collector.
        StyleCollectionFlow::CollaboratorSource collectors;
        // What the style editor's sample panes are built with; without them the samples are
        // shown read-only.
        std::shared_ptr<const EditorCollaborators> editors;
        // The favicons of the web sites styles are bound to; without it their tiles stay empty.
        std::function<Task<std::optional<QByteArray>>(QString host)> favicons;
    };

    explicit StylesDestination(Services services, QWidget* parent = nullptr);
    ~StylesDestination() override;

    StylesScreen* screen() const;
    StyleEditorView* editor() const;
    StyleCollectionFlow* collection() const { return m_flow; }
    StyleCollectionLayer* collectionLayer() const;

    void openStyle(const std::shared_ptr<Style>& style);

Q_SIGNALS:
    // "New Style": a sample collection for new styles has been asked for.
    void createStyleRequested();

private:
    void rebuild();
    void closeEditor();

    Services m_services;
    QPointer<StylesScreen> m_screen;
    QPointer<StylesScreenModel> m_model;
    QPointer<StyleEditorView> m_editor;
    QPointer<StyleCollectionFlow> m_flow;
    QPointer<StyleCollectionLayer> m_layer;
};

} // namespace penwick
