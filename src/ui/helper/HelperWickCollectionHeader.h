#pragma once

#include <QAbstractButton>

namespace penwick {

// The open collection's header: its name after a grid glyph, the whole width a button back to
// the collections.
class HelperWickCollectionHeader final : public QAbstractButton {
public:
    HelperWickCollectionHeader(const QString& name, QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
};

} // namespace penwick
