#include "ui/styles/StylesDestination.h"

#include "model/WorkspaceManager.h"
#include "styles/StylesAssembly.h"
#include "ui/styles/StyleCardGrid.h"
#include "ui/styles/StyleCollectionLayer.h"
#include "ui/styles/StyleEditorModel.h"
#include "ui/styles/StyleEditorView.h"
#include "ui/styles/StylesScreen.h"
#include "ui/styles/StylesScreenModel.h"

#include <QVBoxLayout>

namespace penwick {

StylesDestination::StylesDestination(Services services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)) {
    setObjectName(QStringLiteral("styles_destination"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    connect(m_services.workspaces, &WorkspaceManager::currentStoreChanged, this,
            &StylesDestination::rebuild);
    rebuild();
}

StylesDestination::~StylesDestination() {
    delete m_editor;
    delete m_layer;
    delete m_flow;
}

StylesScreen* StylesDestination::screen() const {
    return m_screen;
}

StyleEditorView* StylesDestination::editor() const {
    return m_editor;
}

StyleCollectionLayer* StylesDestination::collectionLayer() const {
    return m_layer;
}

void StylesDestination::rebuild() {
    // The editor, the collection and the screen must not outlive the store they were built over.
    delete m_editor;
    delete m_layer;
    delete m_flow;
    if (m_screen) {
        layout()->removeWidget(m_screen);
        delete m_screen;
    }
    delete m_model;
    const auto store = StylesAssembly::currentStore(*m_services.workspaces);
    if (!store) {
        return;
    }
    m_model = new StylesScreenModel(store, this);
    connect(m_model, &StylesScreenModel::openStyleRequested, this, &StylesDestination::openStyle);
    connect(m_model, &StylesScreenModel::createStyleRequested, this,
            &StylesDestination::createStyleRequested);
    m_flow = new StyleCollectionFlow(m_model->sharedStore(), m_services.collectors, this);
    connect(m_model, &StylesScreenModel::createStyleRequested, m_flow,
            &StyleCollectionFlow::openCreateStyleFlow);
    connect(m_flow, &StyleCollectionFlow::closeEditorRequested, this,
            &StylesDestination::closeEditor);
    connect(m_flow, &StyleCollectionFlow::openStyleRequested, this, &StylesDestination::openStyle);
    connect(m_flow, &StyleCollectionFlow::changed, this, [this] {
        if (!m_layer && m_flow->showsLayer()) {
            QWidget* host = m_services.overlayHost ? m_services.overlayHost() : nullptr;
            m_layer = new StyleCollectionLayer(*m_flow, host ? host : this);
        }
    });
    m_screen = new StylesScreen(*m_model, this);
    m_screen->grid()->setFaviconSource(m_services.favicons);
    layout()->addWidget(m_screen);
}

void StylesDestination::openStyle(const std::shared_ptr<Style>& style) {
    if (!style || !m_model || (m_editor && !m_editor->isHidden())) {
        return;
    }
    QWidget* host = m_services.overlayHost ? m_services.overlayHost() : nullptr;
    const auto& editors = m_services.editors;
    auto* model = new StyleEditorModel(m_model->sharedStore(), style, nullptr,
                                       editors ? &editors->scheduler : nullptr);
    connect(model, &StyleEditorModel::addSamplesRequested, this,
            [this](const std::shared_ptr<Style>& target) {
                if (m_flow) {
                    m_flow->openAddSamplesFlow(target);
                }
            });
    m_editor = new StyleEditorView(model, host ? host : this, editors);
}

void StylesDestination::closeEditor() {
    if (m_editor) {
        // Closing commits the name; the view goes on the next turn of the event loop.
        m_editor->model().close();
    }
}

} // namespace penwick
