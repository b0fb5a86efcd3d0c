#pragma once

#include "kit/KitStyles.h"
#include "kit/PWControl.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

namespace penwick {

// A decorative dot around the empty-state illustration: its colour and its centre in the
// 120-point illustration square, from the square's top-left corner.
struct PWOrbitDot {
    QColor color;
    qreal x = 0;
    qreal y = 0;
};

// What an empty list area shows, as its owner describes it. Texts are shown as passed.
struct PWEmptyStateContent {
    // A system symbol drawn in the halo when `iconAsset` is absent.
    QString icon;
    // An image asset ("Icons/...") that replaces the symbol when present.
    std::optional<QString> iconAsset;
    QColor iconColor;
    // The halo's radial gradient, centre outwards, evenly spaced.
    QList<QColor> haloColors;
    QString headline;
    QString message;
    std::optional<QString> ctaLabel;
    std::function<void()> ctaAction;
    std::optional<QString> hint;
    std::optional<QList<PWOrbitDot>> orbitDots;
};

// Which parts an empty state shows, decided without drawing anything.
namespace EmptyStateRules {
// The call to action needs both a label and an action.
bool showsCallToAction(const PWEmptyStateContent& content);
// The icon drawn in the halo: the asset when given (even with an empty symbol name), else the
// symbol.
QString iconName(const PWEmptyStateContent& content);
// The stack's items top to bottom: "illustration", "headline", "message", then "cta" and "hint"
// when present.
QStringList items(const PWEmptyStateContent& content);
// The collection grid's message for a collection named `name`, quoted as it stands.
QString collectionMessage(const QString& name);
} // namespace EmptyStateRules

// Fills a list area that has nothing to show: an icon in a soft circular halo (with optional
// dots around it), a bold headline, a centred message, an optional blue call-to-action button
// with a plus and an optional small hint, one above the other in the middle of the area. It keeps
// no state; pressing the button calls the owner's action once.
class PWEmptyStateView final : public QWidget {
    Q_OBJECT
public:
    explicit PWEmptyStateView(PWEmptyStateContent content,
                              const EmptyStateStyle& style = defaultStyle(),
                              QWidget* parent = nullptr);

    static const EmptyStateStyle& defaultStyle();

    const PWEmptyStateContent& content() const { return m_content; }
    // The call-to-action button ("empty_state_cta"), or null when none is shown.
    PWControl* callToAction() const { return m_cta; }
    QWidget* illustration() const { return m_illustration; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const EmptyStateStyle m_style;
    PWEmptyStateContent m_content;
    QWidget* m_illustration = nullptr;
    PWControl* m_cta = nullptr;
};

} // namespace penwick
