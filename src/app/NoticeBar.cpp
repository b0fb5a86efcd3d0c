#include "app/NoticeBar.h"

#include "app/ShellNotices.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace penwick {

namespace {

constexpr QColor kNoticeFill(0xFE, 0xF3, 0xC7);
constexpr QColor kNoticeEdge(0xF5, 0xA6, 0x23);
constexpr QColor kNoticeText(0x1D, 0x1D, 0x1F);

// A notice's row: amber, with a darker line beneath it. Painted rather than styled: the first
// style sheet of the process would set up the style-sheet machinery for the whole window on the
// start that shows a notice.
class NoticeRow final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), kNoticeFill);
        painter.fillRect(QRect(0, height() - 1, width(), 1), kNoticeEdge);
    }
};

} // namespace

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
        auto* row = new NoticeRow(this);
        row->setObjectName(QStringLiteral("shell_notice_") +
                           QString(notice.id).replace(QLatin1Char('.'), QLatin1Char('_')));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(16, 8, 8, 8);
        layout->setSpacing(12);
        auto* text = new QLabel(notice.text, row);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QPalette ink = text->palette();
        ink.setColor(QPalette::WindowText, kNoticeText);
        ink.setColor(QPalette::Text, kNoticeText);
        text->setPalette(ink);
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
