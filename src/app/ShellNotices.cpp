#include "app/ShellNotices.h"

#include "logging/Log.h"

#include <algorithm>

namespace penwick {

void ShellNotices::post(Notice notice) {
    const auto found = std::find_if(m_notices.begin(), m_notices.end(),
                                    [&](const Notice& shown) { return shown.id == notice.id; });
    if (found != m_notices.end()) {
        if (found->text == notice.text && found->actionLabel == notice.actionLabel) {
            found->action = std::move(notice.action);
            return;
        }
        m_notices.erase(found);
    }
    Log::info(Log::Category::ui, QStringLiteral("Notice shown"),
              {{QStringLiteral("id"), notice.id}});
    m_notices.prepend(std::move(notice));
    emit changed();
}

void ShellNotices::withdraw(const QString& id) {
    const qsizetype removed =
        m_notices.removeIf([&](const Notice& shown) { return shown.id == id; });
    if (removed > 0)
        emit changed();
}

bool ShellNotices::contains(const QString& id) const {
    return std::any_of(m_notices.begin(), m_notices.end(),
                       [&](const Notice& shown) { return shown.id == id; });
}

void ShellNotices::trigger(const QString& id) {
    for (const Notice& shown : m_notices) {
        if (shown.id == id && shown.action) {
            // The action may post or withdraw notices: it runs on a copy.
            const std::function<void()> action = shown.action;
            action();
            return;
        }
    }
}

void ShellNotices::close(const QString& id) {
    withdraw(id);
}

} // namespace penwick
