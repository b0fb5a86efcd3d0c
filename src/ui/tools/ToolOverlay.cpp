#include "ui/tools/ToolOverlay.h"

#include "kit/DesignTokens.h"
#include "kit/FocusScope.h"
#include "ui/helper/AISetupCard.h"
#include "ui/tools/ToolWidgets.h"

#include <QHBoxLayout>
#include <QKeyEvent>

namespace penwick {

ToolOverlay::ToolOverlay(const QString& name, QSize panelSize, std::function<void()> onDismiss,
                         QWidget* parent)
    : QWidget(parent), m_name(name), m_panelSize(panelSize), m_onDismiss(std::move(onDismiss)) {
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

QHBoxLayout* ToolOverlay::addHeaderRow(QWidget* bar) {
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(8);
    auto* back = new ToolButton(QStringLiteral("Back"),
                                {.text = Tokens::textSecondary(),
                                 .fontSize = 13,
                                 .icon = QStringLiteral("chevron.left"),
                                 .iconSize = 14,
                                 .horizontalPadding = 6,
                                 .height = 24},
                                bar);
    back->setObjectName(m_name + QStringLiteral("_back"));
    connect(back, &QAbstractButton::clicked, this, &ToolOverlay::dismiss);
    row->addWidget(back, 1, Qt::AlignLeft);
    return row;
}

void ToolOverlay::showStatus(ToolStatusCard* card, const QWidget* area, bool busy, bool failed,
                             const QString& line) {
    if (busy) {
        card->showProgress(line);
    } else if (failed) {
        card->showFailure(line);
    } else {
        card->hide();
    }
    if (card->isVisible()) {
        card->adjustSize();
        card->move((area->width() - card->width()) / 2, (area->height() - card->height()) / 2);
    }
}

void ToolOverlay::finishBuilding() {
    if (parentWidget()) {
        setGeometry(parentWidget()->rect());
    }
    refresh();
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

void ToolOverlay::showConsent(bool shown, bool needsProvider, const QString& disclosure,
                              const std::function<void()>& accept,
                              const std::function<void()>& decline,
                              const std::function<void()>& openSettings) {
    if (shown && !m_consent) {
        m_consent = new ConsentSheet(disclosure, needsProvider, m_panel);
        if (AISetupCard* setup = m_consent->setupCard()) {
            connect(setup, &AISetupCard::openSettingsRequested, this, openSettings);
            connect(setup, &AISetupCard::dismissed, this, decline);
        } else {
            connect(m_consent->card(), &AIConsentModalView::accepted, this, accept);
            connect(m_consent->card(), &AIConsentModalView::dismissed, this, decline);
        }
        m_consent->show();
        m_consent->raise();
        m_consent->shownCard()->setFocus();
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

bool ToolOverlay::focusNextPrevChild(bool next) {
    // The backdrop covers the window: Tab cycles inside the tool, and inside the consent card
    // while it asks, never to the window's controls under it.
    const QWidget* scope = m_consent ? static_cast<const QWidget*>(m_consent.data()) : this;
    return cycleFocusWithin(
        *this, next, [scope](const QWidget& w) { return &w == scope || scope->isAncestorOf(&w); });
}

} // namespace penwick
