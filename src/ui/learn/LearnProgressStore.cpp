#include "ui/learn/LearnProgressStore.h"

#include "foundation/UserDefaults.h"
#include "logging/Log.h"

#include <QVariantList>

namespace penwick {

namespace {

// The elements of `value` when it is an array of strings and nothing else.
std::optional<QSet<QString>> stringSet(const std::optional<QVariantList>& value) {
    if (!value) {
        return std::nullopt;
    }
    QSet<QString> ids;
    for (const QVariant& element : *value) {
        if (element.typeId() != QMetaType::QString) {
            return std::nullopt;
        }
        ids.insert(element.toString());
    }
    return ids;
}

} // namespace

LearnProgressStore::LearnProgressStore(UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults) {
    if (auto ids = stringSet(m_defaults.arrayValue(defaultsKey()))) {
        m_completedLessonIDs = *ids;
    }
    Log::debug(Log::Category::ui, QStringLiteral("Learn progress loaded"),
               {{QStringLiteral("completed"), QString::number(completedCount())}});
}

bool LearnProgressStore::isCompleted(const QString& lessonId) const {
    return m_completedLessonIDs.value().contains(lessonId);
}

int LearnProgressStore::completedCount() const {
    return static_cast<int>(m_completedLessonIDs.value().size());
}

void LearnProgressStore::markCompleted(const QString& lessonId) {
    if (isCompleted(lessonId)) {
        return;
    }
    QSet<QString> ids = m_completedLessonIDs.value();
    ids.insert(lessonId);
    m_completedLessonIDs = ids;
    QVariantList stored;
    for (const QString& id : ids) {
        stored.append(id);
    }
    m_defaults.setValue(defaultsKey(), stored);
    Log::info(Log::Category::ui, QStringLiteral("Learn lesson completed"),
              {{QStringLiteral("lesson"), lessonId}});
}

} // namespace penwick
