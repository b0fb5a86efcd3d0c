#pragma once

#include "editor/core/EditorCollaborators.h"
#include "platform/store/PersistentIdentifier.h"
#include "ui/editor/TemplateEditorView.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace penwick {

class Clock;
struct TemplateEditorMode;
class Scheduler;
class TemplateCategory;

class UserDefaults;
class TemplateStore;
class WebEditorHost;

// The main window's template editor: opens the editor over `host` for a stored template or a new
// one and removes it when it closes. One editor at a time: asking for another while one is open
// writes the open one first (its last write) and only then builds the new one, so no save can
// reach the wrong template; when that write fails the open editor stays, showing the failure. A
// change of workspace, and the program's quit, write the open editor to the library it was opened
// from, then close it; typed text is kept even where no title was given.
//
// The engine follows the preference "useWebTemplateEditor" each time an editor opens: the web
// editor when it is on and a web host is available, else the native pane. While a layer with the
// preference on exists, it tells the engine's keeper that editors may open (so it prewarms).
class TemplateEditorLayer final : public QObject {
    Q_OBJECT
public:
    struct Services {
        // The template library of the current workspace; null while there is none.
        std::function<std::shared_ptr<TemplateStore>()> currentStore;
        Scheduler* scheduler = nullptr;
        const Clock* clock = nullptr;
        UserDefaults* defaults = nullptr;
        // The process's web editor host, made (a cold open) when there is none; null when the
        // web engine cannot run here. Without it every editor uses the native pane.
        std::function<WebEditorHost*()> webEditorHost;
        // Told whether web editors may open from this layer: true while it exists with the
        // preference on, false once it goes.
        std::function<void(bool)> webEditorWanted;
    };

    TemplateEditorLayer(Services services, QWidget* host, QObject* parent = nullptr);
    ~TemplateEditorLayer() override;

    // The stored template `id` of the current workspace; false when it is not there or the open
    // editor could not be written.
    bool openTemplate(const PersistentIdentifier& id);
    // A new template in `category`.
    bool createTemplate(const std::shared_ptr<TemplateCategory>& category);

    // The workspace's library was replaced: the open editor is written to the library it was
    // opened from, then closed.
    void workspaceChanged();

    // The editor shown now, or null.
    TemplateEditorView* editor() const { return m_editor; }

signals:
    void editorChanged();

private:
    bool leaveCurrent();
    void show(TemplateEditorMode mode);
    void close();
    // The keyboard goes back where the editor was opened from; where that control went (the
    // empty state a first template replaced), to the first control of what still shows of the
    // screen around it.
    void giveKeyboardBack();

    Services m_services;
    QPointer<QWidget> m_host;
    QPointer<TemplateEditorView> m_editor;
    // The focus widget when the editor opened, then its ancestors up to the host.
    QList<QPointer<QWidget>> m_openedFrom;
};

} // namespace penwick
