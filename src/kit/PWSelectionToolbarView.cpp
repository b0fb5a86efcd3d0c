#include "kit/PWSelectionToolbarView.h"

#include "kit/KitIcons.h"
#include "kit/KitPainter.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace penwick {

namespace {

int up(qreal value) {
    return int(std::ceil(value - 1e-6));
}

QString tr(const char* text) {
    return QCoreApplication::translate("PWSelectionToolbarView", text);
}

// A plain button of the bar: an optional symbol and a text in one colour, padded, on no
// background. A disabled one keeps its colour (the bar gives it grey) rather than dimming.
class ToolbarButton final : public PWControl {
public:
    ToolbarButton(QString icon, QString text, QColor color, const SelectionToolbarStyle& style,
                  std::function<void()> action)
        : m_style(style), m_icon(std::move(icon)), m_text(std::move(text)),
          m_color(std::move(color)), m_action(std::move(action)) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    const QColor& color() const { return m_color; }
    QString accessibleText() const override { return m_text; }

    QSize sizeHint() const override {
        const QFontMetricsF metrics(m_style.actionText.font());
        qreal width = metrics.horizontalAdvance(m_text);
        if (!m_icon.isEmpty())
            width += m_style.actionIconSize + m_style.actionSpacing;
        const qreal height = std::max(metrics.height(), m_style.actionIconSize);
        return QSize(up(width + 2 * m_style.actionPaddingHorizontal),
                     up(height + 2 * m_style.actionPaddingVertical));
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void onActivated() override {
        if (m_action)
            m_action();
        PWControl::onActivated();
    }
    qreal focusRingRadius() const override { return m_style.actionCornerRadius; }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isEnabled())
            painter.setOpacity(contentOpacity());
        qreal x = m_style.actionPaddingHorizontal;
        if (!m_icon.isEmpty()) {
            const qreal size = m_style.actionIconSize;
            KitIcons::paintNamed(painter, QRectF(x, (height() - size) / 2, size, size), m_icon,
                                 m_color);
            x += size + m_style.actionSpacing;
        }
        painter.setFont(m_style.actionText.font());
        painter.setPen(m_color);
        painter.drawText(QRectF(x, 0, width() - x, height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_text);
        painter.setOpacity(1);
        paintFocusRing(painter);
    }

private:
    const SelectionToolbarStyle& m_style;
    QString m_icon;
    QString m_text;
    QColor m_color;
    std::function<void()> m_action;
};

// The check box and the count, which select or deselect everything.
class SelectAllButton final : public PWControl {
public:
    SelectAllButton(int count, bool allSelected, const SelectionToolbarStyle& style,
                    std::function<void()> action)
        : m_style(style), m_count(count), m_allSelected(allSelected), m_action(std::move(action)) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setIdentifier(QStringLiteral("selection_button_selectAll"));
        setAccessibleName(SelectionToolbarRules::selectAllLabel(allSelected));
        setAccessibleDescription(SelectionToolbarRules::selectAllHint(allSelected));
    }

    QString accessibleText() const override { return SelectionToolbarRules::countText(m_count); }

