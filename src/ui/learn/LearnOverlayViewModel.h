#pragma once

#include "foundation/Scheduler.h"
#include "settings/CatalogueValues.h"
#include "ui/learn/LessonPlayback.h"

#include <QHash>
#include <QImage>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace penwick {

class AnalyticsService;
class LearnProgressStore;
class LessonPlayerViewModel;
class LessonPosterSource;

// What the Learn overlay needs from the application. The shell's containers fill it once.
struct LearnDependencies {
    LearnProgressStore* progressStore = nullptr;
    AnalyticsService* analytics = nullptr; // may be null: nothing is reported
    Scheduler* scheduler = nullptr;        // time of the visit; poster time-outs
    LessonPlaybackFactory playbackFactory; // empty: LessonMediaPlayback
    // Where posters come from; null: LessonMediaPosterSource on `scheduler`.
    std::shared_ptr<LessonPosterSource> posterSource;
    // The folder that holds "<videoResourceName>.mp4"; the built-in videos by default.
    QString resourceRoot = QStringLiteral(":/lessons");
    // The helper panel opens by the desktop's own shortcut (a Wayland session, told by the
    // session rather than by how Qt draws): the lessons name that one.
    bool desktopShortcut = false;
};

// One visit of the Learn overlay: the lesson grid or the player of one lesson, the posters made
// during the visit, and the visit's counters and analytics. The host calls appear() when it shows
// the overlay and disappear() when it removes it (the view does both); every way of closing from
// inside records its method and then calls `onDismiss`, which asks the host to remove it.
class LearnOverlayViewModel final : public QObject {
    Q_OBJECT
public:
    static constexpr double kPosterSeconds = 3.0;

    LearnOverlayViewModel(LearnDependencies dependencies, std::function<void()> onDismiss,
                          QObject* parent = nullptr);
    ~LearnOverlayViewModel() override;

    // The catalogue's lessons as this session tells them.
    const std::vector<LearnLesson>& lessons() const { return m_lessons; }
    const LearnDependencies& dependencies() const { return m_dependencies; }
    LearnProgressStore* progressStore() const { return m_dependencies.progressStore; }

    // The lesson being played; none shows the grid.
    const std::optional<LearnLesson>& selectedLesson() const { return m_selected; }
    LessonPlayerViewModel* player() const { return m_player.get(); }
    std::optional<QImage> poster(const QString& lessonId) const;
    bool isCompleted(const QString& lessonId) const;

    int lessonsOpenedThisSession() const { return m_lessonsOpened; }
    int lessonsCompletedThisSession() const { return m_lessonsCompleted; }
    const QString& dismissMethod() const { return m_dismissMethod; }
    bool isShown() const { return m_shown; }

    std::optional<LearnLesson> previousLesson(const QString& lessonId) const;
    std::optional<LearnLesson> nextLesson(const QString& lessonId) const;

public Q_SLOTS:
    // Start of a visit: "Learn Opened", then the posters, one lesson after another.
    void appear();
    // End of a visit: the open lesson is closed, late posters are dropped, "Learn Closed".
    void disappear();
    // method: "backdrop", "close_button" or "escape".
    void dismiss(const QString& method);
    // Player: back to the grid. Grid: dismiss with "escape".
    void handleEscape();
    void openLesson(const LearnLesson& lesson);
    void showGrid();
    void lessonCompleted(const LearnLesson& lesson);

Q_SIGNALS:
    // The player model is about to be dropped: views let go of it now.
    void playerWillClose();
    // Grid or player, or another lesson's player.
    void selectionChanged();
    void posterArrived(const QString& lessonId);
    void progressChanged();

private:
    void closePlayer();
    void requestPosters(std::size_t from, quint64 generation);

    LearnDependencies m_dependencies;
    std::vector<LearnLesson> m_lessons;
    std::function<void()> m_onDismiss;
    std::optional<LearnLesson> m_selected;
    std::unique_ptr<LessonPlayerViewModel> m_player;
    QHash<QString, QImage> m_posters;
    MonoTime m_openedAt{};
    int m_lessonsOpened = 0;
    int m_lessonsCompleted = 0;
    QString m_dismissMethod = QStringLiteral("close_button");
    bool m_shown = false;
    bool m_destroying = false;
    quint64 m_visit = 0;
};

} // namespace penwick
