#include "ui/styles/StyleCollectionFlow.h"

#include "logging/Log.h"
#include "model/Style.h"
#include "model/StyleSample.h"
#include "styles/StyleStore.h"

#include <QTimer>

#include <algorithm>

namespace penwick {

StyleCollectionFlow::StyleCollectionFlow(std::shared_ptr<StyleStore> store,
                                         CollaboratorSource collaborators, QObject* parent)
    : QObject(parent), m_store(std::move(store)), m_collaborators(std::move(collaborators)) {}

StyleCollectionFlow::~StyleCollectionFlow() {
    if (m_collector) {
        m_collector->onComplete = nullptr;
        m_collector->onCancel = nullptr;
        m_collector->onMaterialized = nullptr;
        m_collector->stop();
    }
    m_collector.reset();
}

void StyleCollectionFlow::openCreateStyleFlow() {
    if (m_collector) {
        return;
    }
    start(nullptr);
}

void StyleCollectionFlow::openAddSamplesFlow(const std::shared_ptr<Style>& style) {
    if (m_collector || !style) {
        return;
    }
    auto samples = style->samples();
    Log::info(Log::Category::helperWick, QStringLiteral("Opening add-samples flow"),
              {{QStringLiteral("existingSampleCount"), QString::number(samples.size())}});
    Q_EMIT closeEditorRequested();
    start(style);
}

void StyleCollectionFlow::start(const std::shared_ptr<Style>& target) {
    StyleSampleCollectorCoordinator::Collaborators c =
        m_collaborators ? m_collaborators() : StyleSampleCollectorCoordinator::Collaborators{};
    c.store = m_store;
    c.targetStyle = target;
    if (c.ownApplicationId.isEmpty()) {
        c.ownApplicationId = QStringLiteral("com.vantu.penwick");
    }
    // The last collection's state and panel may still be on their way out.
    if (m_state) {
        m_state.release()->deleteLater();
    }
    m_state = std::make_unique<StyleSampleCollectorState>();
    if (target) {
        auto samples = target->samples();
        std::stable_sort(samples.begin(), samples.end(), [](const auto& a, const auto& b) {
            return a->sortOrder() < b->sortOrder();
        });
        std::vector<StyleSampleCollectorState::ExistingSample> existing;
        existing.reserve(samples.size());
        for (const auto& sample : samples) {
            existing.push_back({QUuid::createUuid(), sample->attributedText()});
        }
        m_state->setMode(StyleSampleCollectorState::Mode::addingTo(target->name(), existing));
    }
    m_collector = std::make_unique<StyleSampleCollectorCoordinator>(std::move(c), *m_state);
    const QPointer<StyleCollectionFlow> self(this);
    m_collector->onMaterialized = [self] {
        if (self) {
            self->materialized();
        }
    };
    m_collector->onComplete = [self, target](const std::vector<std::shared_ptr<Style>>& styles) {
        if (!self) {
            return;
        }
        if (!styles.empty()) {
            self->ended(styles.front());
        } else {
            self->ended(target);
        }
    };
    m_collector->onCancel = [self, target] {
        if (self) {
            self->ended(target);
        }
    };
    m_collector->start();
    setLayer(true, true);
}

void StyleCollectionFlow::cancelFromLayer() {
    if (!m_collector) {
        return;
    }
    if (!m_state->samples().empty() &&
        m_state->phase().kind == StyleSampleCollectorState::Phase::Kind::collecting) {
        m_state->setShowingDiscardConfirmation(true);
        return;
    }
    m_collector->cancel();
}

void StyleCollectionFlow::materialized() {
    setLayer(false, false);
}

void StyleCollectionFlow::ended(const std::shared_ptr<Style>& open) {
    // The collector is inside its own call: it goes on the next turn of the event loop.
    if (m_collector) {
        QObject* gone = m_collector.release();
        gone->deleteLater();
    }
    setLayer(false, false);
    if (const auto style = stillStored(open)) {
        Q_EMIT openStyleRequested(style);
    }
}

std::shared_ptr<Style> StyleCollectionFlow::stillStored(const std::shared_ptr<Style>& style) const {
    if (!style || style->isDeleted() || !m_store) {
        return nullptr;
    }
    return m_store->style(style->persistentModelID());
}

void StyleCollectionFlow::setLayer(bool shown, bool takesInput) {
    if (m_showLayer == shown && m_layerTakesInput == takesInput) {
        return;
    }
    m_showLayer = shown;
    m_layerTakesInput = takesInput;
    Q_EMIT changed();
}

} // namespace penwick
