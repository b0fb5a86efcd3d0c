#pragma once

#include "styles/StyleStore.h"

#include <QWidget>

#include <functional>

namespace penwick {

// The styles grid: three equal columns of painted style cards (name, sample count chip, marble
// background in the style's accent colour) that grows to the height of its rows inside its
// scroll area. A left click opens a card, a right click asks for its menu.
class StyleCardGrid final : public QWidget {
    Q_OBJECT
public:
    explicit StyleCardGrid(QWidget* parent = nullptr);

    void setStyles(StyleList styles);
    // Selection mode: every card shows a tick circle, filled on the ticked ones, and right
    // clicks open no menu.
    void setSelection(bool selectionMode, IdentifierSet selected);
    bool isSelectionMode() const { return m_selectionMode; }
    const StyleList& styles() const { return m_styles; }
    // The card rectangle of the style at `index` in the current width.
    QRect cardRect(int index) const;
    int indexAt(QPoint point) const;

    static constexpr int CardHeight = 165;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void cardClicked(const std::shared_ptr<penwick::Style>& style);
    void cardMenuRequested(const std::shared_ptr<penwick::Style>& style, QPoint globalPosition);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void paintCard(QPainter& painter, const Style& style, QRect area, bool hovered) const;

    StyleList m_styles;
    int m_hovered = -1;
    bool m_selectionMode = false;
    IdentifierSet m_selected;
};

} // namespace penwick
