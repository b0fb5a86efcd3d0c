#pragma once

#include "kit/KitStyles.h"
#include "kit/PWControl.h"

namespace penwick {

// The small heading between the sections of a list: an amber icon and a grey title at the
// leading edge, stretched across the width offered. Assistive technologies hear the title as a
// heading.
class PWSectionLabel final : public PWControl {
    Q_OBJECT
public:
    PWSectionLabel(const QString& iconAsset, const QString& title, qreal fontSize = 11,
                   qreal iconSize = 12, qreal horizontalPadding = 16, qreal topPadding = 8,
                   qreal bottomPadding = 4, const SectionLabelStyle& style = defaultStyle(),
                   QWidget* parent = nullptr);

    static const SectionLabelStyle& defaultStyle();

    const QString& title() const { return m_title; }
    const QString& iconAsset() const { return m_iconAsset; }
    QString accessibleText() const override { return m_title; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont titleFont() const;

    const SectionLabelStyle m_style;
    QString m_iconAsset;
    QString m_title;
    qreal m_fontSize;
    qreal m_iconSize;
    qreal m_horizontalPadding;
    qreal m_topPadding;
    qreal m_bottomPadding;
};

} // namespace penwick
