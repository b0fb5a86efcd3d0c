#pragma once

#include "platform/store/PersistentIdentifier.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace penwick {

class NotificationCenter;
class PasteService;
class Scheduler;
class Template;
class TemplateCategory;
class TemplatesScreen;
class UserDefaults;
class WorkspaceManager;

// The main window's templates destination: the templates screen over the current workspace's
// template store, built again whenever the workspace manager builds a new store, so the screen
// never outlives the library it shows. It passes the screen's requests for the template editor
// on.
class TemplatesDestination final : public QWidget {
    Q_OBJECT
public:
    struct Services {
        WorkspaceManager* workspaces = nullptr;
        Scheduler* scheduler = nullptr;
        UserDefaults* defaults = nullptr;
        NotificationCenter* notifications = nullptr;
        PasteService* pasteService = nullptr;
    };

    explicit TemplatesDestination(Services services, QWidget* parent = nullptr);
    ~TemplatesDestination() override;

    // The screen shown now; null while the manager has no template store.
    TemplatesScreen* screen() const { return m_screen; }

Q_SIGNALS:
    void openTemplate(const penwick::PersistentIdentifier& id);
    void createTemplate(const std::shared_ptr<penwick::TemplateCategory>& category);

private:
    void rebuild();

    Services m_services;
    QPointer<TemplatesScreen> m_screen;
};

} // namespace penwick
