#pragma once

#include "editor/core/EditorRules.h"
#include "editor/features/SlashCommandExtension.h"
#include "editor/features/SlashCommandMenuModel.h"
#include "editor/view/SlashCommandMenu.h"

#include <QObject>
#include <QPointer>
#include <QRectF>

#include <functional>

class QWidget;

namespace penwick {

class EditorContext;

// Shows the slash command menu in a small frameless tool window hanging just below the caret
// (above it where the screen has no room below), over the editor's window, without taking the
// keyboard focus from the text: the window never activates, and the editor routes Up, Down, Return
// and Escape to the menu's model while it shows. One per editor; the window is made at the first
// show and reused until hide().
class SlashCommandPanel final : public QObject {
    Q_OBJECT
public:
    explicit SlashCommandPanel(QObject* parent = nullptr);
    ~SlashCommandPanel() override;

    SlashCommandMenuModel& model() { return m_model; }
    // The tool window, once made.
    QWidget* window() const { return m_panel; }
    SlashCommandMenu* menu() const { return m_menu; }
    bool isShown() const;

    // Shows (or moves, resizes and refills) the menu for `items` and `query` below `caretRect`
    // (screen coordinates), kept whole on the caret's screen. Does nothing while the context's
    // text view is not a widget.
    void show(const QList<SlashCommandItem>& items, const QString& query, const QRectF& caretRect,
              EditorContext& context);
    // Takes the window off the screen; it stays made for the next show.
    void orderOut();
    // Runs the select action with `item`: the editor removes the trigger text and runs it.
    void handleSelection(const SlashCommandItem& item);
    // A key the editor routes here; true when the menu took it (only while it shows).
    bool handleKey(SlashCommandExtension::MenuKey key);
    // Drops the window and the select action; the next show makes a new window.
    void hide();

private:
    void chooseRow(int index);
    void dismissFromMenu();

    SlashCommandMenuModel m_model;
    QPointer<QWidget> m_panel;
    QPointer<SlashCommandMenu> m_menu;
    QPointer<EditorContext> m_context;
    std::function<void(const SlashCommandItem&)> m_onSelectAction;
};

} // namespace penwick
