#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace penwick {

class Style;
class StyleEditorView;
class StylesScreen;
class StylesScreenModel;
class WorkspaceManager;

// The main window's styles destination: the styles screen over the current workspace's style
// store, built again whenever the workspace manager builds a new store, and the style editor,
// which it lays over `overlayHost` (the whole signed-in window) when a card is opened.
class StylesDestination final : public QWidget {
    Q_OBJECT
public:
    struct Services {
        WorkspaceManager* workspaces = nullptr;
        // The widget the style editor covers; this destination itself when it gives none.
        std::function<QWidget*()> overlayHost;
    };

    explicit StylesDestination(Services services, QWidget* parent = nullptr);
    ~StylesDestination() override;

    StylesScreen* screen() const;
    StyleEditorView* editor() const;

    void openStyle(const std::shared_ptr<Style>& style);

Q_SIGNALS:
    // "New Style": the flow that collects samples for new styles.
    void createStyleRequested();

private:
    void rebuild();

    Services m_services;
    QPointer<StylesScreen> m_screen;
    QPointer<StylesScreenModel> m_model;
    QPointer<StyleEditorView> m_editor;
};

} // namespace penwick
