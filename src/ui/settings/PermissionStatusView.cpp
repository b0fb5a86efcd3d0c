#include "ui/settings/PermissionStatusView.h"

#include "helper/PermissionManager.h"
#include "kit/DesignTokens.h"
#include "platform/windows/DisplaySession.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace penwick {

PermissionStatusView::PermissionStatusView(PermissionManager* manager, bool requiresAccessibility,
                                           QWidget* parent, std::function<QString()> missing)
    : QWidget(parent), m_manager(manager), m_required(requiresAccessibility),
      m_missing(std::move(missing)) {
    setObjectName(QStringLiteral("settings_permission_status"));
    if (!m_missing) {
        m_missing = [] { return missingSentence(DisplaySession::current().unavailableMessage()); };
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16 + 6 + 8, 12, 16, 12);
    row->setSpacing(8);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("settings_permission_text"));
    m_text->setWordWrap(true);
    m_text->setFont(Tokens::font(13, QFont::Normal));
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, QColor(QLatin1String("#6E6E73")));
    m_text->setPalette(palette);
    row->addWidget(m_text, 1);
    // Only a page that needs the permission reads the manager at all.
    if (m_required && m_manager) {
        connect(m_manager, &PermissionManager::accessibilityGrantedChanged, this,
                &PermissionStatusView::refresh);
    }
    refresh();
}

QString PermissionStatusView::missingSentence(const QString& sessionMessage) {
    if (!sessionMessage.isEmpty()) {
        return sessionMessage;
    }
    return QStringLiteral("The X server does not offer the XTEST extension, so Penwick cannot "
                          "type into other applications. Snippet expansion and pasting into "
                          "other applications are off.");
}

QString PermissionStatusView::text() const {
    return isHidden() ? QString() : m_text->text();
}

void PermissionStatusView::refresh() {
    const bool show = m_required && m_manager && !m_manager->accessibilityGranted();
    m_text->setText(show ? m_missing() : QString());
    setVisible(show);
}

void PermissionStatusView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(QLatin1String("#FF9500")));
    // The dot, level with the first line of the text.
    const QRect first = m_text->geometry();
    const int lineMiddle = first.top() + m_text->fontMetrics().height() / 2;
    painter.drawEllipse(QRectF(16, lineMiddle - 3, 6, 6));
}

} // namespace penwick
