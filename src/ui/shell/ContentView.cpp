#include "ui/shell/ContentView.h"

#include "kit/DesignTokens.h"
#include "ui/shell/ContentViewModel.h"
#include "ui/shell/PWSidebarView.h"
#include "ui/shell/PlaceholderScreens.h"
#include "ui/shell/TeamSwitcherViewModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace penwick {

namespace {

constexpr int kPanelCorner = 20;

// The content panel: white, rounded on its trailing corners, square where the sidebar meets it.
class ContentPanel final : public QWidget {
public:
    using QWidget::QWidget;

    // The part its paint covers with opaque white, in its own coordinates.
    QRect opaqueArea() const {
        const QRect square = rect().adjusted(0, 0, -kPanelCorner, 0);
        return square.width() > kPanelCorner ? square : QRect();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        constexpr int radius = kPanelCorner;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.setFillRule(Qt::WindingFill);
        const QRectF area(rect());
        shape.addRoundedRect(area, radius, radius);
        shape.addRect(area.adjusted(0, 0, -area.width() / 2, 0));
        // Left of the rounded corners the shape is a plain rectangle: filled as one, only the
        // strip with the corners is rasterised as a path (the same pixels, a fraction of the
        // work over a whole screen).
        const QRect square = rect().adjusted(0, 0, -radius, 0);
        if (square.width() > radius) {
            painter.fillRect(square, Tokens::white());
            painter.setClipRect(rect().adjusted(square.width(), 0, 0, 0));
        }
        painter.fillPath(shape, Tokens::white());
    }
};

// The styles destination until the styles screens land (their wiring point): its title only.
QWidget* makeStylesSlot(QWidget* parent) {
    auto* slot = new QWidget(parent);
    slot->setObjectName(QStringLiteral("styles_screen"));
    auto* column = new QVBoxLayout(slot);
    column->setContentsMargins(32, 36, 32, 24);
    auto* title = new QLabel(QStringLiteral("Styles"), slot);
    title->setFont(Tokens::font(22, QFont::Bold));
    column->addWidget(title);
    column->addStretch(1);
    return slot;
}

} // namespace

ContentView::ContentView(ContentViewModel& model, WorkspaceManager& workspaces,
                         ScreenFactory makeTemplatesScreen, QWidget* parent)
    : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("content_view"));
    // The gradient covers every pixel: the window's own background is not drawn beneath it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_switcher = new TeamSwitcherViewModel(workspaces, this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_sidebar = new PWSidebarView(model.sidebar(), *m_switcher, this);
    row->addWidget(m_sidebar);
    m_panel = new ContentPanel(this);
    auto* panelLayout = new QVBoxLayout(m_panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    m_screens = new QStackedWidget(m_panel);
    panelLayout->addWidget(m_screens);
    row->addWidget(m_panel, 1);

    m_templates = makeTemplatesScreen ? makeTemplatesScreen(m_screens) : new QWidget(m_screens);
    m_screens->addWidget(m_templates);
    connect(&model, &ContentViewModel::changed, this, &ContentView::refresh);
    refresh();
}

ContentView::~ContentView() = default;

void ContentView::setStylesScreen(ScreenFactory makeStylesScreen) {
    if (!makeStylesScreen) {
        return;
    }
    m_makeStyles = std::move(makeStylesScreen);
    const int styles = int(ContentViewModel::Screen::styles);
    QWidget* placeholder = m_built.take(styles);
    if (!placeholder) {
        return;
    }
    // Already shown: the real screen takes the placeholder's place.
    const bool shown = m_screens->currentWidget() == placeholder;
    QWidget* screen = screenOf(styles);
    m_screens->removeWidget(placeholder);
    delete placeholder;
    if (shown) {
        m_screens->setCurrentWidget(screen);
    }
}

QWidget* ContentView::screenOf(int screen) {
    using Screen = ContentViewModel::Screen;
    if (screen == int(Screen::templates)) {
        return m_templates;
    }
    if (QWidget* built = m_built.value(screen)) {
        return built;
    }
    QWidget* made = nullptr;
    switch (Screen(screen)) {
    case Screen::styles:
        made = m_makeStyles ? m_makeStyles(m_screens) : makeStylesSlot(m_screens);
        break;
    case Screen::playbook:
        made = new PlaybookScreenView(m_screens);
        break;
    case Screen::tools:
        made = new ToolsScreenView(m_screens);
        break;
    case Screen::teamComingSoon:
        made = new TeamComingSoonView(m_screens);
        break;
    case Screen::templates:
        break;
    }
    m_screens->addWidget(made);
    m_built.insert(screen, made);
    return made;
}

void ContentView::setLearnLayer(LayerFactory makeLearn) {
    m_makeLearn = std::move(makeLearn);
    m_model.setLearnLayerAvailable(bool(m_makeLearn));
}

void ContentView::updateLearnLayer() {
    if (m_model.showLearn() && !m_learn && m_makeLearn) {
        // One layer per visit: it is deleted when the visit ends, which closes its player.
        m_learn = m_makeLearn(this, [model = &m_model] { model->dismissLearn(); });
        m_learn->show();
    } else if (!m_model.showLearn() && m_learn) {
        m_learn->hide();
        m_learn->deleteLater();
        m_learn = nullptr;
    }
}

void ContentView::setSettingsLayer(LayerFactory makeSettings) {
    m_makeSettings = std::move(makeSettings);
    m_model.setSettingsLayerAvailable(bool(m_makeSettings));
}

void ContentView::updateSettingsLayer() {
    if (m_model.showSettings() && !m_settings && m_makeSettings) {
        // One window per visit: all its state starts afresh each time it is opened.
        m_settings = m_makeSettings(this, [model = &m_model] { model->dismissSettings(); });
        m_settings->show();
    } else if (!m_model.showSettings() && m_settings) {
        m_settings->hide();
        m_settings->deleteLater();
        m_settings = nullptr;
    }
}

QWidget* ContentView::currentScreen() const {
    return m_screens->currentWidget();
}

void ContentView::refresh() {
    m_screens->setCurrentWidget(screenOf(int(m_model.shownScreen())));
    m_sidebar->setBottomRowsAvailable(m_model.isLearnLayerAvailable(),
                                      m_model.isSettingsLayerAvailable());
    const bool input = !m_model.isAnyOverlayPresented();
    // Enabled before a closing layer gives the keyboard back to the row that opened it, which
    // takes no focus while disabled; disabled only once the opening layer has taken it.
    if (input) {
        m_sidebar->setEnabled(true);
        m_panel->setEnabled(true);
    }
    updateLearnLayer();
    updateSettingsLayer();
    m_sidebar->setEnabled(input);
    m_panel->setEnabled(input);
    update();
}

void ContentView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_model.runWhatsNewCheck();
}

void ContentView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // The sidebar and the panel cover nearly all of it with opaque fills of their own: the
    // gradient is drawn only where it shows, around their rounded corners.
    QRegion showing = event->region();
    if (!m_sidebar->isHidden())
        showing -= m_sidebar->opaqueArea().translated(m_sidebar->pos());
    if (!m_panel->isHidden())
        showing -= static_cast<ContentPanel*>(m_panel)->opaqueArea().translated(m_panel->pos());
    painter.setClipRegion(showing);
    const auto stops = m_model.gradientColors();
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, stops[0]);
    gradient.setColorAt(0.5, stops[1]);
    gradient.setColorAt(1, stops[2]);
    painter.fillRect(rect(), gradient);
}

} // namespace penwick
