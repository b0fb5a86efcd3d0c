#include "ui/learn/PWLessonCard.h"

#include "ui/learn/LearnPainting.h"
#include "ui/learn/LearnText.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVariantAnimation>

namespace penwick {

namespace {

constexpr int kInset = 14;
constexpr int kSpacing = 5;
constexpr int kMarginX = 4;
constexpr int kMarginTop = 2;
constexpr int kMarginBottom = 6;

int lineHeight(const QFont& font) {
    return static_cast<int>(std::ceil(QFontMetricsF(font).height()));
}

} // namespace

PWLessonCard::PWLessonCard(LearnLesson lesson, QImage poster, bool isCompleted,
                           std::function<void()> action, QWidget* parent)
    : PWControl(parent), m_lesson(std::move(lesson)), m_poster(std::move(poster)),
      m_completed(isCompleted), m_action(std::move(action)) {
    setIdentifier(QStringLiteral("learnCard_") + m_lesson.id);
    setAccessibleDescription(QCoreApplication::translate("Learn", "Opens the lesson"));
    setSelected(m_completed);
    setMouseTracking(true);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_hoverAnimation = new QVariantAnimation(this);
    m_hoverAnimation->setDuration(150);
    m_hoverAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_hoverProgress = v.toReal();
        update();
    });
}

void PWLessonCard::setPoster(const QImage& poster) {
    m_poster = poster;
    update();
}

void PWLessonCard::setCompleted(bool completed) {
    if (completed == m_completed) {
        return;
    }
    m_completed = completed;
    setSelected(completed);
    update();
}

QString PWLessonCard::accessibleText() const {
    return LearnText::cardAccessibilityLabel(m_lesson, m_completed);
}

int PWLessonCard::subtitleHeight(int width) const {
    const QFont f = LearnPainting::textFont(12);
    const int textWidth = std::max(1, width - 2 * kMarginX - 2 * kInset);
    const QRect bounds = QFontMetrics(f).boundingRect(QRect(0, 0, textWidth, 10000),
                                                      Qt::TextWordWrap, m_lesson.subtitle);
    const int one = lineHeight(f);
    return std::clamp(bounds.height(), one, 2 * one);
}

int PWLessonCard::heightForWidth(int width) const {
    using LearnPainting::textFont;
    return kMarginTop + kMarginBottom + kPosterHeight + kInset +
           lineHeight(textFont(15, QFont::DemiBold)) + kSpacing + subtitleHeight(width) + kSpacing +
           std::max(11, lineHeight(textFont(11))) + kInset;
}

QSize PWLessonCard::sizeHint() const {
    return QSize(280, heightForWidth(280));
}

void PWLessonCard::setHovered(bool hovered) {
    if (hovered == m_hovered) {
        return;
    }
    m_hovered = hovered;
    setCursor(hovered ? Qt::PointingHandCursor : Qt::ArrowCursor);
    m_hoverAnimation->stop();
    m_hoverAnimation->setStartValue(m_hoverProgress);
    m_hoverAnimation->setEndValue(hovered ? 1.0 : 0.0);
    m_hoverAnimation->start();
}

void PWLessonCard::enterEvent(QEnterEvent* event) {
    setHovered(true);
    PWControl::enterEvent(event);
}

void PWLessonCard::leaveEvent(QEvent* event) {
    setHovered(false);
    PWControl::leaveEvent(event);
}

void PWLessonCard::onActivated() {
    if (m_action) {
        m_action();
    }
    PWControl::onActivated();
}

