#pragma once

#include "kit/PWControl.h"
#include "ui/shell/CollectionPillModel.h"

#include <QRect>

#include <optional>

namespace penwick {

class PWContextMenuPanel;

// A pill naming a collection: click runs its action; a right-click opens "Collection actions"
// in the shared menu panel when the owner gave any menu callback. Draws what its model says.
class PWCollectionPill final : public PWControl {
    Q_OBJECT
public:
    explicit PWCollectionPill(CollectionPillModel model, QWidget* parent = nullptr);

    const CollectionPillModel& model() const { return m_model; }
    // The panel right-clicks open menus in; the shared one unless a test gives its own.
    void setMenuPanel(PWContextMenuPanel* panel) { m_panel = panel; }
    // What a right-click does: opens the menu when there is one, at the pointer or, from the
    // keyboard, under the pill.
    bool showContextMenu(std::optional<QRect> anchor = std::nullopt);

    QString accessibleText() const override { return m_model.label; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void onActivated() override;
    bool showContextMenuFromKeyboard() override {
        return showContextMenu(QRect(mapToGlobal(QPoint(0, 0)), size()));
    }

private:
    CollectionPillModel m_model;
    PWContextMenuPanel* m_panel = nullptr;
};

} // namespace penwick
