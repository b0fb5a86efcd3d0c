#pragma once

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class QHBoxLayout;

namespace penwick {

class EditorContext;
class ToolbarIconButton;

// One place of the native editor's formatting row: a button, a separator, or the flexible space
// that ends the row.
struct FormattingToolbarItem {
    enum class Kind { button, separator, spacer };
    enum class Action { none, undo, redo, command };

    Kind kind = Kind::button;
    QString asset; // image asset, "Icons/bold"
    QString label; // accessibility label and source of the identifier
    Action action = Action::none;
    QString command;      // the editor command a command button runs
    QString highlightKey; // the toolbar-state key that lights it; empty for never
};

// What the native editor's formatting row shows and does, without widgets: its items in order,
// which of them are lit, and what a click runs. It keeps no formatting state of its own: a button
// is lit exactly when the editor context's toolbar state holds its key as true, so whatever
// moves the caret or changes the text relights the row through the context.
class FormattingToolbarModel final : public QObject {
    Q_OBJECT
public:
    // The context is shared with the editor pane and neither created nor owned here.
    explicit FormattingToolbarModel(EditorContext* context, QObject* parent = nullptr);

    static const QList<FormattingToolbarItem>& items();
    // The button labelled `label`; nullptr when there is none.
    static const FormattingToolbarItem* item(const QString& label);
    // "editor_toolbar_" and the label in lower case with every space removed.
    static QString identifierFor(const QString& label);

    bool isHighlighted(const FormattingToolbarItem& item) const;
    // A command button runs its command and ignores the result (an unknown or refused command
    // changes nothing); Undo and Redo go through the attached text view when there is one and
    // then always refresh the toolbar state.
    void trigger(const FormattingToolbarItem& item);

    EditorContext* context() const { return m_context; }

signals:
    // The lit buttons may have changed.
    void highlightsChanged();

private:
    QPointer<EditorContext> m_context;
};

// The native editor's formatting row: undo and redo, heading and marks, lists and blocks, link
// and code block, alignment. Buttons are drawn lit from the model and never take the keyboard
// focus from the text on a click. Widgets the owner adds with addTrailingWidget() sit after the
// flexible space, at the trailing end.
class FormattingToolbarView final : public QWidget {
    Q_OBJECT
public:
    explicit FormattingToolbarView(EditorContext& context, QWidget* parent = nullptr);

    FormattingToolbarModel& model() { return m_model; }
    // The button whose identifier is `identifier`, "editor_toolbar_bold".
    ToolbarIconButton* button(const QString& identifier) const;
    void addTrailingWidget(QWidget* widget);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    FormattingToolbarModel m_model;
    QHBoxLayout* m_row = nullptr;
    QList<QPair<ToolbarIconButton*, const FormattingToolbarItem*>> m_buttons;
};

} // namespace penwick
