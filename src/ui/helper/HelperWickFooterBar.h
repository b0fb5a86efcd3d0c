#pragma once

#include "helper/HelperWickSearchController.h"

#include <QStringList>
#include <QWidget>

#include <vector>

namespace penwick {

// The footer bar: the hints of the footer set in use, painted left to right and centred; read
// as one line by assistive technologies.
class HelperWickFooterBar final : public QWidget {
public:
    explicit HelperWickFooterBar(QWidget* parent);
    void setItems(std::vector<HelperWickFooterItem> items);
    QStringList texts() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::vector<HelperWickFooterItem> m_items;
};

} // namespace penwick
