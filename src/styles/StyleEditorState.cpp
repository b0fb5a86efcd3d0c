#include "styles/StyleEditorState.h"

#include "editor/core/EditorContext.h"
#include "editor/core/ExtensionCatalogue.h"
#include "editor/features/EditorState.h"
#include "model/Style.h"
#include "model/StyleSample.h"

#include <QSet>

namespace penwick {

StyleEditorState::StyleEditorState(const ExtensionCatalogue& catalogue, Scheduler& scheduler,
                                   QObject* parent)
    : QObject(parent), m_catalogue(catalogue), m_scheduler(scheduler) {}

StyleEditorState::~StyleEditorState() {
    for (const auto& context : std::as_const(m_contexts)) {
        context->teardown();
    }
}

void StyleEditorState::load(const Style& style) {
    m_nameDraft = style.name();
    QSet<PersistentIdentifier> current;
    for (const auto& sample : style.samples()) {
        current.insert(sample->persistentModelID());
    }
    const auto keys = m_contexts.keys();
    for (const PersistentIdentifier& id : keys) {
        if (current.contains(id)) {
            continue;
        }
        m_contexts.value(id)->teardown();
        m_contexts.remove(id);
        Q_EMIT editorContextsChanged();
        m_states.remove(id);
        Q_EMIT editorStatesChanged();
    }
}

std::shared_ptr<EditorContext> StyleEditorState::editorContext(const StyleSample& sample,
                                                               int position) {
    const PersistentIdentifier id = sample.persistentModelID();
    if (const auto found = m_contexts.constFind(id); found != m_contexts.constEnd()) {
        return *found;
    }
    auto context = std::make_shared<EditorContext>();
    context->setTextViewBackgroundColor(QColor(Qt::transparent));
    context->setTextViewAccessibilityIdentifier(
        QStringLiteral("style_editor_sample_%1_editor").arg(position));
    context->setTextViewAccessibilityLabel(QStringLiteral("Sample %1 text").arg(position));
    context->setExtensions(m_catalogue.standardPreset());
    m_contexts.insert(id, context);
    Q_EMIT editorContextsChanged();
    return context;
}

std::shared_ptr<EditorState> StyleEditorState::editorState(const StyleSample& sample) {
    const PersistentIdentifier id = sample.persistentModelID();
    if (const auto found = m_states.constFind(id); found != m_states.constEnd()) {
        return *found;
    }
    auto state = std::make_shared<EditorState>(m_scheduler);
    m_states.insert(id, state);
    Q_EMIT editorStatesChanged();
    return state;
}

void StyleEditorState::removeEditor(const PersistentIdentifier& sampleId) {
    if (const auto context = m_contexts.take(sampleId)) {
        context->teardown();
    }
    Q_EMIT editorContextsChanged();
    m_states.remove(sampleId);
    Q_EMIT editorStatesChanged();
}

void StyleEditorState::reset() {
    m_nameDraft = QString();
    for (const auto& context : std::as_const(m_contexts)) {
        context->teardown();
    }
    m_contexts.clear();
    Q_EMIT editorContextsChanged();
    m_states.clear();
    Q_EMIT editorStatesChanged();
}

StyleChange StyleEditorState::sampleEdited(StyleStore& store,
                                           const std::shared_ptr<StyleSample>& sample,
                                           const QByteArray& body) {
    if (!sample || sample->bodyData() == body) {
        return StyleChange::unchanged;
    }
    return store.updateSampleBody(sample, body);
}

} // namespace penwick