    QSize sizeHint() const override {
        const QFontMetricsF metrics(m_style.countText.font());
        return QSize(up(m_style.checkBoxSize + m_style.selectAllSpacing +
                        metrics.horizontalAdvance(SelectionToolbarRules::countText(m_count))),
                     up(std::max(m_style.checkBoxSize, metrics.height())));
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void onActivated() override {
        if (m_action)
            m_action();
        PWControl::onActivated();
    }
    qreal focusRingRadius() const override { return m_style.checkBoxCornerRadius; }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(contentOpacity());
        const qreal box = m_style.checkBoxSize;
        const QRectF boxRect(0, (height() - box) / 2, box, box);
        KitPainter::paintCheckBox(
            painter, boxRect, m_style.checkBoxCornerRadius,
            m_allSelected ? m_style.checkBoxOnFill : m_style.checkBoxOffFill,
            m_allSelected ? m_style.checkBoxOnFill : m_style.checkBoxOffBorder, m_allSelected,
            m_style.checkmark.color, m_style.checkmark.size, m_style.checkmark.weight);
        painter.setFont(m_style.countText.font());
        painter.setPen(m_style.countColor);
        const qreal x = box + m_style.selectAllSpacing;
        painter.drawText(QRectF(x, 0, width() - x, height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         SelectionToolbarRules::countText(m_count));
        painter.setOpacity(1);
        paintFocusRing(painter);
    }

private:
    const SelectionToolbarStyle& m_style;
    int m_count;
    bool m_allSelected;
    std::function<void()> m_action;
};

class Divider final : public QWidget {
public:
    explicit Divider(const SelectionToolbarStyle& style) : m_style(style) {
        setFixedSize(up(style.dividerWidth), up(style.dividerHeight));
        setObjectName(QStringLiteral("selection_divider"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        KitPainter::fillRoundedRect(painter, QRectF(rect()), m_style.dividerCornerRadius,
                                    m_style.dividerColor);
    }

private:
    const SelectionToolbarStyle& m_style;
};

} // namespace

namespace SelectionToolbarRules {

bool isActionEnabled(int selectedCount, const PWSelectionAction& action) {
    return selectedCount >= 1 && action.isEnabled;
}

QColor actionColor(bool enabled, bool destructive, const SelectionToolbarStyle& style) {
    if (!enabled)
        return style.actionDisabledColor;
    return destructive ? style.actionDestructiveColor : style.actionColor;
}

int dividerCount(int actionCount) {
    return std::max(0, actionCount - 1) + 1;
}

QString countText(int selectedCount) {
    return tr("%1 selected").arg(selectedCount);
}

QString selectAllLabel(bool allSelected) {
    return allSelected ? tr("Deselect all") : tr("Select all");
}

QString selectAllHint(bool allSelected) {
    return allSelected ? tr("Double-tap to deselect all items")
                       : tr("Double-tap to select all items");
}

} // namespace SelectionToolbarRules

PWSelectionToolbarView::PWSelectionToolbarView(int selectedCount, bool allSelected,
                                               QList<PWSelectionAction> actions,
                                               std::function<void()> onSelectAll,
                                               std::function<void()> onDeselectAll,
                                               std::function<void()> onDone,
                                               const SelectionToolbarStyle& style, QWidget* parent)
    : QWidget(parent), m_style(style), m_selectedCount(selectedCount), m_allSelected(allSelected),
      m_actions(std::move(actions)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const QMargins outer(int(m_style.outerPaddingHorizontal), int(m_style.outerPaddingVertical),
                         int(m_style.outerPaddingHorizontal), int(m_style.outerPaddingVertical));
    setFixedHeight(up(m_style.height) + outer.top() + outer.bottom());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(outer.left() + int(m_style.paddingHorizontal), outer.top(),
                            outer.right() + int(m_style.paddingHorizontal), outer.bottom());
    row->setSpacing(int(m_style.spacing));

    auto select = allSelected ? std::move(onDeselectAll) : std::move(onSelectAll);
    m_selectAll = new SelectAllButton(selectedCount, allSelected, m_style, std::move(select));
    row->addWidget(m_selectAll, 0, Qt::AlignVCenter);
    row->addStretch(1);

    auto addDivider = [&] {
        auto* divider = new Divider(m_style);
        m_dividers.append(divider);
        row->addWidget(divider, 0, Qt::AlignVCenter);
    };
    for (qsizetype i = 0; i < m_actions.size(); ++i) {
        const PWSelectionAction& action = m_actions.at(i);
        const bool enabled = SelectionToolbarRules::isActionEnabled(selectedCount, action);
        auto* button = new ToolbarButton(
            action.icon, action.label,
            SelectionToolbarRules::actionColor(enabled, action.isDestructive, m_style), m_style,
            action.handler);
        button->setIdentifier(QStringLiteral("selection_button_") + action.label);
        button->setEnabled(enabled);
        if (!enabled)
            button->setFocusPolicy(Qt::NoFocus);
        m_actionButtons.append(button);
        row->addWidget(button, 0, Qt::AlignVCenter);
        if (i + 1 < m_actions.size())
            addDivider();
    }
    addDivider();
    m_done =
        new ToolbarButton(QString(), tr("Done"), m_style.doneColor, m_style, std::move(onDone));
    m_done->setIdentifier(QStringLiteral("selection_button_done"));
    row->addWidget(m_done, 0, Qt::AlignVCenter);
}

const SelectionToolbarStyle& PWSelectionToolbarView::defaultStyle() {
    static const SelectionToolbarStyle style;
    return style;
}

PWControl* PWSelectionToolbarView::actionButton(const QUuid& id) const {
    for (qsizetype i = 0; i < m_actions.size(); ++i) {
        if (m_actions.at(i).id == id)
            return m_actionButtons.at(i);
    }
    return nullptr;
}

QColor PWSelectionToolbarView::actionButtonColor(int index) const {
    const auto* button = static_cast<const ToolbarButton*>(m_actionButtons.value(index));
    return button ? button->color() : QColor();
}

void PWSelectionToolbarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar =
        QRectF(rect()).adjusted(m_style.outerPaddingHorizontal, m_style.outerPaddingVertical,
                                -m_style.outerPaddingHorizontal, -m_style.outerPaddingVertical);
    KitPainter::fillRoundedRect(painter, bar, m_style.cornerRadius, m_style.fill);
    KitPainter::strokeRoundedRectInside(painter, bar, m_style.cornerRadius, m_style.border,
                                        Tokens::hairlineWidth);
}

} // namespace penwick
