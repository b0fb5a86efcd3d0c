#pragma once

#include "helper/HelperWickHintController.h"
#include "ui/helper/PWFloatingPanelBase.h"

#include <QPointer>

#include <functional>

namespace penwick {

// A hint card: a small panel that never takes the focus, so the application the user works in
// keeps it (and its selection) while the card is read or clicked.
class HelperWickHintCard final : public PWFloatingPanelBase {
    Q_OBJECT
public:
    static constexpr int CardWidth = 320;

    HelperWickHintCard(HintPresenter::Hint hint, bool voiceDictationEnabled,
                       HintPresenter::Actions actions, Scheduler& scheduler,
                       QWidget* parent = nullptr);

    static QString titleFor(HintPresenter::Hint hint);
    static QString bodyFor(HintPresenter::Hint hint);
};

// Shows the cards at the tray icon (below it, or above it when it sits at the bottom of the
// screen), or at the top-right corner of the primary screen when there is no tray.
class TrayHintPresenter final : public HintPresenter {
public:
    // `trayIconArea` gives the icon's area on screen; an empty one means no tray.
    TrayHintPresenter(Scheduler& scheduler, std::function<QRect()> trayIconArea);
    ~TrayHintPresenter() override;

    void showHint(Hint hint, bool voiceDictationEnabled, const Actions& actions) override;
    void closeHint() override;
    HelperWickHintCard* card() const { return m_card; }

    // Where a card of `size` goes for the icon area `icon` on a screen whose available area is
    // `screen`.
    static QPoint placement(const QRect& icon, const QRect& screen, const QSize& size);

private:
    Scheduler& m_scheduler;
    std::function<QRect()> m_trayIconArea;
    QPointer<HelperWickHintCard> m_card;
};

} // namespace penwick
