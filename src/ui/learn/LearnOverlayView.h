#pragma once

#include "ui/learn/LearnOverlayViewModel.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QScrollArea;
class QStackedLayout;

namespace penwick {

class LearnLessonPlayerView;
class PWBackButton;
class PWCloseButton;
class PWLessonCard;

// Learn Penwick: the full-window layer over the main window's content with the lesson grid or
// one lesson's player. This is the whole entry of the Learn screens.
//
// The host makes one for each visit, as a child of the widget it covers (the overlay follows
// that widget's size, is raised above its other children and takes the keyboard focus while
// shown, handing it back when it goes), and deletes it when `onDismiss` asks. The visit starts
// when it is first shown and ends when it is hidden or deleted, whichever comes first, which
// sends "Learn Closed". Escape goes from the player back to the grid, then closes.
class LearnOverlayView final : public QWidget {
    Q_OBJECT
public:
    LearnOverlayView(LearnDependencies dependencies, std::function<void()> onDismiss,
                     QWidget* parent);
    ~LearnOverlayView() override;

    LearnOverlayViewModel* model() const { return m_model; }
    const std::vector<PWLessonCard*>& cards() const { return m_cards; }
    LearnLessonPlayerView* playerView() const { return m_player; }
    QWidget* panel() const { return m_panel; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void layoutPanel();
    void showSelection();
    void dropPlayerView();
    void refreshCards();
    void giveFocusBack();

    LearnOverlayViewModel* m_model = nullptr;
    QWidget* m_panel = nullptr;
    QStackedLayout* m_pages = nullptr;
    QWidget* m_gridPage = nullptr;
    QWidget* m_grid = nullptr;
    std::vector<PWLessonCard*> m_cards;
    LearnLessonPlayerView* m_player = nullptr;
    PWCloseButton* m_close = nullptr;
    QWidget* m_closeRing = nullptr;
    PWBackButton* m_back = nullptr;
    QWidget* m_backdrop = nullptr;
    QPointer<QWidget> m_previousFocus;
    // The card whose lesson is open, for the keyboard to come back to.
    QPointer<QWidget> m_openedFrom;
    bool m_inPlayer = false;
    bool m_visited = false;
};

} // namespace penwick
