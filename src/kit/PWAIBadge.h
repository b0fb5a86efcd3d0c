#pragma once

#include "kit/KitStyles.h"
#include "kit/PWControl.h"

namespace penwick {

// The "AI" tag of the AI tool screens: a blue sparkles glyph and the word in a blue-to-violet
// gradient on a faint tint of the same gradient, with a half-point gradient border inside its
// rounded shape. It sizes itself to its content.
class PWAIBadge final : public PWControl {
    Q_OBJECT
public:
    explicit PWAIBadge(const AIBadgeStyle& style = defaultStyle(), QWidget* parent = nullptr);

    static const AIBadgeStyle& defaultStyle();
    // The word shown: "AI" through the application's translations.
    static QString text();

    QString accessibleText() const override { return text(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const AIBadgeStyle m_style;
};

} // namespace penwick
