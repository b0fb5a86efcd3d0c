#include "app/NoticeBar.h"

#include "app/ShellNotices.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace penwick {

NoticeBar::NoticeBar(ShellNotices& notices, QWidget* parent) : QWidget(parent), m_notices(notices) {
    setObjectName(QStringLiteral("shell_notices"));
    m_rows = new QVBoxLayout(this);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    connect(&notices, &ShellNotices::changed, this, &NoticeBar::rebuild);
    rebuild();
}

void NoticeBar::rebuild() {
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const ShellNotices::Notice& notice : m_notices.notices()) {
        auto* row = new QWidget(this);
        // An id such as "hotkey.toggleHelperWick" is no style-sheet name as it stands.
        row->setObjectName(QStringLiteral("shell_notice_") +
                           QString(notice.id).replace(QLatin1Char('.'), QLatin1Char('_')));
        row->setAttribute(Qt::WA_StyledBackground);
        row->setStyleSheet(QStringLiteral("QWidget#%1 { background: #FEF3C7; border-bottom: 1px "
                                          "solid #F5A623; }")
                               .arg(row->objectName()));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(16, 8, 8, 8);
        layout->setSpacing(12);
        auto* text = new QLabel(notice.text, row);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setStyleSheet(QStringLiteral("color: #1D1D1F;"));
        layout->addWidget(text, 1);
        const QString id = notice.id;
        if (!notice.actionLabel.isEmpty()) {
            auto* action = new QPushButton(notice.actionLabel, row);
            action->setObjectName(QStringLiteral("shell_notice_action"));
            // Run after this click has been handled: the action may rebuild the bar.
            connect(action, &QPushButton::clicked, this, [this, id] {
                QMetaObject::invokeMethod(
                    this, [this, id] { m_notices.trigger(id); }, Qt::QueuedConnection);
            });
            layout->addWidget(action);
        }
        auto* close = new QToolButton(row);
        close->setText(QStringLiteral("✕"));
        close->setAutoRaise(true);
        close->setAccessibleName(QStringLiteral("Close Notice"));
        close->setToolTip(QStringLiteral("Close"));
        connect(close, &QToolButton::clicked, this, [this, id] {
            QMetaObject::invokeMethod(
                this, [this, id] { m_notices.close(id); }, Qt::QueuedConnection);
        });
        layout->addWidget(close);
        m_rows->addWidget(row);
    }
    setVisible(!m_notices.notices().isEmpty());
}

} // namespace penwick
