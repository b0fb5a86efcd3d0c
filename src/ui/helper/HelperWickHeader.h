#pragma once

#include <QList>
#include <QWidget>

class QToolButton;

namespace penwick {

class HelperWickViewModel;
class PWSearchField;
class HelperWickScopeTab;

// The panel's width, the header row's and every row's under it.
inline constexpr int kHelperWickViewWidth = 680;

// A widget's whole area as a white rounded box in a light grey frame `frame` wide: the panel's
// own face and the scope tabs' box.
void paintHelperWickBox(QWidget& widget, qreal frame);

// The three scope tabs in a white rounded box; the checked tab is always the view model's
// scope. A click sets the scope (the view model refreshes the search even for the same scope).
class HelperWickScopeTabs final : public QWidget {
public:
    HelperWickScopeTabs(HelperWickViewModel& model, QWidget* parent);
    void refresh();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    HelperWickViewModel& m_model;
    QList<HelperWickScopeTab*> m_tabs;
};

// The header row: the product logo, the search field, the scope tabs and the close button, in
// that Tab order.
class HelperWickHeader final : public QWidget {
public:
    HelperWickHeader(HelperWickViewModel& model, QWidget* parent);

    PWSearchField* searchField() const { return m_search; }
    HelperWickScopeTabs* scopeTabs() const { return m_scopeTabs; }
    QToolButton* closeButton() const { return m_close; }

private:
    PWSearchField* m_search;
    HelperWickScopeTabs* m_scopeTabs;
    QToolButton* m_close;
};

} // namespace penwick
