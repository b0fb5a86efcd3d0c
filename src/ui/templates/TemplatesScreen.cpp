#include "ui/templates/TemplatesScreen.h"

#include "crossapp/PasteService.h"
#include "kit/PWNewItemButton.h"
#include "kit/PWSearchField.h"
#include "kit/PWUtilityBar.h"
#include "model/TemplateCategory.h"
#include "ui/templates/CollectionsGalleryPage.h"
#include "ui/templates/LibraryControls.h"
#include "ui/templates/TemplateGridPage.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace penwick {

TemplatesScreen::TemplatesScreen(TemplatesScreenDependencies dependencies, QWidget* parent)
    : QWidget(parent), m_d(std::move(dependencies)),
      m_model(std::make_unique<TemplatesScreenModel>(*m_d.store, *m_d.defaults)) {
    setObjectName(QStringLiteral("templates_screen"));
    if (!m_d.copyToClipboard && m_d.pasteService) {
        PasteService* paste = m_d.pasteService;
        m_d.copyToClipboard = [paste](const Template& item) {
            paste->copyTemplateToClipboard(item);
        };
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 24, 4, 0);
    column->setSpacing(0);

    m_barRow = new QVBoxLayout;
    m_barRow->setContentsMargins(24, 0, 24, 0);
    column->addLayout(m_barRow);
    buildBar();
    connect(m_d.store.get(), &TemplateStore::searchTextChanged, this, [this] {
        if (m_bar->searchText() != m_d.store->searchText()) {
            m_bar->setSearchText(m_d.store->searchText());
        }
    });
    connect(m_model.get(), &TemplatesScreenModel::placeholderChanged, this, [this] {
        // The kit's search field takes its placeholder when it is made.
        if (m_bar->searchField()->placeholder() != m_model->searchPlaceholder()) {
            buildBar();
        }
    });

    m_pages = new QStackedWidget(this);
    column->addWidget(m_pages, 1);
    connect(m_model.get(), &TemplatesScreenModel::contentChanged, this,
            &TemplatesScreen::showContent);
    connect(m_model.get(), &TemplatesScreenModel::createTemplate, this,
            &TemplatesScreen::createTemplate);
    showContent();
}

TemplatesScreen::~TemplatesScreen() = default;

CollectionsGalleryPage* TemplatesScreen::gallery() const {
    return m_gallery;
}

TemplateGridPage* TemplatesScreen::templateGrid() const {
    return m_grid;
}

void TemplatesScreen::buildBar() {
    const bool hadFocus = m_bar && m_bar->searchField()->lineEdit()->hasFocus();
    if (m_bar) {
        m_barRow->removeWidget(m_bar);
        m_bar->hide();
        m_bar->deleteLater();
    }
    m_newTemplate =
        new PWNewItemButton(QStringLiteral("New Template"), [this] { m_model->newTemplate(); });
    m_bar = new PWUtilityBar(m_model->searchPlaceholder(), nullptr, m_newTemplate);
    m_bar->searchField()->setObjectName(QStringLiteral("templates_search"));
    m_bar->setSearchText(m_d.store->searchText());
    m_barRow->addWidget(m_bar);
    connect(m_bar, &PWUtilityBar::searchTextChanged, this,
            [this](const QString& text) { m_model->setSearchText(text); });
    if (hadFocus) {
        m_bar->searchField()->lineEdit()->setFocus();
    }
}

void TemplatesScreen::showContent() {
    QWidget* old = m_pages->currentWidget();
    // The keyboard was on the page going away: it goes on in the page that comes.
    const QWidget* focused = QApplication::focusWidget();
    const bool keyboardHere = old && focused && old->isAncestorOf(focused);
    const std::shared_ptr<TemplateCategory> from =
        m_grid && m_grid->model().mode() == TemplateGridModel::Mode::collection
            ? m_grid->model().category()
            : nullptr;
    if (keyboardHere) {
        // Not handed on to whatever follows the old page in the window meanwhile.
        QApplication::focusWidget()->clearFocus();
    }
    QWidget* page = nullptr;
    switch (m_model->content()) {
    case TemplatesScreenModel::Content::gallery: {
        auto* gallery = new CollectionsGalleryPage(*m_model, *m_d.scheduler, m_d.randomFraction);
        m_gallery = gallery;
        m_grid = nullptr;
        page = gallery;
        break;
    }
    case TemplatesScreenModel::Content::collection:
    case TemplatesScreenModel::Content::favorites: {
        const bool favorites = m_model->content() == TemplatesScreenModel::Content::favorites;
        auto* grid = new TemplateGridPage({*m_d.store,
                                           *m_d.scheduler,
                                           *m_d.defaults,
                                           *m_d.notifications,
                                           m_d.copyToClipboard,
                                           {}},
                                          favorites ? TemplateGridModel::Mode::favorites
                                                    : TemplateGridModel::Mode::collection,
                                          favorites ? nullptr : m_d.store->selectedCategory());
        connect(grid, &TemplateGridPage::openTemplate, this, &TemplatesScreen::openTemplate);
        connect(grid, &TemplateGridPage::createTemplate, this, &TemplatesScreen::createTemplate);
        m_grid = grid;
        m_gallery = nullptr;
        page = grid;
        break;
    }
    }
    m_pages->addWidget(page);
    m_pages->setCurrentWidget(page);
    if (keyboardHere) {
        if (m_gallery) {
            m_gallery->takeKeyboard(from);
        } else if (m_grid) {
            m_grid->takeKeyboard();
        }
    }
    if (old) {
        m_pages->removeWidget(old);
        old->deleteLater();
    }
    Q_EMIT m_model->placeholderChanged();
}

bool TemplatesScreen::escape() {
    if (m_grid && m_grid->escape()) {
        return true;
    }
    if (m_gallery && m_gallery->escape()) {
        return true;
    }
    return m_model->escape();
}

bool TemplatesScreen::canEscape() const {
    return (m_grid && m_grid->model().overlayId()) ||
           (m_gallery &&
            (m_gallery->rename().isEditing() || m_gallery->newCollection().isEditing())) ||
           m_d.store->selection().isActive() || m_d.store->categorySelection().isActive();
}

bool TemplatesScreen::event(QEvent* event) {
    // Escape reaches the screen before a focused child (the search field) swallows it.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            if (canEscape()) {
                event->accept();
                return true;
            }
        }
    }
    return QWidget::event(event);
}

void TemplatesScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && escape()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace penwick
