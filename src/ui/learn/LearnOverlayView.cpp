#include "ui/learn/LearnOverlayView.h"

#include "kit/FocusScope.h"
#include "kit/PWButtons.h"
#include "kit/PWControl.h"
#include "ui/learn/LearnLessonPlayerView.h"
#include "ui/learn/LearnPainting.h"
#include "ui/learn/LearnPanelHeader.h"
#include "ui/learn/LearnProgressStore.h"
#include "ui/learn/LessonPlayerViewModel.h"
#include "ui/learn/PWLessonCard.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace penwick {

namespace {

using namespace LearnPainting;

constexpr int kMargin = 40;
constexpr int kMaxWidth = 920;
constexpr int kMaxHeight = 640;
constexpr int kColumnMin = 240;
constexpr int kGap = 16;

QString ltr(const char* text) {
    return QCoreApplication::translate("Learn", text);
}

// The dimmed window behind the panel: one button that closes Learn.
class Backdrop final : public PWControl {
public:
    Backdrop(std::function<void()> action, QWidget* parent)
        : PWControl(parent), m_action(std::move(action)) {
        setIdentifier(QStringLiteral("learn_backdrop_dismiss"));
        setAccessibleName(ltr("Dismiss"));
        setAccessibleDescription(ltr("Closes Learn Penwick"));
        setFocusPolicy(Qt::NoFocus);
    }

    void setPanel(QWidget* panel) { m_panel = panel; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), black(0.3));
        if (!m_panel) {
            return;
        }
        // The panel's shadow: black at 20 %, 5 down, softened over 20.
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF panel = QRectF(m_panel->geometry()).translated(0, 5);
        constexpr int kSteps = 10;
        for (int i = kSteps; i >= 1; --i) {
            const qreal spread = 20.0 * i / kSteps;
            QPainterPath path;
            path.addRoundedRect(panel.adjusted(-spread, -spread, spread, spread), 16 + spread,
                                16 + spread);
            painter.fillPath(path, black(0.2 / kSteps));
        }
    }
    void onActivated() override {
        if (auto action = m_action) {
            action();
        }
    }

private:
    std::function<void()> m_action;
    QPointer<QWidget> m_panel;
};

// The white rounded panel with its shadow (drawn by the overlay around it).
class Panel final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 16, 16);
        painter.fillPath(shape, Qt::white);
    }
    void resizeEvent(QResizeEvent*) override {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 16, 16);
        setMask(QRegion(shape.toFillPolygon().toPolygon()));
    }
};

// The lesson cards in adaptive columns: as many columns of at least 240 as fit, 16 apart,
// sharing the width; 16 between rows; inset 28 left and right, 20 top and bottom.
class LessonGrid final : public QWidget {
public:
    using QWidget::QWidget;
    void setCards(std::vector<PWLessonCard*> cards) {
        m_cards = std::move(cards);
        relayout();
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(width, false); }
    QSize sizeHint() const override { return QSize(600, heightForWidth(600)); }

protected:
    void resizeEvent(QResizeEvent*) override { relayout(); }

private:
    void relayout() {
        const int h = arrange(width(), true);
        if (minimumHeight() != h) {
            setMinimumHeight(h);
        }
    }
    int arrange(int width, bool place) const {
        const int inner = std::max(1, width - 56);
        const int columns = std::max(1, (inner + kGap) / (kColumnMin + kGap));
        const int cardWidth = (inner - kGap * (columns - 1)) / columns;
        int y = 20;
        for (std::size_t start = 0; start < m_cards.size(); start += columns) {
            int rowHeight = 0;
            for (std::size_t i = start; i < std::min(m_cards.size(), start + columns); ++i) {
                rowHeight = std::max(rowHeight, m_cards[i]->heightForWidth(cardWidth));
            }
            for (std::size_t i = start; i < std::min(m_cards.size(), start + columns); ++i) {
                if (place) {
                    const int column = static_cast<int>(i - start);
                    m_cards[i]->setGeometry(28 + column * (cardWidth + kGap), y, cardWidth,
                                            rowHeight);
                }
            }
            y += rowHeight + kGap;
        }
        return y - (m_cards.empty() ? 0 : kGap) + 20;
    }
    std::vector<PWLessonCard*> m_cards;
};

