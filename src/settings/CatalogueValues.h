#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>

#include <optional>
#include <vector>

// Fixed vocabulary shared by screens of several subsystems: the main window's sidebar
// destinations, the rewrite tool's catalogue and the record of one learning lesson.

namespace penwick {

enum class SidebarDestination { templates, playbook, styles, tools };

enum class RewriteCategory { scenarios, polish };

QString rawValue(RewriteCategory category);
std::optional<RewriteCategory> rewriteCategoryFromRawValue(QStringView raw);
const std::vector<RewriteCategory>& allRewriteCategories();

enum class RewriteSubtool {
    angryCustomer,
    humanize,
    badNews,
    cancellation,
    howTo,
    transfer,
    closeTicket,
    proofread,
    friendly,
    shorten
};

namespace RewriteSubtools {
// All ten, in catalogue order.
const std::vector<RewriteSubtool>& all();
// The subtools of one category, in catalogue order.
std::vector<RewriteSubtool> subtools(RewriteCategory category);
// Exactly the ten raw values (the case names), case-sensitive.
std::optional<RewriteSubtool> fromRawValue(QStringView raw);
QString rawValue(RewriteSubtool subtool);
RewriteCategory category(RewriteSubtool subtool);
QString title(RewriteSubtool subtool);
// The symbol name of the subtool's icon.
QString iconName(RewriteSubtool subtool);
// The server prompt template of a scenario; none for the polish subtools.
std::optional<QString> scenarioTemplateID(RewriteSubtool subtool);
} // namespace RewriteSubtools

// The description of one learning lesson.
struct LearnLesson {
    QString id;
    QString title;
    QString subtitle;
    qint64 durationSeconds = 0;
    QString videoResourceName;
    QString iconAsset;
    std::optional<QString> posterTitle;
    QStringList transcript;

    bool operator==(const LearnLesson&) const = default;

    // Whether the application's resources hold "<videoResourceName>.mp4" under `resourceRoot`
    // (by default the lesson videos folder of the resources). Looked up afresh on every call.
    bool hasVideo(const QString& resourceRoot = QStringLiteral(":/lessons")) const;
    // The file "<resourceRoot>/<videoResourceName>.mp4" as a URL a media player opens ("qrc:"
    // for the built-in resources); empty when hasVideo() is false.
    QUrl videoUrl(const QString& resourceRoot = QStringLiteral(":/lessons")) const;

    // The three built-in lessons. Their order is the grid order, the previous/next order and the
    // grid index reported to analytics.
    static const std::vector<LearnLesson>& catalogue();
    // The same as a session tells them: where the helper panel opens by the desktop's own
    // shortcut running `penwick --toggle-helper` (`desktopShortcut`: a Wayland session, where
    // Penwick's shortcut reaches no Wayland window), the lessons name that one.
    static std::vector<LearnLesson> catalogueForSession(bool desktopShortcut);
    // The position of the lesson with `id` in catalogue(), or none.
    static std::optional<int> catalogueIndex(const QString& id);
};

size_t qHash(const LearnLesson& lesson, size_t seed = 0);

} // namespace penwick
