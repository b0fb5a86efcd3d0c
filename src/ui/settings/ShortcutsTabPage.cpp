#include "ui/settings/ShortcutsTabPage.h"

#include "hotkeys/PWHotkeyManager.h"
#include "kit/PWButtons.h"
#include "kit/PWShortcutRecorder.h"
#include "platform/windows/DisplaySession.h"
#include "settings/DesktopShortcutSetup.h"
#include "ui/settings/SettingsBlocks.h"
#include "ui/settings/SettingsPageParts.h"
#include "ui/settings/ShortcutBindingModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>

namespace penwick {

QWidget* makeShortcutKeyCap(const QString& caption, QWidget* parent) {
    QLabel* cap = makeSettingsLabel(caption, 11, QFont::Medium, "#1D1D1F", parent);
    cap->setContentsMargins(8, 3, 8, 3);
    cap->setStyleSheet(QStringLiteral("QLabel { background: #F2F3F5; border: 1px solid #DDDDE1;"
                                      " border-radius: 4px; }"));
    return cap;
}

ShortcutsTabPage::ShortcutsTabPage(ShortcutBindingModel* helperShortcut, PWHotkeyManager* manager,
                                   Scheduler* scheduler, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("settings_page_shortcuts"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(40, 16, 40, 32);
    outer->setSpacing(0);
    auto* column = new SettingsPageColumn(this);

    // The helper panel's shortcut: recorded here, checked against what other programs hold.
    QWidget* trailing = nullptr;
    if (helperShortcut) {
        auto* recorder = new PWShortcutRecorder();
        recorder->setIdentifier(QStringLiteral("settings_shortcut_recorder_toggleHelperWick"));
        // Read with the shortcut, which is its name: what it is for and how to change it.
        recorder->setAccessibleDescription(
            QStringLiteral("Toggle HelperWick. Press Space to record another shortcut."));
        recorder->setHotkeyAction(PWHotkeyActions::rawValue(PWHotkeyAction::toggleHelperWick));
        recorder->setHotkeyManager(manager);
        if (scheduler) {
            recorder->setScheduler(scheduler);
        }
        recorder->setCurrentCombo(helperShortcut->combo());
        recorder->setValidateCombo(
            [helperShortcut](const PWKeyCombo& combo) { return helperShortcut->check(combo); });
        recorder->setOnComboChanged([helperShortcut](const std::optional<PWKeyCombo>& combo) {
            helperShortcut->bind(combo);
        });
        connect(helperShortcut, &ShortcutBindingModel::changed, recorder,
                [recorder, helperShortcut] {
                    if (!recorder->isRecording()) {
                        recorder->setCurrentCombo(helperShortcut->combo());
                    }
                });
        trailing = recorder;
    } else {
        trailing = makeShortcutKeyCap(QStringLiteral("Alt+Space"));
    }
    auto* toggle = new SettingsRow(
        QStringLiteral("Toggle HelperWick"),
        QStringLiteral("Show or hide the floating HelperWick panel from anywhere on this "
                       "computer. Click the shortcut to record another."),
        trailing);
    toggle->setIdentifier(QStringLiteral("settings_shortcut_toggleHelperWick"));
    column->addItem(toggle, false);
    QLabel* problem = makeSettingsLabel(QString(), 12, QFont::Medium, "#FF3B30");
    problem->setObjectName(QStringLiteral("settings_shortcut_problem"));
    problem->setWordWrap(true);
    QWidget* problemItem = column->addItem(problem, false);
    problemItem->hide();
    if (helperShortcut) {
        const auto showProblem = [problem, problemItem, helperShortcut] {
            const auto reason = helperShortcut->problem();
            const auto& refusal = helperShortcut->refusal();
            QString text;
            if (refusal) {
                text = *refusal + QStringLiteral(". The shortcut stays ") +
                       helperShortcut->comboText() + QLatin1Char('.');
            } else if (reason) {
                text = *reason + QStringLiteral(". Click the shortcut to record another.");
            }
            problem->setText(text);
            problemItem->setVisible(!text.isEmpty());
        };
        showProblem();
        connect(helperShortcut, &ShortcutBindingModel::changed, problem, showProblem);
    }

    // In a Wayland session only the desktop sees keys typed in Wayland windows: its own shortcut
    // settings can run the command, and Penwick offers to add it there, with the user's yes.
    const DisplaySession session = DisplaySession::current();
    auto setup = std::make_shared<DesktopShortcutSetup>(DesktopShortcutSetup::forThisSession());
    if (session.isWaylandSession() && setup->isOffered()) {
        QLabel* outcome = makeSettingsLabel(QString(), 12, QFont::Medium, "#1D1D1F");
        outcome->setObjectName(QStringLiteral("settings_desktop_shortcut_outcome"));
        outcome->setWordWrap(true);
        auto* add = new PWButton(
            setup->buttonText(), PWButtonStyle::secondary, false,
            [this, setup, outcome] {
                const auto answer = QMessageBox::question(
                    this, QStringLiteral("Add a Desktop Shortcut"), setup->consentQuestion(),
                    QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel);
                if (answer != QMessageBox::Yes)
                    return;
                outcome->setText(setup->add().message);
                outcome->parentWidget()->show();
            },
            PWButton::defaultStyle());
        add->setObjectName(QStringLiteral("settings_desktop_shortcut_add"));
        auto* desktop = new SettingsRow(
            QStringLiteral("Desktop Shortcut"),
            QStringLiteral("In this Wayland session Penwick's own shortcut works only while an "
                           "X11 program is in front. Your desktop can open HelperWick from any "
                           "program with “penwick --toggle-helper”."),
            add);
        desktop->setIdentifier(QStringLiteral("settings_shortcut_desktop"));
        column->addItem(desktop, false);
        column->addItem(outcome, false)->hide();
    }

    auto* caps = new QWidget();
    auto* capsRow = new QHBoxLayout(caps);
    capsRow->setContentsMargins(0, 0, 0, 0);
    capsRow->setSpacing(4);
    capsRow->addWidget(makeShortcutKeyCap(QStringLiteral("Ctrl"), caps));
    capsRow->addWidget(makeShortcutKeyCap(QStringLiteral("S"), caps));
    caps->setAccessibleName(QString());
    auto* save = new SettingsRow(
        QStringLiteral("Save Template"),
        QStringLiteral("Save the currently selected text as a new template in your library."),
        caps);
    save->setIdentifier(QStringLiteral("settings_shortcut_saveTemplate"));
    column->addItem(save);
    outer->addWidget(column);
    outer->addStretch(1);
}

} // namespace penwick
