#include "ui/tools/ToolOverlay.h"

#include "ui/tools/ToolWidgets.h"

#include <QKeyEvent>

namespace penwick {

ToolOverlay::ToolOverlay(const QString& name, QSize panelSize, std::function<void()> onDismiss,
                         QWidget* parent)
    : QWidget(parent), m_panelSize(panelSize), m_onDismiss(std::move(onDismiss)) {
    setObjectName(name + QStringLiteral("_tool"));
    setFocusPolicy(Qt::StrongFocus);
    m_backdrop = new ToolBackdrop(this);
    m_backdrop->setObjectName(name + QStringLiteral("_backdrop"));
    m_backdrop->setAccessibleName(name + QStringLiteral("_backdrop"));
    connect(m_backdrop, &ToolBackdrop::clicked, this, &ToolOverlay::dismiss);
    m_panel = new ToolPanel(Qt::white, 14, this);
    m_panel->setObjectName(name + QStringLiteral("_panel"));
    m_panel->setFixedSize(panelSize);
}

ToolOverlay::~ToolOverlay() = default;

QWidget* ToolOverlay::panel() const {
    return m_panel;
}

void ToolOverlay::dismiss() {
    if (m_dismissed) {
        return;
    }
    m_dismissed = true;
    closeModel();
    if (m_onDismiss) {
        m_onDismiss();
    }
}

void ToolOverlay::showConsent(bool shown, const QString& disclosure,
                              const std::function<void()>& accept,
                              const std::function<void()>& decline) {
    if (shown && !m_consent) {
        m_consent = new ConsentSheet(disclosure, m_panel);
        connect(m_consent->card(), &AIConsentModalView::accepted, this, accept);
        connect(m_consent->card(), &AIConsentModalView::dismissed, this, decline);
        m_consent->show();
        m_consent->raise();
        m_consent->card()->setFocus();
    } else if (!shown && m_consent) {
        m_consent->hide();
        m_consent->deleteLater();
        m_consent = nullptr;
    }
}

void ToolOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_backdrop->setGeometry(rect());
    m_panel->setFixedSize(std::min(m_panelSize.width(), std::max(0, width() - 24)),
                          std::min(m_panelSize.height(), std::max(0, height() - 24)));
    m_panel->move((width() - m_panel->width()) / 2, (height() - m_panel->height()) / 2);
    refresh();
}

void ToolOverlay::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && !m_consent) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace penwick
