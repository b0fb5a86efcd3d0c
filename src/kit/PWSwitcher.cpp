#include "kit/PWSwitcher.h"

#include "kit/KitPainter.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace penwick {

namespace {

// One choice: the caller's content, padded, on the selected capsule in a row.
class SwitcherItem final : public PWControl {
public:
    SwitcherItem(const SwitcherStyle& style, Qt::Orientation axis, bool selected, QWidget* content,
                 QWidget* parent)
        : PWControl(parent), m_style(style), m_axis(axis) {
        setSelected(selected);
        QFont font = style.text.font();
        font.setWeight(selected ? style.selectedWeight : style.text.weight);
        setFont(font);
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText,
                         selected ? style.selectedTextColor : style.textColor);
        palette.setColor(QPalette::Text, selected ? style.selectedTextColor : style.textColor);
        setPalette(palette);
        auto* layout = new QHBoxLayout(this);
        const int v = int(std::lround(style.itemPaddingVertical));
        const int h = int(std::lround(style.itemPaddingHorizontal));
        layout->setContentsMargins(h, v, h, v);
        layout->setSpacing(0);
        if (content) {
            // Clicks on the content are the item's.
            content->setAttribute(Qt::WA_TransparentForMouseEvents);
            layout->addWidget(content, axis == Qt::Vertical ? 1 : 0,
                              axis == Qt::Vertical ? Qt::AlignLeft | Qt::AlignVCenter
                                                   : Qt::AlignCenter);
        }
        setSizePolicy(axis == Qt::Vertical ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                      QSizePolicy::Fixed);
    }

    QString accessibleText() const override {
        // The content's own words, as the label the caller built shows them.
        if (auto* label = findChild<PWSwitcherLabel*>())
            return label->text();
        return {};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (m_axis == Qt::Horizontal && isSelected())
            KitPainter::fillRoundedRect(painter, QRectF(rect()), m_style.capsuleCornerRadius,
                                        m_style.capsuleFill);
        paintFocusRing(painter);
    }
    qreal focusRingRadius() const override { return m_style.capsuleCornerRadius; }

private:
    const SwitcherStyle& m_style;
    Qt::Orientation m_axis;
};

int rounded(qreal value) {
    return int(std::lround(value));
}

} // namespace

PWSwitcherLabel::PWSwitcherLabel(const QString& text, QWidget* parent)
    : QWidget(parent), m_text(text) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize PWSwitcherLabel::sizeHint() const {
    const QFontMetricsF metrics(font());
    return QSize(int(std::ceil(metrics.horizontalAdvance(m_text))),
                 int(std::ceil(metrics.height())));
}

QSize PWSwitcherLabel::minimumSizeHint() const {
    return QSize(0, sizeHint().height());
}

void PWSwitcherLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const QString shown =
        QFontMetricsF(font()).elidedText(m_text, Qt::ElideRight, qreal(width()) + 0.5);
    painter.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

qreal PWSwitcherBase::capsuleHeight(qreal columnHeight, int count, qreal spacing) {
    const int n = std::max(1, count);
    const qreal h = (columnHeight - spacing * (n - 1)) / n;
    return h > 0 ? h : 0;
}

qreal PWSwitcherBase::capsuleOffset(qreal capsuleHeight, int index, qreal spacing) {
    return (capsuleHeight + spacing) * index;
}

PWSwitcherBase::PWSwitcherBase(Qt::Orientation axis, PWAnimation animation,
                               const SwitcherStyle& style, QWidget* parent)
    : QWidget(parent), m_style(style), m_axis(axis), m_animation(std::move(animation)) {
    setSizePolicy(axis == Qt::Vertical ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                  QSizePolicy::Fixed);
    m_slide = new QVariantAnimation(this);
    m_slide->setDuration(m_animation.durationMs);
    m_slide->setEasingCurve(m_animation.curve);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_capsuleIndex = value.toReal();
        update();
    });
}

PWSwitcherBase::~PWSwitcherBase() = default;

bool PWSwitcherBase::isItemSelected(int index) const {
    return m_selected.value(index, false);
}