void PWLessonCard::paintEvent(QPaintEvent*) {
    using namespace LearnPainting;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The face sits inside a margin that leaves room for the shadow and the 2 % hover lift.
    const QRectF face = QRectF(rect()).adjusted(kMarginX, kMarginTop, -kMarginX, -kMarginBottom);
    const qreal hover = m_hoverProgress;
    if (hover > 0) {
        const qreal scale = 1.0 + 0.02 * hover;
        painter.translate(face.center());
        painter.scale(scale, scale);
        painter.translate(-face.center());
    }
    QPainterPath shape;
    shape.addRoundedRect(face, 16, 16);
    // Shadow: black at 7 %, 3 down, softened by a few widening passes.
    for (int i = 0; i < 4; ++i) {
        QPainterPath shadow;
        shadow.addRoundedRect(face.translated(0, 3).adjusted(-i, -i, i, i), 16 + i, 16 + i);
        painter.fillPath(shadow, black(0.07 / 4));
    }
    painter.fillPath(shape, Qt::white);
    painter.save();
    painter.setClipPath(shape);
    const QRectF poster(face.left(), face.top(), face.width(), kPosterHeight);
    if (!m_poster.isNull()) {
        paintAspectFill(painter, poster, m_poster);
        painter.fillRect(poster, black(0.3));
    } else {
        paintFallbackGradient(painter, poster);
        if (hover < 1) {
            const QRectF icon(poster.center().x() - 17, poster.center().y() - 17, 34, 34);
            painter.save();
            painter.setOpacity(1 - hover);
            paintIcon(painter, icon, m_lesson.iconAsset, hex(0xAEAEB2));
            painter.restore();
        }
    }
    if (m_lesson.posterTitle) {
        painter.setFont(textFont(22, QFont::Bold));
        const QRectF titleBox = poster.adjusted(12, 0, -12, 0);
        painter.setPen(black(0.4));
        painter.drawText(titleBox.translated(0, 1), Qt::AlignCenter | Qt::TextWordWrap,
                         *m_lesson.posterTitle);
        painter.setPen(Qt::white);
        painter.drawText(titleBox, Qt::AlignCenter | Qt::TextWordWrap, *m_lesson.posterTitle);
    }
    if (hover > 0) {
        const QRectF play(poster.center().x() - 21, poster.center().y() - 21, 42, 42);
        painter.save();
        painter.setOpacity(hover);
        paintPlayCircle(painter, play, Qt::white, black(0.5));
        painter.restore();
    }
    if (m_completed) {
        const QFont badgeFont = textFont(10, QFont::DemiBold);
        const QString text = QCoreApplication::translate("Learn", "Completed");
        const qreal textWidth = QFontMetricsF(badgeFont).horizontalAdvance(text);
        const qreal h = std::max<qreal>(QFontMetricsF(badgeFont).height(), 9) + 6;
        const qreal w = 8 + 9 + 3 + textWidth + 8;
        const QRectF badge(poster.right() - 10 - w, poster.top() + 10, w, h);
        QPainterPath capsule;
        capsule.addRoundedRect(badge, h / 2, h / 2);
        QPainterPath capsuleShadow;
        capsuleShadow.addRoundedRect(badge.translated(0, 1), h / 2, h / 2);
        painter.fillPath(capsuleShadow, black(0.12));
        painter.fillPath(capsule, hex(0x34C759));
        paintCheck(painter, QRectF(badge.left() + 8, badge.center().y() - 4.5, 9, 9), Qt::white,
                   1.6);
        painter.setPen(Qt::white);
        painter.setFont(badgeFont);
        painter.drawText(QRectF(badge.left() + 20, badge.top(), textWidth + 1, h),
                         Qt::AlignVCenter | Qt::AlignLeft, text);
    }
    // Text area.
    const qreal left = face.left() + kInset;
    const qreal width = face.width() - 2 * kInset;
    qreal y = poster.bottom() + kInset;
    const QFont titleFont = textFont(15, QFont::DemiBold);
    painter.setFont(titleFont);
    painter.setPen(hex(0x1D1D1F));
    const QString title =
        QFontMetricsF(titleFont).elidedText(m_lesson.title, Qt::ElideRight, width);
    painter.drawText(QRectF(left, y, width, lineHeight(titleFont)), Qt::AlignLeft | Qt::AlignTop,
                     title);
    y += lineHeight(titleFont) + kSpacing;
    const QFont subtitleFont = textFont(12);
    const int subtitleH = subtitleHeight(this->width());
    painter.setFont(subtitleFont);
    painter.setPen(hex(0x515151));
    painter.save();
    painter.setClipRect(QRectF(left, y, width, subtitleH), Qt::IntersectClip);
    painter.drawText(QRectF(left, y, width, subtitleH),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_lesson.subtitle);
    painter.restore();
    y += subtitleH + kSpacing;
    const QFont durationFont = textFont(11);
    const qreal rowH = std::max<qreal>(11, lineHeight(durationFont));
    paintIcon(painter, QRectF(left, y + (rowH - 11) / 2, 11, 11), QStringLiteral("Icons/clock"),
              hex(0xAEAEB2));
    painter.setFont(durationFont);
    painter.setPen(hex(0xAEAEB2));
    painter.drawText(QRectF(left + 16, y, width - 16, rowH), Qt::AlignLeft | Qt::AlignVCenter,
                     LearnText::duration(m_lesson.durationSeconds));
    painter.restore();
    // Border inside the edge.
    painter.setPen(QPen(hex(0xDDDDE1), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(face.adjusted(0.5, 0.5, -0.5, -0.5), 15.5, 15.5);
    paintFocusRing(painter);
}

} // namespace penwick
