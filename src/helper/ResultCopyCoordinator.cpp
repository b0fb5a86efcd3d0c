#include "helper/ResultCopyCoordinator.h"

#include "crossapp/PasteService.h"
#include "logging/AnalyticsService.h"
#include "logging/Log.h"

namespace penwick {

namespace {
constexpr auto kCategory = Log::Category::ui;
}

ResultCopyCoordinator::ResultCopyCoordinator(Texts texts, QObject* parent)
    : QObject(parent), m_texts(std::move(texts)) {}

ResultCopyCoordinator::~ResultCopyCoordinator() = default;

void ResultCopyCoordinator::setAnalyticsService(std::shared_ptr<AnalyticsService> service) {
    if (service == m_analyticsService) {
        return;
    }
    m_analyticsService = std::move(service);
    Q_EMIT analyticsServiceChanged();
}

PasteService* ResultCopyCoordinator::pasteService() const {
    return m_pasteService.data();
}

void ResultCopyCoordinator::setPasteService(PasteService* service) {
    if (service == m_pasteService) {
        return;
    }
    m_pasteService = service;
    Q_EMIT pasteServiceChanged();
}

bool ResultCopyCoordinator::copy(const AttributedText& text) {
    if (!m_pasteService) {
        Log::log(Log::Level::error, kCategory, m_texts.notConfigured, std::nullopt,
                 Log::Metadata{});
        return false;
    }
    try {
        m_pasteService->copyRichText(text);
    } catch (const std::exception& e) {
        const LogError error(e);
        Log::error(kCategory, m_texts.copyFailed, error,
                   {{QStringLiteral("error"), error.description()}});
        return false;
    }
    if (m_analyticsService) {
        m_analyticsService->track(m_texts.copied);
    }
    return true;
}

TranslateToolCoordinator::TranslateToolCoordinator(QObject* parent)
    : ResultCopyCoordinator(
          {QStringLiteral("PasteService not configured — cannot copy translation"),
           QStringLiteral("Failed to copy translation"), analytics::translationResultCopied{}},
          parent) {}

RewriteToolCoordinator::RewriteToolCoordinator(QObject* parent)
    : ResultCopyCoordinator({QStringLiteral("PasteService not configured — cannot copy reply"),
                             QStringLiteral("Failed to copy reply"),
                             analytics::rewriteResultCopied{}},
                            parent) {}

} // namespace penwick
