#include "editor/view/BubbleMenuView.h"

#include "editor/features/BubbleMenuModel.h"
#include "palette/ThemeColors.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QPainter>
#include <QScreen>
#include <QToolButton>

namespace penwick {

BubbleMenuView::BubbleMenuView(BubbleMenuModel& model, QWidget* parentWindow)
    : QWidget(parentWindow, WindowFlags), m_model(&model) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("bubbleMenu"));
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(4, 4, 4, 4);
    m_layout->setSpacing(2);
    connect(&model, &BubbleMenuModel::itemsChanged, this, &BubbleMenuView::rebuild);
    rebuild();
}

QString BubbleMenuView::glyphFor(const QString& command) {
    static const QHash<QString, QString> glyphs{
        {QStringLiteral("toggleBold"), QStringLiteral("B")},
        {QStringLiteral("toggleItalic"), QStringLiteral("I")},
        {QStringLiteral("toggleUnderline"), QStringLiteral("U")},
        {QStringLiteral("toggleStrikethrough"), QStringLiteral("S")},
        {QStringLiteral("toggleInlineCode"), QStringLiteral("</>")},
        {QStringLiteral("toggleHighlight"), QStringLiteral("H")},
        {QStringLiteral("insertLink"), QStringLiteral("Link")},
    };
    return glyphs.value(command, command.left(1));
}

QToolButton* BubbleMenuView::button(const QString& command) const {
    for (auto* button : m_buttons) {
        if (button->objectName() == command)
            return button;
    }
    return nullptr;
}

void BubbleMenuView::rebuild() {
    if (!m_model)
        return;
    const auto& items = m_model->items();
    bool sameCommands = items.size() == m_buttons.size();
    for (int i = 0; sameCommands && i < items.size(); ++i)
        sameCommands = m_buttons.at(i)->objectName() == items.at(i).command;
    if (!sameCommands) {
        qDeleteAll(m_buttons);
        m_buttons.clear();
        for (const auto& item : items) {
            auto* button = new QToolButton(this);
            button->setObjectName(item.command);
            button->setText(glyphFor(item.command));
            button->setToolTip(item.label);
            button->setAccessibleName(item.label);
            button->setCheckable(true);
            button->setAutoRaise(true);
            button->setFocusPolicy(Qt::NoFocus);
            button->setMinimumSize(28, 26);
            QFont font = button->font();
            font.setBold(item.command == QLatin1String("toggleBold"));
            font.setItalic(item.command == QLatin1String("toggleItalic"));
            font.setUnderline(item.command == QLatin1String("toggleUnderline"));
            font.setStrikeOut(item.command == QLatin1String("toggleStrikethrough"));
            button->setFont(font);
            // The click runs the command; the check mark follows the model, not the click.
            connect(button, &QToolButton::clicked, this, [this, command = item.command] {
                if (m_model)
                    m_model->trigger(command);
                syncChecks();
            });
            m_layout->addWidget(button);
            m_buttons.append(button);
        }
        adjustSize();
    }
    syncChecks();
}

void BubbleMenuView::syncChecks() {
    if (!m_model)
        return;
    const auto& items = m_model->items();
    for (int i = 0; i < items.size() && i < m_buttons.size(); ++i)
        m_buttons.at(i)->setChecked(items.at(i).isActive);
}

void BubbleMenuView::showAt(const QRectF& selectionRect, const QRectF& area) {
    if (m_buttons.isEmpty())
        return;
    const QScreen* screen = QGuiApplication::screenAt(selectionRect.center().toPoint());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    QRectF bounds = area;
    if (screen)
        bounds = bounds.isValid() ? bounds.intersected(QRectF(screen->availableGeometry()))
                                  : QRectF(screen->availableGeometry());
    adjustSize();
    const QRectF frame = BubbleMenuModel::menuFrame(selectionRect, sizeHint(), bounds);
    move(frame.topLeft().toPoint());
    show();
    raise();
}

void BubbleMenuView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(colorFromHex(u"E5E5EA"));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace penwick
