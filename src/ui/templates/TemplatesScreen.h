#pragma once

#include "platform/store/PersistentIdentifier.h"
#include "ui/templates/TemplatesScreenModel.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QStackedWidget;
class QVBoxLayout;

namespace penwick {

class CollectionsGalleryPage;
class PWNewItemButton;
class NotificationCenter;
class PasteService;
class PWUtilityBar;
class Scheduler;
class TemplateGridPage;
class UserDefaults;

// What the templates screen is built from.
struct TemplatesScreenDependencies {
    // The current workspace's library; the screen keeps it alive while it shows it.
    std::shared_ptr<TemplateStore> store;
    Scheduler* scheduler = nullptr;
    UserDefaults* defaults = nullptr;
    NotificationCenter* notifications = nullptr;
    // The clipboard writer the cards' Copy uses; without one Copy fails and says so in the log.
    PasteService* pasteService = nullptr;
    // Stands in for the paste service where tests write their own clipboard.
    std::function<void(const Template&)> copyToClipboard;
    // The starting colour of a new collection (0...1); random when absent.
    std::function<qreal()> randomFraction;
};

// The main window's templates destination: the search bar with "New Template" above the
// collections gallery, one open collection or the favourites, whichever the store's state says.
// Opening a template for editing and creating one are the template editor's: the screen only
// asks for them. Escape closes a card's overlay or a tile's editor, else leaves the templates'
// selection mode, else the collections'.
class TemplatesScreen final : public QWidget {
    Q_OBJECT
public:
    explicit TemplatesScreen(TemplatesScreenDependencies dependencies, QWidget* parent = nullptr);
    ~TemplatesScreen() override;

    TemplatesScreenModel& model() { return *m_model; }
    PWUtilityBar* utilityBar() const { return m_bar; }
    // The page shown now: the gallery, or a grid of templates (null when the other one shows).
    CollectionsGalleryPage* gallery() const;
    TemplateGridPage* templateGrid() const;

Q_SIGNALS:
    // The template editor is to open this template.
    void openTemplate(const penwick::PersistentIdentifier& id);
    // The template editor is to create a template in `category`.
    void createTemplate(const std::shared_ptr<penwick::TemplateCategory>& category);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void showContent();
    void buildBar();
    bool escape();
    // Whether Escape has something to close or leave now.
    bool canEscape() const;

    TemplatesScreenDependencies m_d;
    std::unique_ptr<TemplatesScreenModel> m_model;
    QVBoxLayout* m_barRow = nullptr;
    PWUtilityBar* m_bar = nullptr;
    PWNewItemButton* m_newTemplate = nullptr;
    QStackedWidget* m_pages = nullptr;
    QPointer<CollectionsGalleryPage> m_gallery;
    QPointer<TemplateGridPage> m_grid;
};

} // namespace penwick
