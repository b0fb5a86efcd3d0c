#pragma once

#include "kit/PWControl.h"
#include "settings/CatalogueValues.h"

#include <QImage>

#include <functional>

class QVariantAnimation;

namespace penwick {

// One lesson in the Learn grid: a 148-point poster area (the poster frame dimmed, or the neutral
// gradient with the lesson's icon), the poster title, a play symbol while hovered, a "Completed"
// badge, and below it the title, up to two lines of subtitle and the running time. The whole
// card is one button; a click or an activation key runs `action` once. It stores nothing.
class PWLessonCard final : public PWControl {
    Q_OBJECT
public:
    static constexpr int kPosterHeight = 148;

    PWLessonCard(LearnLesson lesson, QImage poster, bool isCompleted, std::function<void()> action,
                 QWidget* parent = nullptr);

    const LearnLesson& lesson() const { return m_lesson; }
    void setPoster(const QImage& poster);
    const QImage& poster() const { return m_poster; }
    void setCompleted(bool completed);
    bool isCompleted() const { return m_completed; }
    bool isHovered() const { return m_hovered; }
    // 0 at rest, 1 fully hovered; eases over 0.15 s after each change of hover.
    qreal hoverProgress() const { return m_hoverProgress; }

    QString accessibleText() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void onActivated() override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    qreal focusRingRadius() const override { return 16; }

private:
    int subtitleHeight(int width) const;
    void setHovered(bool hovered);

    LearnLesson m_lesson;
    QImage m_poster;
    bool m_completed = false;
    bool m_hovered = false;
    qreal m_hoverProgress = 0;
    QVariantAnimation* m_hoverAnimation = nullptr;
    std::function<void()> m_action;
};

} // namespace penwick
