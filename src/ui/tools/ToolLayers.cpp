#include "ui/tools/ToolLayers.h"

#include "logging/Log.h"
#include "ui/tools/RewriteToolView.h"
#include "ui/tools/ToolWidgets.h"
#include "ui/tools/TranslateToolView.h"

#include <QEvent>

namespace penwick {

ToolLayers::ToolLayers(Services services, QWidget* host)
    : QObject(host), m_services(std::move(services)), m_host(host) {
    host->installEventFilter(this);
}

ToolLayers::~ToolLayers() = default;

void ToolLayers::openTranslate() {
    if (!m_host || !m_services.ai || !m_services.translateCoordinator) {
        return;
    }
    const QPointer<ToolLayers> self(this);
    auto* view = new TranslateToolView(
        {*m_services.ai, *m_services.translateCoordinator, m_services.makeTranslationService,
         *m_services.scheduler, m_services.codec.get(), leaveForAIProviderSettings()},
        {*m_services.scheduler, *m_services.clock, m_services.codec}, *m_services.scheduler,
        [self] {
            if (self) {
                self->closeLayer();
            }
        },
        m_host);
    present(view);
    Log::debug(Log::Category::ui, QStringLiteral("Translate tool opened"));
}

void ToolLayers::openRewrite() {
    if (!m_host || !m_services.ai || !m_services.rewriteCoordinator) {
        return;
    }
    const QPointer<ToolLayers> self(this);
    auto* view = new RewriteToolView(
        {*m_services.ai, *m_services.rewriteCoordinator, *m_services.defaults,
         *m_services.scheduler, m_services.codec.get(), leaveForAIProviderSettings()},
        {*m_services.scheduler, *m_services.clock, m_services.codec},
        [self] {
            if (self) {
                self->closeLayer();
            }
        },
        m_host);
    present(view);
    Log::debug(Log::Category::ui, QStringLiteral("Rewrite tool opened"));
}

std::function<void()> ToolLayers::leaveForAIProviderSettings() {
    return [self = QPointer<ToolLayers>(this)] {
        if (!self) {
            return;
        }
        self->closeLayer();
        Log::info(Log::Category::ui,
                  QStringLiteral("No AI provider set up — closing the tool, opening its settings"));
        if (self->m_services.openAIProviderSettings) {
            self->m_services.openAIProviderSettings();
        }
    };
}

void ToolLayers::present(QWidget* layer) {
    closeLayer();
    m_layer = layer;
    layer->setGeometry(m_host->rect());
    layer->show();
    layer->raise();
    layer->setFocus();
}

void ToolLayers::closeLayer() {
    if (!m_layer) {
        return;
    }
    QWidget* layer = m_layer;
    m_layer = nullptr;
    layer->hide();
    layer->deleteLater();
}

bool ToolLayers::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_host && event->type() == QEvent::Resize && m_layer) {
        m_layer->setGeometry(m_host->rect());
    }
    return false;
}

} // namespace penwick
