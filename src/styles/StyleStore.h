#pragma once

#include "foundation/NotificationCenter.h"
#include "model/Style.h"
#include "model/StyleSample.h"
#include "model/WorkspaceStores.h"
#include "platform/text/AttributedText.h"
#include "templates/SelectionManager.h"

#include <QObject>
#include <QProperty>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace penwick {

class ModelContext;
class Scheduler;
class UserDefaults;

using StyleList = std::vector<std::shared_ptr<Style>>;
// Channels of a new style in order: (channel identifier, display name).
using StyleChannelList = std::vector<std::pair<QString, QString>>;

// What an operation on the styles did.
enum class StyleChange {
    // Made and written to the library.
    saved,
    // Nothing was changed: refused, or nothing to do.
    unchanged,
    // Writing failed: what the operation inserted was taken back out; a change to an existing
    // record stays pending for the next save. saveError() says so in words for the user.
    notSaved,
};

// A sample addSample() made; `sample` is null unless `outcome` is saved.
struct AddedStyleSample {
    std::shared_ptr<StyleSample> sample;
    StyleChange outcome = StyleChange::unchanged;
};

// The writing styles of one workspace over the main model context: the list the styles screens
// show (newest first), their search text and multi-selection, and every operation that creates,
// fills, renames, duplicates or deletes a style. Every change is saved at once; each save that
// succeeds posts "com.vantu.penwick.styleDidChange" once, on which every live store fetches its
// list again on the next turn of the scheduler (several posts in one turn cost one fetch).
//
// A failed save is logged, shown through saveError and returned; nothing is announced, and the
// records the failing operation inserted are removed from the context, so a later save never
// writes half of a style. Changes to existing records (a rename, a body, a change stamp) stay
// pending and go out with the next save that succeeds.
//
// Every change to an existing style writes its change stamp: updatedAt now, syncState
// pendingUpload, syncVersion + 1. Main thread only.
class StyleStore final : public QObject, public WorkspaceStyleStore {
    Q_OBJECT
    Q_PROPERTY(penwick::StyleList styles READ styles NOTIFY stylesChanged BINDABLE bindableStyles)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged
                   BINDABLE bindableSearchText)
    Q_PROPERTY(std::optional<QString> saveError READ saveError NOTIFY saveErrorChanged BINDABLE
                   bindableSaveError)

public:
    static constexpr const char* kStyleDidChange = "com.vantu.penwick.styleDidChange";
    static constexpr const char* kDefaultsSeededKey = "penwick.styles.defaultsSeededV1";
    static constexpr int MaxSamples = 25;

    struct Collaborators {
        ModelContext& context;
        std::optional<QString> orgId;
        UserDefaults& defaults;
        NotificationCenter& notifications;
        // Where re-fetches after a change notification run.
        Scheduler& scheduler;
    };

    // Fetches the workspace's styles (`orgId` none: the personal workspace) and starts
    // listening for the change notification.
    explicit StyleStore(Collaborators collaborators, QObject* parent = nullptr);
    ~StyleStore() override;

    ModelContext& modelContext() const { return m_context; }
    const std::optional<QString>& orgId() const { return m_orgId; }

    const StyleList& styles() const { return m_styles.value(); }
    QBindable<StyleList> bindableStyles() const { return &m_styles; }
    const QString& searchText() const { return m_searchText.value(); }
    void setSearchText(const QString& value) { m_searchText = value; }
    QBindable<QString> bindableSearchText() { return &m_searchText; }
    const std::optional<QString>& saveError() const { return m_saveError.value(); }
    QBindable<std::optional<QString>> bindableSaveError() const { return &m_saveError; }
    SelectionManager& selection() { return m_selection; }

    // The style of the list with this identifier, or null.
    std::shared_ptr<Style> style(const PersistentIdentifier& id) const;

    // Reads the workspace's styles, newest first; a failed read lists none.
    void fetchStyles();
    // Saves the context; on success posts the change notification. False on failure.
    bool save();

    // A new style named `name` (trimmed; empty is accepted) with a random card seed, the accent
    // colour of its first channel and up to five of `channels` (later ones are skipped with a
    // warning, repeated ones silently). Null when it could not be saved: it is gone again.
    std::shared_ptr<Style> createStyle(const QString& name, const StyleChannelList& channels);
    // One more sample after the style's others, stored as RTF; unchanged at MaxSamples.
    AddedStyleSample addSample(const std::shared_ptr<Style>& style, const AttributedText& text);
    // Renames to the trimmed name; unchanged for an empty or equal name.
    StyleChange rename(const std::shared_ptr<Style>& style, const QString& name);
    // A copy "<name> (Copy)" with the seed, colour, up to five connections and every sample
    // (same order and sort orders). Null when it could not be saved: the copy is gone again.
    std::shared_ptr<Style> duplicate(const std::shared_ptr<Style>& style);
    // Deletes one style with its samples and connections.
    StyleChange deleteStyle(const std::shared_ptr<Style>& style);
    // The listed styles whose identifier is in `ids`; saves and fetches even when none is.
    StyleChange bulkDeleteStyles(const IdentifierSet& ids);
    // Duplicates the listed styles whose identifier is in `ids`, in list order; stops at the
    // first copy that cannot be saved.
    StyleChange bulkDuplicateStyles(const IdentifierSet& ids);
    // Replaces a sample's body (RTF bytes), an empty one included.
    StyleChange updateSampleBody(const std::shared_ptr<StyleSample>& sample,
                                 const QByteArray& data);
    StyleChange deleteSample(const std::shared_ptr<StyleSample>& sample);

    // The order of the styles screens: newer first; created at the same instant, by name in
    // ordinary (case-sensitive) string order.
    static bool creationOrderPrecedes(const Style& a, const Style& b);

    // Creates the four default styles of ten samples each, once per installation: rows whose
    // channel a style of this store already has are skipped. The flag kDefaultsSeededKey is set
    // only when every row was created or skipped; a failed save stops the pass, takes out the
    // style it was filling and leaves the flag unset, so the next start tries again.
    void seedDefaultStylesIfNeeded() override;

Q_SIGNALS:
    void stylesChanged();
    void searchTextChanged();
    void saveErrorChanged();

private:
    bool writeContext();
    void postChange();
    void scheduleFetch();
    static void stamp(Style& style);
    // Takes records this store inserted back out of the context after a failed save.
    void discard(const std::shared_ptr<PersistentModel>& record);
    std::shared_ptr<Style> copyOf(const std::shared_ptr<Style>& source);

    ModelContext& m_context;
    const std::optional<QString> m_orgId;
    UserDefaults& m_defaults;
    NotificationCenter& m_notifications;
    Scheduler& m_scheduler;
    SelectionManager m_selection;
    ObserverHandle m_changeObserver;
    bool m_fetchScheduled = false;
    // Ends the scheduled fetch of a store that is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    Q_OBJECT_BINDABLE_PROPERTY(StyleStore, StyleList, m_styles, &StyleStore::stylesChanged)
    Q_OBJECT_BINDABLE_PROPERTY(StyleStore, QString, m_searchText, &StyleStore::searchTextChanged)
    Q_OBJECT_BINDABLE_PROPERTY(StyleStore, std::optional<QString>, m_saveError,
                               &StyleStore::saveErrorChanged)
};

} // namespace penwick
