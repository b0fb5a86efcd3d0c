#include "kit/PWUtilityBar.h"

#include "kit/PWSearchField.h"

#include <QEvent>

#include <algorithm>
#include <cmath>

namespace penwick {

namespace {
int rounded(qreal value) {
    return int(std::lround(value));
}
// What a part asks for, within the sizes it allows.
QSize idealSize(const QWidget* widget) {
    if (!widget)
        return {0, 0};
    const QSize hint = widget->sizeHint();
    const QSize asked(std::max(0, hint.width()), std::max(0, hint.height()));
    return asked.expandedTo(widget->minimumSize()).boundedTo(widget->maximumSize());
}
int idealWidth(const QWidget* widget) {
    return idealSize(widget).width();
}
} // namespace

PWUtilityBar::Layout PWUtilityBar::layoutFor(int width, int leadingIdeal, int trailingIdeal,
                                             const UtilityBarStyle& style) {
    const int spacing = rounded(style.spacing);
    const int searchMinimum = rounded(style.searchMinimumWidth);
    const int searchMaximum = rounded(style.searchMaximumWidth);
    Layout layout;
    layout.trailing = std::max(0, trailingIdeal);
    // Four parts, three gaps: the spacer keeps its gaps even when it has no length.
    const int room = width - layout.trailing - 3 * spacing;
    layout.leading = std::clamp(room - searchMinimum, 0, std::max(0, leadingIdeal));
    layout.search = std::clamp(room - layout.leading, searchMinimum, searchMaximum);
    layout.spacer = std::max(0, room - layout.leading - layout.search);
    return layout;
}

PWUtilityBar::PWUtilityBar(const QString& searchPlaceholder, QWidget* leading, QWidget* trailing,
                           const UtilityBarStyle& style, QWidget* parent)
    : QWidget(parent), m_style(style), m_leading(leading), m_trailing(trailing) {
    setObjectName(QStringLiteral("utilityBar"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(rounded(style.height));
    if (m_leading)
        m_leading->setParent(this);
    if (m_trailing)
        m_trailing->setParent(this);
    m_search = new PWSearchField(searchPlaceholder, QStringLiteral("utilityBar"), style.height,
                                 false, PWSearchField::defaultStyle(), this);
    connect(m_search, &PWSearchField::textChanged, this, &PWUtilityBar::searchTextChanged);
    layoutParts();
}

const UtilityBarStyle& PWUtilityBar::defaultStyle() {
    static const UtilityBarStyle style;
    return style;
}

QString PWUtilityBar::searchText() const {
    return m_search->text();
}

void PWUtilityBar::setSearchText(const QString& text) {
    m_search->setText(text);
}

QSize PWUtilityBar::sizeHint() const {
    const int spacing = rounded(m_style.spacing);
    return QSize(idealWidth(m_leading) + rounded(m_style.searchMaximumWidth) +
                     idealWidth(m_trailing) + 3 * spacing,
                 rounded(m_style.height));
}

QSize PWUtilityBar::minimumSizeHint() const {
    const int spacing = rounded(m_style.spacing);
    return QSize(rounded(m_style.searchMinimumWidth) + idealWidth(m_trailing) + 3 * spacing,
                 rounded(m_style.height));
}

void PWUtilityBar::layoutParts() {
    const Layout layout =
        layoutFor(width(), idealWidth(m_leading), idealWidth(m_trailing), m_style);
    const int spacing = rounded(m_style.spacing);
    const int barHeight = height();
    // Taller content is centred and overflows; the bar stays as high as it is.
    auto place = [barHeight](QWidget* widget, int x, int width) {
        if (!widget)
            return;
        const int h = idealSize(widget).height();
        widget->setGeometry(x, (barHeight - h) / 2, width, h);
    };
    place(m_leading, 0, layout.leading);
    const int searchX = layout.leading + spacing + layout.spacer + spacing;
    m_search->setGeometry(searchX, 0, layout.search, barHeight);
    place(m_trailing, searchX + layout.search + spacing, layout.trailing);
}

void PWUtilityBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutParts();
}

bool PWUtilityBar::event(QEvent* event) {
    // A part that asks for a new size is laid out again.
    if (event->type() == QEvent::LayoutRequest)
        layoutParts();
    return QWidget::event(event);
}

} // namespace penwick
