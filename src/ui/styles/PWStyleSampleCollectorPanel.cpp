#include "ui/styles/PWStyleSampleCollectorPanel.h"

#include "logging/Log.h"
#include "ui/styles/StyleSampleCollectorPanelView.h"

#include <QPointer>

namespace penwick {

namespace {

constexpr auto kCategory = Log::Category::helperWick;

// What the collector owns: dropping it takes the window away now and deletes it on the next
// turn of the event loop.
class PanelHandle final : public StyleCollectorPanel {
public:
    explicit PanelHandle(PWStyleSampleCollectorPanel* panel) : m_panel(panel) {}
    ~PanelHandle() override {
        if (m_panel) {
            m_panel->hide();
            m_panel->deleteLater();
        }
    }
    void showNearTopRight(int margin) override {
        if (m_panel) {
            m_panel->showTopRight(margin);
        }
    }
    void dismissPanel() override {
        if (m_panel) {
            m_panel->hide();
        }
    }

private:
    QPointer<PWStyleSampleCollectorPanel> m_panel;
};

} // namespace

PWStyleSampleCollectorPanel::PWStyleSampleCollectorPanel(StyleSampleCollectorState& state,
                                                         Scheduler& scheduler)
    : PWFloatingPanelBase(
          {scheduler, kCategory, PWFloatingPanelBase::Focus::neverTakesFocus, nullptr, 12}) {
    setObjectName(QStringLiteral("collectSamples_window"));
    setWindowTitle(tr("Style Sample Collection"));
    setFocusPolicy(Qt::NoFocus);
    // The owner alone closes the panel.
    controller().setPreventDismiss(true);
    m_view = new StyleSampleCollectorPanelView(state, this);
    connect(m_view, &StyleSampleCollectorPanelView::pageChanged, this,
            &PWStyleSampleCollectorPanel::fitToView);
    resize(m_view->sizeHint());
    m_view->setGeometry(rect());
    applyCornerRadius(12);
}

PWStyleSampleCollectorPanel::~PWStyleSampleCollectorPanel() = default;

std::optional<QPoint>
PWStyleSampleCollectorPanel::topRightPlacement(const QPoint& cursor,
                                               const QList<FloatingPanelSurface::Screen>& screens,
                                               int primaryScreen, const QSize& size, int margin) {
    const FloatingPanelSurface::Screen* chosen = nullptr;
    for (const auto& screen : screens) {
        if (screen.frame.contains(cursor)) {
            chosen = &screen;
            break;
        }
    }
    if (!chosen && primaryScreen >= 0 && primaryScreen < screens.size()) {
        chosen = &screens[primaryScreen];
    }
    if (!chosen) {
        return std::nullopt;
    }
    const QRect area = chosen->available;
    // QRect's right() is the last pixel column inside: the panel's last column sits `margin`
    // pixels in from it.
    return QPoint(area.x() + area.width() - margin - size.width(), area.y() + margin);
}

void PWStyleSampleCollectorPanel::showTopRight(int margin) {
    fitToView();
    const auto place =
        topRightPlacement(cursorPosition(), screens(), primaryScreen(), size(), margin);
    if (!place) {
        Log::warning(kCategory, QStringLiteral("No screen for sample collector panel positioning"));
        return;
    }
    moveTo(*place);
    setOpacity(0);
    present();
    animateOpacity(1, std::chrono::milliseconds(int(FadeInSeconds * 1000)));
    Log::debug(kCategory, QStringLiteral("Style sample collector panel shown"));
}

void PWStyleSampleCollectorPanel::fitToView() {
    const QSize fit = m_view->sizeHint();
    if (fit == size()) {
        return;
    }
    // The top right corner stays where it is.
    const QRect old = geometry();
    setGeometry(old.x() + old.width() - fit.width(), old.y(), fit.width(), fit.height());
    m_view->setGeometry(rect());
    // A hidden window gets its resize event only when shown: cut the corners now.
    applyCornerRadius(12);
}

StyleCollectorPanelFactory PWStyleSampleCollectorPanel::factory(Scheduler& scheduler) {
    return [&scheduler](StyleSampleCollectorState& state) -> std::unique_ptr<StyleCollectorPanel> {
        return std::make_unique<PanelHandle>(new PWStyleSampleCollectorPanel(state, scheduler));
    };
}

} // namespace penwick
