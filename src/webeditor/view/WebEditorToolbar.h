#pragma once

#include "kit/PWControl.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QMenu;

namespace penwick {

class WebEditorState;

// One icon button of the editor toolbar: a 32 × 28 target with a 16 × 16 icon, lit (accent icon
// on a pale blue fill with a faint outline) while its formatting is active, grey otherwise and
// darker under the pointer. Its identifier is "editor_toolbar_" plus the label in lower case with
// spaces as underscores.
class ToolbarIconButton final : public PWControl {
    Q_OBJECT
public:
    // `asset` is an image asset name, "Icons/bold".
    ToolbarIconButton(const QString& asset, const QString& label, QWidget* parent = nullptr);

    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    const QString& label() const { return m_label; }
    QString accessibleText() const override { return m_label; }
    QSize sizeHint() const override { return {32, 28}; }

    static QString identifierFor(const QString& label);
    static QString iconResource(const QString& asset);

protected:
    void paintEvent(QPaintEvent* event) override;
    QRectF focusRingRect() const override { return QRectF(rect()).adjusted(1, 1, -1, -1); }
    qreal focusRingRadius() const override { return 5; }

private:
    QString m_asset;
    QString m_label;
    bool m_highlighted = false;
};

// The web editor's formatting bar: undo and redo, the heading menu, the mark, block, alignment,
// link, code block and image buttons, lit from the shared WebEditorState. It never talks to the
// page: buttons call the callbacks it was made with, which the editor screen forwards to the
// coordinator. All controls stay enabled; the coordinator drops commands before the page is
// mounted.
class WebEditorToolbar final : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(const QString& command)> onCommand;
        std::function<void()> onUndo;
        std::function<void()> onRedo;
        std::function<void()> onPickImage;
    };
    // The buttons of the row in order, with their command names (empty for the callbacks of
    // their own); the heading menu sits after Redo.
    struct Entry {
        QString asset;
        QString label;
        QString command;
        const char* flag; // the state property that lights it, or nullptr
    };
    static const QList<Entry>& entries();
    static const QList<std::pair<QString, QString>>& headingItems(); // title, command

    WebEditorToolbar(WebEditorState& state, Callbacks callbacks, bool showHistoryPanel = false,
                     QWidget* parent = nullptr);

    ToolbarIconButton* button(const QString& identifier) const;
    ToolbarIconButton* headingButton() const { return m_heading; }
    // The heading menu as it would open now (its items checked from the state).
    QMenu* headingMenu() const { return m_headingMenu; }
    bool showHistoryPanel() const { return m_showHistoryPanel; }

protected:
    void paintEvent(QPaintEvent* event) override;

private slots:
    void refresh();

private:
    void run(const Entry& entry);

    QPointer<WebEditorState> m_state;
    Callbacks m_callbacks;
    bool m_showHistoryPanel = false;
    QList<QPair<ToolbarIconButton*, const char*>> m_buttons;
    ToolbarIconButton* m_heading = nullptr;
    QMenu* m_headingMenu = nullptr;
};

} // namespace penwick