// A hairline ring over the close button.
class Ring final : public QWidget {
public:
    explicit Ring(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(hex(0xDDDDE1), 1));
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
};

} // namespace

LearnOverlayView::LearnOverlayView(LearnDependencies dependencies, std::function<void()> onDismiss,
                                   QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("learn_overlay"));
    setAccessibleName(ltr("Learn Penwick"));
    setFocusPolicy(Qt::StrongFocus);
    m_model = new LearnOverlayViewModel(std::move(dependencies), std::move(onDismiss), this);

    QPointer<LearnOverlayViewModel> model(m_model);
    m_backdrop = new Backdrop(
        [model] {
            if (model) {
                model->dismiss(QStringLiteral("backdrop"));
            }
        },
        this);
    m_panel = new Panel(this);
    static_cast<Backdrop*>(m_backdrop)->setPanel(m_panel);
    m_pages = new QStackedLayout(m_panel);
    m_pages->setContentsMargins(0, 0, 0, 0);

    m_gridPage = new QWidget(m_panel);
    auto* gridColumn = new QVBoxLayout(m_gridPage);
    gridColumn->setContentsMargins(0, 0, 0, 0);
    gridColumn->setSpacing(0);
    gridColumn->addWidget(new LearnPanelHeader(
        QStringLiteral("Learn Penwick"),
        QStringLiteral("Short lessons on getting the most out of every tool."), m_gridPage));
    auto* scroll = new QScrollArea(m_gridPage);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* grid = new LessonGrid(scroll);
    grid->setAutoFillBackground(true);
    QPalette white = grid->palette();
    white.setColor(QPalette::Window, Qt::white);
    grid->setPalette(white);
    std::vector<PWLessonCard*> cards;
    for (const LearnLesson& lesson : m_model->lessons()) {
        auto* card = new PWLessonCard(
            lesson, m_model->poster(lesson.id).value_or(QImage()), m_model->isCompleted(lesson.id),
            [model, lesson, self = QPointer<LearnOverlayView>(this), index = cards.size()] {
                // The keyboard comes back to this card when the lesson closes.
                if (self && index < self->m_cards.size())
                    self->m_openedFrom = self->m_cards[index];
                if (model) {
                    model->openLesson(lesson);
                }
            },
            grid);
        card->setFocusPolicy(Qt::TabFocus);
        cards.push_back(card);
    }
    m_cards = cards;
    grid->setCards(cards);
    m_grid = grid;
    scroll->setWidget(grid);
    gridColumn->addWidget(scroll, 1);
    m_pages->addWidget(m_gridPage);

    m_close = new PWCloseButton(
        [model] {
            if (model) {
                model->dismiss(QStringLiteral("close_button"));
            }
        },
        ltr("Close"), Qt::white, hex(0x3C3C43), PWCloseButton::defaultStyle(), m_panel);
    m_close->setIdentifier(QStringLiteral("learn_button_close"));
    m_close->setAccessibleDescription(ltr("Closes Learn Penwick"));
    m_closeRing = new Ring(m_panel);
    m_back = new PWBackButton(
        ltr("All lessons"), PWBackButton::Style::square,
        [model] {
            if (model) {
                model->showGrid();
            }
        },
        PWBackButton::defaultStyle(), m_panel);
    m_back->setIdentifier(QStringLiteral("learn_button_back"));

    connect(m_model, &LearnOverlayViewModel::selectionChanged, this,
            &LearnOverlayView::showSelection);
    connect(m_model, &LearnOverlayViewModel::playerWillClose, this,
            &LearnOverlayView::dropPlayerView);
    connect(m_model, &LearnOverlayViewModel::posterArrived, this, [this](const QString& id) {
        for (PWLessonCard* card : m_cards) {
            if (card->lesson().id == id) {
                card->setPoster(m_model->poster(id).value_or(QImage()));
            }
        }
    });
    connect(m_model, &LearnOverlayViewModel::progressChanged, this,
            &LearnOverlayView::refreshCards);

    if (parent) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
    showSelection();
}

