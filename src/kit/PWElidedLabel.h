#pragma once

#include <QLabel>

namespace penwick {

// A one-line label that never widens its layout past the room it gets: text that does not fit
// ends in "…", and the whole text stays its accessible name and becomes its tool tip. For values
// of any length the user types (a display name, an address).
class PWElidedLabel final : public QLabel {
    Q_OBJECT
public:
    explicit PWElidedLabel(QWidget* parent = nullptr);

    // The whole text; what shows may be shorter.
    void setText(const QString& text);
    // What the label draws at its present width.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateToolTip();
};

} // namespace penwick
