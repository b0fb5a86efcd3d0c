#include "ui/templates/CollectionEditors.h"

#include "model/TemplateCategory.h"
#include "ui/templates/CollectionPalette.h"
#include "ui/templates/LibraryStrings.h"

#include <QRandomGenerator>

namespace penwick {

namespace CollectionTileText {

QString accessibleLabel(const TemplateCategory& category, bool selectionMode, bool selected) {
    QString label = category.name() + QStringLiteral(", ") +
                    LibraryStrings::templateCount(category.templateCount());
    if (selectionMode) {
        label += selected ? QStringLiteral(", selected") : QStringLiteral(", not selected");
    }
    return label;
}

QString accessibleHint(bool selectionMode) {
    return selectionMode ? QStringLiteral("Double-tap to toggle selection.")
                         : QStringLiteral("Double-tap to open. Right-click for actions.");
}

QString identifier(const TemplateCategory& category) {
    return QStringLiteral("collectionTile_") + category.name();
}

QString deleteMessage(const TemplateCategory& category) {
    const qint64 count = category.templateCount();
    return QStringLiteral("This will delete \"%1\" and all %2 %3 inside it.")
        .arg(category.name())
        .arg(count)
        .arg(LibraryStrings::plural(count, QStringLiteral("template")));
}

QString favoritesAccessibleLabel(qint64 count) {
    return QStringLiteral("Favorite Templates, ") + LibraryStrings::templateCount(count);
}

} // namespace CollectionTileText

namespace {

// What the store's failed save says, or `fallback`.
QString reason(const TemplateStore& store, const QString& fallback) {
    return store.saveError().value_or(fallback);
}

} // namespace

void CollectionDraft::setName(const QString& name) {
    if (m_name != name) {
        m_name = name;
        Q_EMIT changed();
    }
}

void CollectionDraft::setFraction(qreal fraction) {
    if (m_fraction != fraction) {
        m_fraction = fraction;
        Q_EMIT changed();
    }
}

void CollectionDraft::cancel() {
    close();
}

void CollectionDraft::open(const QString& name, qreal fraction) {
    m_name = name;
    m_fraction = fraction;
    m_error.clear();
    m_editing = true;
    Q_EMIT changed();
}

void CollectionDraft::close() {
    m_error.clear();
    if (m_editing) {
        m_editing = false;
    }
    Q_EMIT changed();
}

void CollectionDraft::fail(const QString& message) {
    m_error = message;
    Q_EMIT changed();
}

CollectionRenameModel::CollectionRenameModel(TemplateStore& store, QObject* parent)
    : CollectionDraft(parent), m_store(store) {}

void CollectionRenameModel::begin(const std::shared_ptr<TemplateCategory>& category) {
    if (!category) {
        return;
    }
    m_category = category;
    m_initialFraction = CollectionPalette::fraction(category->colorHex());
    open(category->name(), m_initialFraction);
}

bool CollectionRenameModel::save() {
    if (!isEditing() || !canSave() || !m_category) {
        return false;
    }
    QString colorHex = m_category->colorHex();
    QString headerHex = m_category->headerColorHex();
    if (fraction() != m_initialFraction) {
        colorHex = CollectionPalette::hex(fraction());
        headerHex = CollectionPalette::darkenedHex(colorHex, 0.2);
    }
    switch (m_store.updateCategory(m_category, name(), colorHex, headerHex)) {
    case ChangeOutcome::saved:
        close();
        return true;
    case ChangeOutcome::unchanged:
        fail(m_category->isDeleted() ? QStringLiteral("This collection no longer exists.")
                                     : QStringLiteral("Give the collection a name."));
        return false;
    case ChangeOutcome::notSaved:
        fail(reason(m_store, QStringLiteral("The collection could not be saved.")));
        return false;
    }
    return false;
}

NewCollectionModel::NewCollectionModel(TemplateStore& store, std::function<qreal()> randomFraction,
                                       QObject* parent)
    : CollectionDraft(parent), m_store(store), m_random(std::move(randomFraction)) {
    if (!m_random) {
        m_random = [] { return QRandomGenerator::system()->generateDouble(); };
    }
}

void NewCollectionModel::begin() {
    open(QString(), std::clamp<qreal>(m_random(), 0, 1));
}

bool NewCollectionModel::create() {
    if (!isEditing() || !canSave()) {
        return false;
    }
    const QString colorHex = CollectionPalette::hex(fraction());
    const QString headerHex = CollectionPalette::darkenedHex(colorHex, 0.2);
    const Added<TemplateCategory> added =
        m_store.addCategory(name().trimmed(), colorHex, headerHex);
    if (!added.record || added.outcome != ChangeOutcome::saved) {
        fail(reason(m_store, QStringLiteral("The collection could not be created.")));
        return false;
    }
    m_created = added.record;
    setName(QString());
    close();
    return true;
}

} // namespace penwick