LearnOverlayView::~LearnOverlayView() {
    if (parentWidget()) {
        parentWidget()->removeEventFilter(this);
    }
    dropPlayerView();
    m_model->disappear();
    giveFocusBack();
}

void LearnOverlayView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_visited) {
        return;
    }
    m_visited = true;
    raise();
    QWidget* focused = QApplication::focusWidget();
    if (focused && !isAncestorOf(focused) && focused != this) {
        m_previousFocus = focused;
    }
    // The keyboard on the first lesson, the next step, as Tab from the close button would go.
    if (!m_cards.empty() && m_cards.front()->isVisible())
        m_cards.front()->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
    m_model->appear();
}

void LearnOverlayView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Only a hide of the overlay itself ends the visit, not its window being minimised.
    if (isHidden() && m_model->isShown()) {
        dropPlayerView();
        m_model->disappear();
        giveFocusBack();
    }
}

void LearnOverlayView::giveFocusBack() {
    if (m_previousFocus) {
        m_previousFocus->setFocus(Qt::OtherFocusReason);
        m_previousFocus.clear();
    }
}

void LearnOverlayView::paintEvent(QPaintEvent*) {
    // Only the panel's shadow: the backdrop child dims the window.
}

void LearnOverlayView::resizeEvent(QResizeEvent*) {
    layoutPanel();
}

void LearnOverlayView::layoutPanel() {
    m_backdrop->setGeometry(rect());
    const int w = std::max(0, std::min(kMaxWidth, width() - 2 * kMargin));
    const int h = std::max(0, std::min(kMaxHeight, height() - 2 * kMargin));
    m_panel->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
    const QSize closeSize = m_close->sizeHint();
    m_close->setGeometry(14, 13, closeSize.width(), closeSize.height());
    m_closeRing->setGeometry(m_close->geometry());
    const QSize backSize = m_back->sizeHint();
    m_back->setGeometry(14, 13, backSize.width(), backSize.height());
    m_close->raise();
    m_closeRing->raise();
    m_back->raise();
}

bool LearnOverlayView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    }
    return QWidget::eventFilter(watched, event);
}

void LearnOverlayView::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
}

void LearnOverlayView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Always handled, so Escape never reaches the window behind.
        event->accept();
        m_model->handleEscape();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool LearnOverlayView::focusNextPrevChild(bool next) {
    // Tab cycles inside the overlay only: it is a focus scope over the content it covers.
    return cycleFocusWithin(*this, next);
}

void LearnOverlayView::dropPlayerView() {
    if (!m_player) {
        return;
    }
    m_player->release();
    m_player->hide();
    m_pages->removeWidget(m_player);
    // The call that got here may come from a pill inside this very view.
    m_player->deleteLater();
    m_player = nullptr;
}

void LearnOverlayView::showSelection() {
    LessonPlayerViewModel* player = m_model->player();
    const bool leftPlayer = m_inPlayer && !player;
    if (player && (!m_player || m_player->model() != player)) {
        dropPlayerView();
        m_player = new LearnLessonPlayerView(player, m_panel);
        m_pages->addWidget(m_player);
        m_pages->setCurrentWidget(m_player);
    } else if (!player) {
        dropPlayerView();
        m_pages->setCurrentWidget(m_gridPage);
        refreshCards();
    }
    const bool inPlayer = player != nullptr;
    m_inPlayer = inPlayer;
    m_close->setVisible(!inPlayer);
    m_closeRing->setVisible(!inPlayer);
    m_back->setVisible(inPlayer);
    layoutPanel();
    // Keep the keyboard inside the overlay when the control that had it went away.
    QWidget* focused = QApplication::focusWidget();
    if (isVisible() && leftPlayer && m_openedFrom && m_openedFrom->isVisible()) {
        // Back from a lesson: on the card that opened it.
        m_openedFrom->setFocus(Qt::OtherFocusReason);
    } else if (isVisible() && (!focused || !isAncestorOf(focused) || !focused->isVisible())) {
        setFocus(Qt::OtherFocusReason);
    }
}

void LearnOverlayView::refreshCards() {
    for (PWLessonCard* card : m_cards) {
        card->setCompleted(m_model->isCompleted(card->lesson().id));
    }
}

} // namespace penwick
