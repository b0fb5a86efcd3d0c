#pragma once

#include "editor/core/EditorCollaborators.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace penwick {

class AIService;
class RewriteToolCoordinator;
class Scheduler;
class TranslateToolCoordinator;
class TranslationService;
class UserDefaults;

// Opens the main window's AI tools as layers over `host` (the signed-in content) and keeps each
// layer the size of the host. One tool at a time: opening one closes the other. A layer is
// deleted when it asks to be dismissed, which cancels its run.
class ToolLayers final : public QObject {
    Q_OBJECT
public:
    struct Services {
        AIService* ai = nullptr;
        TranslateToolCoordinator* translateCoordinator = nullptr;
        RewriteToolCoordinator* rewriteCoordinator = nullptr;
        std::function<std::unique_ptr<TranslationService>()> makeTranslationService;
        UserDefaults* defaults = nullptr;
        Scheduler* scheduler = nullptr;
        const Clock* clock = nullptr;
        std::shared_ptr<const RichTextCodec> codec;
        // Opens Settings ▸ Tools ▸ AI provider; the tool's layer closes first.
        std::function<void()> openAIProviderSettings;
    };

    ToolLayers(Services services, QWidget* host);
    ~ToolLayers() override;

    // The layer shown now, or null.
    QWidget* currentLayer() const { return m_layer; }

public Q_SLOTS:
    void openTranslate();
    void openRewrite();
    void closeLayer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void present(QWidget* layer);
    // What a tool calls to leave for the AI provider's settings.
    std::function<void()> leaveForAIProviderSettings();

    Services m_services;
    QPointer<QWidget> m_host;
    QPointer<QWidget> m_layer;
};

} // namespace penwick
