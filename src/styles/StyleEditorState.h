#pragma once

#include "platform/store/PersistentIdentifier.h"
#include "styles/StyleStore.h"

#include <QHash>
#include <QObject>
#include <QProperty>
#include <QString>

#include <memory>

namespace penwick {

class EditorContext;
class EditorState;
class ExtensionCatalogue;
class Scheduler;
class Style;
class StyleSample;

// What the style editor keeps beyond the stored style: the name being typed and one rich-text
// editor (context and save state) per sample, made on first request and torn down when its
// sample leaves the style or the state is reset. A context is torn down before it leaves the
// map. Main thread only.
class StyleEditorState final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString nameDraft READ nameDraft WRITE setNameDraft NOTIFY nameDraftChanged BINDABLE
                   bindableNameDraft)

public:
    // `catalogue` makes the standard extensions of each new context; `scheduler` drives the
    // save states.
    StyleEditorState(const ExtensionCatalogue& catalogue, Scheduler& scheduler,
                     QObject* parent = nullptr);
    ~StyleEditorState() override;

    const QString& nameDraft() const { return m_nameDraft.value(); }
    void setNameDraft(const QString& value) { m_nameDraft = value; }
    QBindable<QString> bindableNameDraft() { return &m_nameDraft; }

    const QHash<PersistentIdentifier, std::shared_ptr<EditorContext>>& editorContexts() const {
        return m_contexts;
    }
    const QHash<PersistentIdentifier, std::shared_ptr<EditorState>>& editorStates() const {
        return m_states;
    }

    // Takes the style's name and drops the editors of samples no longer in it.
    void load(const Style& style);
    // The sample's context, made on first request for its 1-based `position`: clear background,
    // "style_editor_sample_<N>_editor", "Sample <N> text", the standard extensions.
    std::shared_ptr<EditorContext> editorContext(const StyleSample& sample, int position);
    // The sample's save state, clean when first asked for.
    std::shared_ptr<EditorState> editorState(const StyleSample& sample);
    // Tears the sample's editor down; both maps are announced even when it had none.
    void removeEditor(const PersistentIdentifier& sampleId);
    void reset();

    // Writes an edited body (RTF bytes) to the sample, an empty one included: an emptied sample
    // that was not written would show its old text again when the style is next opened.
    static StyleChange sampleEdited(StyleStore& store, const std::shared_ptr<StyleSample>& sample,
                                    const QByteArray& body);

Q_SIGNALS:
    void nameDraftChanged();
    void editorContextsChanged();
    void editorStatesChanged();

private:
    const ExtensionCatalogue& m_catalogue;
    Scheduler& m_scheduler;
    QHash<PersistentIdentifier, std::shared_ptr<EditorContext>> m_contexts;
    QHash<PersistentIdentifier, std::shared_ptr<EditorState>> m_states;

    Q_OBJECT_BINDABLE_PROPERTY(StyleEditorState, QString, m_nameDraft,
                               &StyleEditorState::nameDraftChanged)
};

} // namespace penwick
