#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QScrollArea;

namespace penwick {

class SlashCommandMenuModel;

// The list of slash commands for the query being typed: a header ("Commands" and the query), then
// one row per item (icon, label, description, category) with the highlighted row shaded, or
// "No matching commands". 280 wide; the rows scroll beyond 280 high. A click on a row chooses it
// through the model; the widget takes no focus and handles no keys (the editor routes them to
// the model).
class SlashCommandMenu final : public QWidget {
    Q_OBJECT
public:
    static constexpr int MenuWidth = 280;
    static constexpr int MaximumListHeight = 280;
    static constexpr int RowHeight = 44;

    explicit SlashCommandMenu(SlashCommandMenuModel& model, QWidget* parent = nullptr);

    // A short glyph standing for an item's symbol name.
    static QString glyphFor(const QString& icon);

    // The rectangle of row `index` in this widget's coordinates, where it is scrolled into view.
    QRect rowRect(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void revealSelection();

    QPointer<SlashCommandMenuModel> m_model;
    QWidget* m_header = nullptr;
    QLabel* m_empty = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_rows = nullptr;
};

} // namespace penwick
