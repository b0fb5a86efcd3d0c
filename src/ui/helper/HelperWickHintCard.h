#pragma once

#include "helper/HelperWickHintController.h"
#include "kit/PWFloatingPanelBase.h"

#include <QPointer>
#include <QProperty>
#include <QPropertyNotifier>

#include <functional>

namespace penwick {

struct DisplaySession;
class PWToggle;
class UserDefaults;

// The keys a hint card shows: the panel's hotkey as key caps and the key that key-tap dictation
// watches, both in the names the desktop uses ("Alt", "Space", "Caps Lock").
struct HintCardKeys {
    QStringList hotkey = {QStringLiteral("Alt"), QStringLiteral("Space")};
    QString dictationKey = QStringLiteral("Caps Lock");
    // In a Wayland session the panel's own hotkey reaches no Wayland window: the card names the
    // desktop's shortcut running `penwick --toggle-helper` instead, with no key caps, and says
    // whether Settings adds that shortcut (GNOME's and KDE's) or the user does.
    bool desktopShortcut = false;
    bool settingsAddsShortcut = false;

    // The keys for `session`: `hotkey` as the panel's hotkey works now (empty when it is
    // switched off or the desktop holds it), decided by the session, not by how Qt draws.
    static HintCardKeys forSession(const DisplaySession& session, QStringList hotkey,
                                   QString dictationKey, bool settingsAddsShortcut);
    // The line under the key caps: what opens the panel.
    QString caption() const;

    // The dictation key as the preferences choose it: Caps Lock, or the stand-in for the Globe
    // key ("dictationGlobeSubstituteKey", an X key name; Right Ctrl when unset, as on keyboards
    // without an Fn key symbol).
    static QString dictationKeyLabel(const UserDefaults& defaults);
};

// A hint card: a small panel that never takes the focus, so the application the user works in
// keeps it (and its selection) while the card is read or clicked. It explains the panel's
// shortcut and what it offers with and without a selection, or offers key-tap dictation with a
// switch. "Got it" asks the host to close it; the card never closes itself.
class HelperWickHintCard final : public PWFloatingPanelBase {
    Q_OBJECT
public:
    static constexpr int CardWidth = 320;

    HelperWickHintCard(HintPresenter::Hint hint, bool voiceDictationEnabled,
                       HintPresenter::Actions actions, Scheduler& scheduler, HintCardKeys keys = {},
                       QWidget* parent = nullptr);

    // "templates", "tools", "voiceDictation": the hint's part of the identifiers.
    static QString rawValue(HintPresenter::Hint hint);
    bool isVoiceDictationEnabled() const { return m_voiceDictationEnabled.value(); }
    PWToggle* voiceToggle() const { return m_toggle; }
    // The dictation key cap's opacity: 1 while the switch is on, 0.55 while it is off.
    qreal dictationKeyOpacity() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QProperty<bool> m_voiceDictationEnabled;
    QPropertyNotifier m_toggleNotifier;
    PWToggle* m_toggle = nullptr;
    QWidget* m_dictationKeyCap = nullptr;
};

// Shows the cards at the tray icon (below it, or above it when it sits at the bottom of the
// screen), or at the top-right corner of the primary screen when there is no tray.
class TrayHintPresenter final : public HintPresenter {
public:
    // `trayIconArea` gives the icon's area on screen; an empty one means no tray.
    TrayHintPresenter(Scheduler& scheduler, std::function<QRect()> trayIconArea);
    ~TrayHintPresenter() override;

    void showHint(Hint hint, bool voiceDictationEnabled, const Actions& actions) override;
    // Where each new card learns the keys it shows; none: the defaults.
    void setKeysSource(std::function<HintCardKeys()> source) { m_keys = std::move(source); }
    void closeHint() override;
    HelperWickHintCard* card() const { return m_card; }

    // Where a card of `size` goes for the icon area `icon` on a screen whose available area is
    // `screen`.
    static QPoint placement(const QRect& icon, const QRect& screen, const QSize& size);

private:
    Scheduler& m_scheduler;
    std::function<QRect()> m_trayIconArea;
    QPointer<HelperWickHintCard> m_card;
    std::function<HintCardKeys()> m_keys;
};

} // namespace penwick
