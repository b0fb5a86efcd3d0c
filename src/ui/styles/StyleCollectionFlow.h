#pragma once

#include "styles/StyleSampleCollectorCoordinator.h"

#include <QObject>

#include <functional>
#include <memory>

namespace penwick {

class Style;
class StyleStore;

// The main window's part in a sample collection: it starts one collector at a time, either to
// make new styles or to add samples to one style, covers the window with the introduction layer
// while the collector collects, and when the collection ends opens the resulting style in the
// style editor (the first new style; the extended style; after a cancelled or failed add, the
// style it was adding to, unless that style has been deleted meanwhile). A request to start
// while a collector is set, its result page included, is ignored. Main thread only.
class StyleCollectionFlow final : public QObject {
    Q_OBJECT
public:
    // Everything a collector needs but the store, the target style and the panel's state.
    using CollaboratorSource = std::function<StyleSampleCollectorCoordinator::Collaborators()>;

    StyleCollectionFlow(std::shared_ptr<StyleStore> store, CollaboratorSource collaborators,
                        QObject* parent = nullptr);
    ~StyleCollectionFlow() override;

    void openCreateStyleFlow();
    void openAddSamplesFlow(const std::shared_ptr<Style>& style);

    // A collector is set, from its start until it reports how the collection ended.
    bool isCollecting() const { return m_collector != nullptr; }
    StyleSampleCollectorCoordinator* collector() const { return m_collector.get(); }
    StyleSampleCollectorState* collectorState() const { return m_state.get(); }
    // The introduction layer is up, and whether it takes clicks.
    bool showsLayer() const { return m_showLayer; }
    bool layerTakesInput() const { return m_layerTakesInput; }

    // The introduction's Cancel (and Escape): with captured samples it first asks, in the panel
    // and in the layer, whether to drop them; without, the collection ends.
    void cancelFromLayer();

Q_SIGNALS:
    // The layer's state changed.
    void changed();
    // The style editor closes (an add-samples collection starts from it).
    void closeEditorRequested();
    void openStyleRequested(const std::shared_ptr<penwick::Style>& style);

private:
    void start(const std::shared_ptr<Style>& target);
    void materialized();
    void ended(const std::shared_ptr<Style>& open);
    void setLayer(bool shown, bool takesInput);
    // The style when it is still in the store.
    std::shared_ptr<Style> stillStored(const std::shared_ptr<Style>& style) const;

    std::shared_ptr<StyleStore> m_store;
    CollaboratorSource m_collaborators;
    std::unique_ptr<StyleSampleCollectorState> m_state;
    std::unique_ptr<StyleSampleCollectorCoordinator> m_collector;
    bool m_showLayer = false;
    bool m_layerTakesInput = false;
};

} // namespace penwick
