#include "styles/StyleStore.h"

#include "foundation/Scheduler.h"
#include "logging/Log.h"
#include "model/StyleChannelConnection.h"
#include "palette/ThemeColors.h"
#include "platform/store/ModelContext.h"
#include "platform/store/StoreError.h"
#include "styles/StyleChannelBinder.h"

#include <QRandomGenerator>

#include <algorithm>
#include <limits>

namespace penwick {

namespace {

constexpr auto kCategory = Log::Category::app;

QString trimmed(const QString& text) {
    return text.trimmed();
}

} // namespace

StyleStore::StyleStore(Collaborators c, QObject* parent)
    : QObject(parent), m_context(c.context), m_orgId(std::move(c.orgId)), m_defaults(c.defaults),
      m_notifications(c.notifications), m_scheduler(c.scheduler) {
    fetchStyles();
    std::weak_ptr<bool> alive = m_alive;
    m_changeObserver = m_notifications.observe(QString::fromLatin1(kStyleDidChange),
                                               [this, alive](const QVariant&) {
                                                   if (alive.lock()) {
                                                       scheduleFetch();
                                                   }
                                               });
}

StyleStore::~StyleStore() = default;

void StyleStore::scheduleFetch() {
    if (m_fetchScheduled) {
        return;
    }
    m_fetchScheduled = true;
    std::weak_ptr<bool> alive = m_alive;
    m_scheduler.post([this, alive] {
        if (!alive.lock()) {
            return;
        }
        m_fetchScheduled = false;
        fetchStyles();
    });
}

std::shared_ptr<Style> StyleStore::style(const PersistentIdentifier& id) const {
    for (const auto& item : styles()) {
        if (item->persistentModelID() == id) {
            return item;
        }
    }
    return nullptr;
}

void StyleStore::fetchStyles() {
    StyleList fetched;
    try {
        fetched = m_context.fetch<Style>(
            FetchDescriptor()
                .where(Predicate::equal(QStringLiteral("orgId"),
                                        m_orgId ? QVariant(*m_orgId) : QVariant()))
                .sortedBy(QStringLiteral("createdAt"), false));
    } catch (const StoreError& error) {
        Log::error(kCategory, QStringLiteral("StyleStore fetch failed"), error,
                   {{QStringLiteral("error"), error.detail()}});
        fetched.clear();
    }
    m_styles = std::move(fetched);
}

bool StyleStore::writeContext() {
    try {
        m_context.save();
    } catch (const StoreError& error) {
        Log::error(kCategory, QStringLiteral("StyleStore save failed"), error,
                   {{QStringLiteral("error"), error.detail()}});
        m_saveError = error.userMessage();
        return false;
    }
    m_saveError = std::nullopt;
    return true;
}

void StyleStore::postChange() {
    m_notifications.post(QString::fromLatin1(kStyleDidChange));
}

bool StyleStore::save() {
    if (!writeContext()) {
        return false;
    }
    postChange();
    return true;
}

void StyleStore::stamp(Style& style) {
    style.setUpdatedAt(ModelClock::now());
    style.setSyncState(SyncState::pendingUpload);
    style.setSyncVersion(style.syncVersion() + 1);
}

void StyleStore::discard(const std::shared_ptr<PersistentModel>& record) {
    try {
        m_context.remove(record);
    } catch (const StoreError& error) {
        Log::error(kCategory, QStringLiteral("StyleStore could not take back an unsaved record"),
                   error, {{QStringLiteral("error"), error.detail()}});
    }
}

std::shared_ptr<Style> StyleStore::createStyle(const QString& name,
                                               const StyleChannelList& channels) {
    const qint64 seed =
        QRandomGenerator::system()->bounded(qint64(1), std::numeric_limits<qint64>::max());
    std::optional<QString> color;
    if (!channels.empty()) {
        color = styleAccentHexes()[styleAccentIndex(channels.front().first)];
    }
    auto style = m_context.insert(
        Style::create(trimmed(name), 0, false, true, seed, color, m_orgId, std::nullopt));
    for (const auto& [identifier, displayName] : channels) {
        try {
            StyleChannelBinder::addIfMissing(style, identifier, displayName, m_context);
        } catch (const StyleStoreError& error) {
            Log::warning(kCategory, QStringLiteral("Skipped channel on create — cap reached"),
                         {{QStringLiteral("error"), error.message()}});
        }
    }
    const bool saved = save();
    if (!saved) {
        discard(style);
    }
    fetchStyles();
    return saved ? style : nullptr;
}

AddedStyleSample StyleStore::addSample(const std::shared_ptr<Style>& style,
                                       const AttributedText& text) {
    if (!style || style->isDeleted()) {
        return {};
    }
    const auto samples = style->samples();
    if (samples.size() >= std::size_t(MaxSamples)) {
        Log::warning(
            kCategory, QStringLiteral("Sample cap reached"),
            {{QStringLiteral("styleId"), style->firestoreId().value_or(QStringLiteral("local"))}});
        return {};
    }
    qint64 order = 0;
    if (!samples.empty()) {
        order = (*std::max_element(
                     samples.begin(), samples.end(),
                     [](const auto& a, const auto& b) { return a->sortOrder() < b->sortOrder(); }))
                    ->sortOrder() +
                1;
    }
    auto sample = StyleSample::create(style, QByteArray(), order);
    sample->setAttributedText(text);
    sample = m_context.insert(sample);
    stamp(*style);
    if (!save()) {
        discard(sample);
        return {nullptr, StyleChange::notSaved};
    }
    return {sample, StyleChange::saved};
}

StyleChange StyleStore::rename(const std::shared_ptr<Style>& style, const QString& name) {
    const QString next = trimmed(name);
    if (!style || style->isDeleted() || next.isEmpty() || next == style->name()) {
        return StyleChange::unchanged;
    }
    style->setName(next);
    stamp(*style);
    const bool saved = save();
    fetchStyles();
    return saved ? StyleChange::saved : StyleChange::notSaved;
}

std::shared_ptr<Style> StyleStore::copyOf(const std::shared_ptr<Style>& source) {
    auto copy = m_context.insert(Style::create(source->name() + QStringLiteral(" (Copy)"), 0, false,
                                               true, source->cardSeed(), source->cardColorHex(),
                                               m_orgId, std::nullopt));
    copy->setUpdatedAt(ModelClock::now());
    copy->setSyncState(SyncState::pendingUpload);
    copy->setSyncVersion(1);
    for (const auto& connection : source->channelConnections()) {
        try {
            StyleChannelBinder::addIfMissing(copy, connection->channelIdentifier(),
                                             connection->channelDisplayName(), m_context);
        } catch (const StyleStoreError&) {
            // A copy keeps the first five connections.
        }
    }
    auto samples = source->samples();
    std::stable_sort(samples.begin(), samples.end(),
                     [](const auto& a, const auto& b) { return a->sortOrder() < b->sortOrder(); });
    for (const auto& sample : samples) {
        m_context.insert(StyleSample::create(copy, sample->bodyData(), sample->sortOrder()));
    }
    return copy;
}

std::shared_ptr<Style> StyleStore::duplicate(const std::shared_ptr<Style>& source) {
    if (!source || source->isDeleted()) {
        return nullptr;
    }
    auto copy = copyOf(source);
    const bool saved = save();
    if (!saved) {
        discard(copy);
    }
    fetchStyles();
    return saved ? copy : nullptr;
}

StyleChange StyleStore::deleteStyle(const std::shared_ptr<Style>& style) {
    if (!style || style->isDeleted() || !style->modelContext()) {
        return StyleChange::unchanged;
    }
    m_context.remove(style);
    const bool saved = save();
    fetchStyles();
    return saved ? StyleChange::saved : StyleChange::notSaved;
}

StyleChange StyleStore::bulkDeleteStyles(const IdentifierSet& ids) {
    StyleList matching;
    for (const auto& item : styles()) {
        if (ids.contains(item->persistentModelID())) {
            matching.push_back(item);
        }
    }
    for (const auto& item : matching) {
        m_context.remove(item);
    }
    const bool saved = save();
    fetchStyles();
    return saved ? StyleChange::saved : StyleChange::notSaved;
}

StyleChange StyleStore::bulkDuplicateStyles(const IdentifierSet& ids) {
    StyleList matching;
    for (const auto& item : styles()) {
        if (ids.contains(item->persistentModelID())) {
            matching.push_back(item);
        }
    }
    if (matching.empty()) {
        return StyleChange::unchanged;
    }
    for (const auto& item : matching) {
        if (!duplicate(item)) {
            return StyleChange::notSaved;
        }
    }
    return StyleChange::saved;
}

StyleChange StyleStore::updateSampleBody(const std::shared_ptr<StyleSample>& sample,
                                         const QByteArray& data) {
    if (!sample || sample->isDeleted()) {
        return StyleChange::unchanged;
    }
    sample->setBodyData(data);
    if (const auto owner = sample->style()) {
        stamp(*owner);
    }
    return save() ? StyleChange::saved : StyleChange::notSaved;
}

StyleChange StyleStore::deleteSample(const std::shared_ptr<StyleSample>& sample) {
    if (!sample || sample->isDeleted() || !sample->modelContext()) {
        return StyleChange::unchanged;
    }
    const auto owner = sample->style();
    m_context.remove(sample);
    if (owner) {
        stamp(*owner);
    }
    const bool saved = save();
    fetchStyles();
    return saved ? StyleChange::saved : StyleChange::notSaved;
}

bool StyleStore::creationOrderPrecedes(const Style& a, const Style& b) {
    const QDateTime first = a.createdAt();
    const QDateTime second = b.createdAt();
    if (first == second) {
        return a.name() < b.name();
    }
    return first > second;
}

} // namespace penwick
