#include "ui/shell/PWSidebarView.h"

#include "kit/DesignTokens.h"
#include "kit/KitIcons.h"
#include "ui/shell/PWTeamSwitcher.h"
#include "ui/shell/ShellIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace penwick {

namespace {

constexpr int kSideInset = 14;
constexpr qreal kRowRadius = 8;

void paintRow(QPainter& painter, const QRect& area, const QString& icon, const QString& label,
              const QColor& textColor, const QFont& font, int iconGap, int leftPadding) {
    const QRectF iconFrame(area.left() + leftPadding, area.center().y() - 7.5, 16, 16);
    KitIcons::paint(painter, iconFrame, ShellIcons::resource(icon), textColor);
    painter.setFont(font);
    painter.setPen(textColor);
    const QRect textRect(int(iconFrame.right()) + iconGap, area.top(),
                         area.right() - int(iconFrame.right()) - iconGap - leftPadding,
                         area.height());
    const QString shown =
        QFontMetrics(font).elidedText(label, Qt::ElideRight, std::max(0, textRect.width()));
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
}

} // namespace

PWSidebarNavRow::PWSidebarNavRow(QString icon, QString label, QString accessibilityID,
                                 QWidget* parent)
    : PWControl(parent), m_icon(std::move(icon)), m_label(std::move(label)) {
    setIdentifier(accessibilityID);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PWSidebarNavRow::setActive(bool active) {
    setSelected(active);
    update();
}

QSize PWSidebarNavRow::sizeHint() const {
    return {PWSidebarView::kWidth - 2 * kSideInset, 9 + 16 + 9};
}

void PWSidebarNavRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(contentOpacity());
    const bool active = isSelected();
    if (active) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Tokens::rowFill());
        painter.drawRoundedRect(QRectF(rect()), kRowRadius, kRowRadius);
    }
    paintRow(painter, rect(), m_icon, m_label,
             active ? Tokens::textPrimary() : Tokens::textSecondaryDark(),
             Tokens::font(13, active ? QFont::DemiBold : QFont::Normal), 9, 12);
    paintFocusRing(painter);
}

PWSidebarBottomRow::PWSidebarBottomRow(QString icon, QString label, QWidget* parent)
    : PWControl(parent), m_icon(std::move(icon)), m_label(std::move(label)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
}

QSize PWSidebarBottomRow::sizeHint() const {
    return {PWSidebarView::kWidth - 2 * kSideInset, 8 + 16 + 8};
}

void PWSidebarBottomRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(contentOpacity());
    if (hasState(State::Hovered) && isEnabled()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Tokens::rowFill());
        painter.drawRoundedRect(QRectF(rect()), kRowRadius, kRowRadius);
    }
    paintRow(painter, rect(), m_icon, m_label, Tokens::textSecondaryDark(), Tokens::font(13), 8,
             10);
    paintFocusRing(painter);
}

PWSidebarView::PWSidebarView(SidebarViewModel& model, TeamSwitcherViewModel& switcher,
                             QWidget* parent)
    : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("sidebar"));
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kSideInset, 14 + 12 + 16, kSideInset, 14);
    column->setSpacing(16);

    m_switcher = new PWTeamSwitcher(switcher, this);
    column->addWidget(m_switcher);
    auto* divider = new QWidget(this);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::Window, Tokens::divider());
    divider->setPalette(dividerPalette);
    column->addWidget(divider);

    auto* nav = new QVBoxLayout;
    nav->setSpacing(4);
    for (const SidebarNavRowModel& row : SidebarViewModel::rows()) {
        auto* widget = new PWSidebarNavRow(row.icon, row.label, row.accessibilityID, this);
        const SidebarDestination destination = row.destination;
        connect(widget, &PWControl::activated, &model,
                [&model, destination] { model.select(destination); });
        nav->addWidget(widget);
        m_rows.append(widget);
    }
    column->addLayout(nav);
    column->addStretch(1);

    auto* bottom = new QVBoxLayout;
    bottom->setSpacing(4);
    m_learn = new PWSidebarBottomRow(QStringLiteral("Icons/graduation-cap"),
                                     QStringLiteral("Learn"), this);
    m_learn->setIdentifier(QStringLiteral("sidebar_button_learn"));
    m_learn->setAccessibleName(QStringLiteral("Learn Penwick"));
    m_learn->setAccessibleDescription(QStringLiteral("Opens video lessons"));
    connect(m_learn, &PWControl::activated, &model, &SidebarViewModel::learnTapped);
    m_settings =
        new PWSidebarBottomRow(QStringLiteral("Icons/settings"), QStringLiteral("Settings"), this);
    m_settings->setIdentifier(QStringLiteral("sidebar_button_settings"));
    connect(m_settings, &PWControl::activated, &model, &SidebarViewModel::settingsTapped);
    bottom->addWidget(m_learn);
    bottom->addWidget(m_settings);
    column->addLayout(bottom);

    connect(&model, &SidebarViewModel::activeDestinationChanged, this, &PWSidebarView::refresh);
    refresh();
}

void PWSidebarView::setBottomRowsAvailable(bool learn, bool settings) {
    m_learn->setEnabled(learn);
    m_settings->setEnabled(settings);
}

void PWSidebarView::refresh() {
    for (int i = 0; i < m_rows.size(); ++i) {
        m_rows[i]->setActive(m_model.isActive(SidebarViewModel::rows()[i].destination));
    }
}

namespace {

constexpr int kSidebarCorner = 20;

} // namespace

QRect PWSidebarView::opaqueArea() const {
    return rect().adjusted(kSidebarCorner, 0, 0, 0);
}

void PWSidebarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Rounded on the leading side only, square where it meets the content panel.
    QPainterPath shape;
    shape.setFillRule(Qt::WindingFill);
    const QRectF area(rect());
    shape.addRoundedRect(area, kSidebarCorner, kSidebarCorner);
    shape.addRect(area.adjusted(area.width() / 2, 0, 0, 0));
    painter.fillPath(shape, Tokens::sidebarFill());
    painter.fillRect(QRectF(area.right() - 0.5, 0, 1, area.height()), Tokens::rowFill());
}

} // namespace penwick