void PWSwitcherBase::rebuild(int count, const std::function<bool(int)>& selected,
                             const std::function<QWidget*(int, bool)>& label,
                             const std::function<QString(int)>& identifier) {
    // Keep the keyboard where it was: the new button at the same place takes the focus back.
    int focused = -1;
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i)->hasFocus())
            focused = i;
    }
    qDeleteAll(m_items);
    m_items.clear();
    m_selected.clear();
    int first = -1;
    for (int i = 0; i < count; ++i) {
        const bool isSelected = selected(i);
        m_selected.append(isSelected);
        if (isSelected && first < 0)
            first = i;
        auto* item = new SwitcherItem(m_style, m_axis, isSelected, label(i, isSelected), this);
        item->setObjectName(identifier(i));
        connect(item, &PWControl::activated, this, [this, i] { itemClicked(i); });
        m_items.append(item);
        item->show();
    }
    const int index = std::max(0, first);
    const bool moved = index != m_selectedIndex;
    m_selectedIndex = index;
    if (m_built && moved && isVisible() && m_animation.durationMs > 0) {
        m_slide->stop();
        m_slide->setStartValue(m_capsuleIndex);
        m_slide->setEndValue(qreal(index));
        m_slide->start();
    } else if (m_slide->state() != QAbstractAnimation::Running) {
        m_capsuleIndex = index;
    }
    m_built = true;
    if (focused >= 0 && focused < m_items.size())
        m_items.at(focused)->setFocus(Qt::OtherFocusReason);
    updateGeometry();
    layoutItems();
    update();
}

QRectF PWSwitcherBase::trackRect() const {
    const QMarginsF shadow =
        KitPainter::shadowMargins(m_style.trackShadow.blur, m_style.trackShadow.offset);
    return QRectF(rect()).marginsRemoved(shadow);
}

QRectF PWSwitcherBase::columnRect() const {
    const qreal p = m_style.trackPadding;
    return trackRect().adjusted(p, p, -p, -p);
}

QRectF PWSwitcherBase::capsuleRect() const {
    if (m_axis != Qt::Vertical)
        return {};
    const QRectF column = columnRect();
    const qreal h = capsuleHeight(column.height(), count(), m_style.spacing);
    return QRectF(column.left(), column.top() + (h + m_style.spacing) * m_capsuleIndex,
                  column.width(), h);
}

QSize PWSwitcherBase::sizeHint() const {
    qreal main = 0;
    qreal cross = 0;
    for (const PWControl* item : m_items) {
        const QSize hint = item->sizeHint();
        if (m_axis == Qt::Horizontal) {
            main += hint.width();
            cross = std::max(cross, qreal(hint.height()));
        } else {
            main += hint.height();
            cross = std::max(cross, qreal(hint.width()));
        }
    }
    main += m_style.spacing * std::max<qsizetype>(0, m_items.size() - 1);
    const QMarginsF shadow =
        KitPainter::shadowMargins(m_style.trackShadow.blur, m_style.trackShadow.offset);
    const qreal pad = 2 * m_style.trackPadding;
    const qreal w =
        (m_axis == Qt::Horizontal ? main : cross) + pad + shadow.left() + shadow.right();
    const qreal h =
        (m_axis == Qt::Horizontal ? cross : main) + pad + shadow.top() + shadow.bottom();
    return QSize(int(std::ceil(w)), int(std::ceil(h)));
}

void PWSwitcherBase::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutItems();
}

void PWSwitcherBase::layoutItems() {
    const QRectF column = columnRect();
    qreal at = m_axis == Qt::Horizontal ? column.left() : column.top();
    for (PWControl* item : m_items) {
        const QSize hint = item->sizeHint();
        if (m_axis == Qt::Horizontal) {
            const qreal y = column.top() + (column.height() - hint.height()) / 2;
            item->setGeometry(rounded(at), rounded(y), hint.width(), hint.height());
            at += hint.width() + m_style.spacing;
        } else {
            item->setGeometry(rounded(column.left()), rounded(at), rounded(column.width()),
                              hint.height());
            at += hint.height() + m_style.spacing;
        }
    }
}

void PWSwitcherBase::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF track = trackRect();
    const qreal r = m_style.trackCornerRadius;
    KitPainter::paintShadow(painter, KitPainter::roundedRect(track, r), m_style.trackShadow.color,
                            m_style.trackShadow.blur, m_style.trackShadow.offset);
    KitPainter::fillRoundedRect(painter, track, r, m_style.trackFill);
    if (m_axis == Qt::Vertical) {
        const QRectF capsule = capsuleRect();
        if (capsule.height() > 0)
            KitPainter::fillRoundedRect(painter, capsule, m_style.capsuleCornerRadius,
                                        m_style.capsuleFill);
    }
    KitPainter::strokeRoundedRectInside(painter, track, r, m_style.trackBorder,
                                        Tokens::hairlineWidth);
}

} // namespace penwick
