#pragma once

#include "kit/PWControl.h"

#include <QColor>

#include <functional>

namespace penwick {

// The small rounded buttons of the lesson player: an icon and an optional title, inset 5 by 10,
// radius 7, with a fill and a hairline border as its look says. The whole rectangle is the hit
// area; there is no pressed look of its own.
class LearnPill final : public PWControl {
    Q_OBJECT
public:
    struct Look {
        QString icon; // asset name, drawn 12 by 12 (11 for the repeat icon)
        bool iconAfter = false;
        QString leadingMark; // "check" draws the green check circle before the title
        QString title;
        QColor foreground;
        QColor fill = Qt::transparent;
        qreal border = 1; // 0: none
        QColor iconColor; // invalid: the foreground
        int fontWeight = QFont::Medium;
    };

    LearnPill(Look look, std::function<void()> action, QWidget* parent = nullptr);
    void setLook(Look look);
    const Look& look() const { return m_look; }

    QString accessibleText() const override { return m_look.title; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void onActivated() override;
    qreal focusRingRadius() const override { return 7; }

private:
    Look m_look;
    std::function<void()> m_action;
};

} // namespace penwick
