#pragma once

#include "foundation/Scheduler.h"
#include "helper/HelperWickSearchController.h"
#include "ui/helper/HelperToolModels.h"

#include <QPointer>
#include <QPropertyNotifier>
#include <QWidget>

#include <functional>
#include <vector>

class QKeyEvent;

namespace penwick {

class FixGrammarScreen;
class HelperToolsGrid;
class SaveAsTemplateForm;
class TranslateScreen;

// The one place of the helper panel that shows the tools: the tools grid while a selection is
// captured and no tool is open, else the open tool's screen (fix grammar, translate, save as
// template, the polish placeholder, and whatever screen is plugged in for the reply tool). The
// search view hosts it as its content for those cases.
//
// The six navigation keys typed in a screen's own fields (or with the host focused, on a screen
// without a field) go through the search controller's key map, like those of the panel's search
// field, and are consumed there.
class HelperToolsHost final : public QWidget {
    Q_OBJECT
public:
    // Builds the screen of a tool this host has none of its own for; the host owns the widget.
    using ScreenFactory = std::function<QWidget*(HelperWickSearchController&, QWidget* parent)>;

    HelperToolsHost(HelperWickSearchController& controller, Scheduler& scheduler,
                    CursorPosition cursor = {}, QWidget* parent = nullptr);
    ~HelperToolsHost() override;

    // The reply tool's screen, built each time the tool opens.
    void setDraftReplyScreenFactory(ScreenFactory factory);

    HelperToolsGrid* grid() const { return m_grid; }
    FixGrammarScreen* fixGrammarScreen() const { return m_fixGrammar; }
    TranslateScreen* translateScreen() const { return m_translate; }
    SaveAsTemplateForm* saveAsTemplateForm() const { return m_saveForm; }
    QWidget* polishPlaceholder() const { return m_polish; }
    QWidget* draftReplyScreen() const { return m_draftReply; }
    // The child on show; none while the content is not the host's.
    QWidget* shownScreen() const;
    // Runs now the update the model's changes have queued (a panel about to be shown).
    void settle();

    // Maps a key press to the controller's six keys; none for any other key or with Ctrl, Alt
    // or Meta held.
    static std::optional<HelperWickSearchController::Key> navigationKey(const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void queueUpdate();
    void updateScreen();
    // Sends the field's navigation keys to the controller.
    void routeKeys(QWidget* field);

    HelperWickSearchController& m_controller;
    HelperWickViewModel& m_model;
    Scheduler& m_scheduler;
    HelperToolsGrid* m_grid;
    FixGrammarScreen* m_fixGrammar;
    TranslateScreen* m_translate;
    SaveAsTemplateForm* m_saveForm;
    QWidget* m_polish;
    QPointer<QWidget> m_draftReply;
    ScreenFactory m_draftReplyFactory;
    std::optional<HelperWickContent> m_shown;
    std::vector<QPropertyNotifier> m_notifiers;
    bool m_updateQueued = false;
};

} // namespace penwick
