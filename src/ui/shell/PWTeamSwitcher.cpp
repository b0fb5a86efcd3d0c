#include "ui/shell/PWTeamSwitcher.h"

#include "ui/design/DesignTokens.h"
#include "ui/design/KitIcons.h"
#include "ui/shell/ShellIcons.h"
#include "ui/shell/TeamSwitcherViewModel.h"

#include <QPainter>
#include <QVBoxLayout>

namespace penwick {

PWTeamSwitcherRow::PWTeamSwitcherRow(QString icon, QString name, QWidget* parent)
    : PWControl(parent), m_icon(std::move(icon)), m_name(std::move(name)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PWTeamSwitcherRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(contentOpacity());
    const bool selected = isSelected();
    if (selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Tokens::darkFill());
        painter.drawRoundedRect(QRectF(rect()), 7, 7);
    }
    const QColor ink = selected ? Tokens::white() : Tokens::iconMuted();
    const QRectF iconFrame(10, height() / 2.0 - 7, 14, 14);
    KitIcons::paint(painter, iconFrame, ShellIcons::resource(m_icon), ink);
    const QFont font = Tokens::font(12, selected ? QFont::DemiBold : QFont::Medium);
    painter.setFont(font);
    painter.setPen(ink);
    const QRect text(int(iconFrame.right()) + 6, 0, width() - int(iconFrame.right()) - 16,
                     height());
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     QFontMetrics(font).elidedText(m_name, Qt::ElideRight, text.width()));
    paintFocusRing(painter);
}

PWTeamSwitcher::PWTeamSwitcher(TeamSwitcherViewModel& model, QWidget* parent)
    : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("sidebar_teamSwitcher"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(3, 3, 3, 3);
    column->setSpacing(2);
    connect(&model, &TeamSwitcherViewModel::changed, this, &PWTeamSwitcher::rebuild);
    rebuild();
}

void PWTeamSwitcher::rebuild() {
    qDeleteAll(m_rows);
    m_rows.clear();
    const QList<Workspace> shown = m_model.displayedWorkspaces();
    const int selected = m_model.selectedIndex();
    for (int i = 0; i < shown.size(); ++i) {
        const Workspace workspace = shown[i];
        auto* row =
            new PWTeamSwitcherRow(TeamSwitcherViewModel::iconName(workspace), workspace.name, this);
        row->setIdentifier(TeamSwitcherViewModel::identifier(workspace));
        row->setAccessibleName(TeamSwitcherViewModel::accessibilityLabel(workspace));
        row->setSelected(i == selected);
        // Queued: the click rebuilds the rows, which must not delete the row being clicked.
        connect(
            row, &PWControl::activated, &m_model, [this, workspace] { m_model.select(workspace); },
            Qt::QueuedConnection);
        layout()->addWidget(row);
        m_rows.append(row);
    }
}

void PWTeamSwitcher::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Tokens::controlFill());
    painter.drawRoundedRect(QRectF(rect()), 9, 9);
}

} // namespace penwick
