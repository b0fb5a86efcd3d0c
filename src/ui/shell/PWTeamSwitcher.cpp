#include "ui/shell/PWTeamSwitcher.h"

#include "kit/KitIcons.h"
#include "ui/shell/ShellIcons.h"
#include "ui/shell/TeamSwitcherViewModel.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace penwick {

namespace {

// A row's content: the workspace's icon (14 by 14) and its name, in the font and colour the
// switcher gives it.
class WorkspaceLabel final : public QWidget {
public:
    WorkspaceLabel(QString icon, QString name) : m_icon(std::move(icon)), m_name(std::move(name)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Wide enough for the name in the selected row's heavier weight, so selecting a row never
    // shortens its name.
    QSize sizeHint() const override {
        QFont heavier = font();
        heavier.setWeight(QFont::DemiBold);
        const QFontMetrics metrics(heavier);
        return {14 + 6 + metrics.horizontalAdvance(m_name) + 1, std::max(14, metrics.height())};
    }
    QSize minimumSizeHint() const override { return {14, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor ink = palette().color(QPalette::WindowText);
        KitIcons::paint(painter, QRectF(0, (height() - 14) / 2.0, 14, 14),
                        ShellIcons::resource(m_icon), ink);
        painter.setPen(ink);
        const QRect text(20, 0, width() - 20, height());
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                         fontMetrics().elidedText(m_name, Qt::ElideRight, text.width()));
    }

private:
    QString m_icon;
    QString m_name;
};

} // namespace

PWTeamSwitcher::PWTeamSwitcher(TeamSwitcherViewModel& model, QWidget* parent)
    : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("sidebar_teamSwitcher"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&model, &TeamSwitcherViewModel::changed, this, &PWTeamSwitcher::rebuild);
    rebuild();
}

QList<PWControl*> PWTeamSwitcher::rows() const {
    QList<PWControl*> rows;
    for (int i = 0; m_switcher && i < m_switcher->count(); ++i) {
        rows.append(m_switcher->item(i));
    }
    return rows;
}

void PWTeamSwitcher::rebuild() {
    const QList<Workspace> shown = m_model.displayedWorkspaces();
    const int selected = m_model.selectedIndex();
    // No row equal to the current workspace: a selection that matches none, so no row is drawn
    // selected and the capsule stands on the first.
    Workspace selection;
    selection.id = QStringLiteral("\x01none");
    if (selected >= 0) {
        selection = shown.at(selected);
    }
    const QPointer<PWTeamSwitcher> self(this);
    auto* next = new PWSwitcher<Workspace>(
        shown, selection, Qt::Vertical,
        [self](const Workspace& workspace) {
            // Handled on the next turn: the switch rebuilds the rows, which must not delete the
            // row being clicked.
            QMetaObject::invokeMethod(
                self,
                [self, workspace] {
                    if (self) {
                        self->m_model.select(workspace);
                    }
                },
                Qt::QueuedConnection);
        },
        [](const Workspace& workspace) { return TeamSwitcherViewModel::identifier(workspace); },
        PWAnimation{450, QEasingCurve::OutCubic},
        [](const Workspace& workspace, bool) -> QWidget* {
            return new WorkspaceLabel(TeamSwitcherViewModel::iconName(workspace), workspace.name);
        },
        SwitcherStyle(), this);
    for (int i = 0; i < next->count(); ++i) {
        next->item(i)->setAccessibleName(TeamSwitcherViewModel::accessibilityLabel(shown.at(i)));
    }
    if (m_switcher) {
        delete layout()->replaceWidget(m_switcher, next);
        m_switcher->deleteLater();
        m_switcher->hide();
    } else {
        layout()->addWidget(next);
    }
    m_switcher = next;
}

} // namespace penwick
