#pragma once

#include "templates/TemplateStore.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace penwick {

// Texts of one collection tile.
namespace CollectionTileText {
QString accessibleLabel(const TemplateCategory& category, bool selectionMode, bool selected);
QString accessibleHint(bool selectionMode);
QString identifier(const TemplateCategory& category);
// The tile's own delete question.
QString deleteMessage(const TemplateCategory& category);
// The favourites tile: "Favorite Templates, 3 templates".
QString favoritesAccessibleLabel(qint64 count);
} // namespace CollectionTileText

// A name and a colour being edited in a collection tile. A name can be saved when it is not
// empty once white space and line breaks are trimmed from its ends, the same test the store
// applies, so the editor never closes on a name the store then refuses.
class CollectionDraft : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isEditing() const { return m_editing; }
    const QString& name() const { return m_name; }
    void setName(const QString& name);
    qreal fraction() const { return m_fraction; }
    void setFraction(qreal fraction);
    bool canSave() const { return !m_name.trimmed().isEmpty(); }
    // Why the last save did not go through; empty otherwise.
    const QString& errorMessage() const { return m_error; }
    // Leaves editing; the typed name and colour stay until the next begin.
    void cancel();

Q_SIGNALS:
    void changed();

protected:
    void open(const QString& name, qreal fraction);
    void close();
    void fail(const QString& message);

private:
    bool m_editing = false;
    QString m_name;
    qreal m_fraction = 0.5;
    QString m_error;
};

// The inline rename and recolour of one collection.
class CollectionRenameModel final : public CollectionDraft {
    Q_OBJECT
public:
    explicit CollectionRenameModel(TemplateStore& store, QObject* parent = nullptr);

    const std::shared_ptr<TemplateCategory>& category() const { return m_category; }
    // Starts with the stored name and the palette place nearest to the stored colour.
    void begin(const std::shared_ptr<TemplateCategory>& category);
    // Renames through the store. The stored colours stay as they are unless the colour was
    // moved. A rename the store refuses or cannot save keeps the editor open with the reason.
    bool save();

private:
    TemplateStore& m_store;
    std::shared_ptr<TemplateCategory> m_category;
    qreal m_initialFraction = 0.5;
};

// The form of the new-collection tile.
class NewCollectionModel final : public CollectionDraft {
    Q_OBJECT
public:
    // `randomFraction` draws the starting colour (0...1); the system generator when absent.
    NewCollectionModel(TemplateStore& store, std::function<qreal()> randomFraction = {},
                       QObject* parent = nullptr);

    // An empty name on a random colour.
    void begin();
    // Adds the collection with the trimmed name, the colour and its darker companion, then
    // empties the form. When the store cannot add it, the form stays as typed with the reason.
    bool create();
    // The collection the last create() added.
    const std::shared_ptr<TemplateCategory>& created() const { return m_created; }

private:
    TemplateStore& m_store;
    std::function<qreal()> m_random;
    std::shared_ptr<TemplateCategory> m_created;
};

} // namespace penwick
