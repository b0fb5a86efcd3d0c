#pragma once

#include "ui/settings/SettingsPageBuilder.h"
#include "ui/settings/SettingsViewModel.h"

#include <QWidget>

#include <functional>

namespace penwick {

class EndpointSettingsModel;
class SettingsWriteThrough;

// The Tools tab: the cards of the helper panel's tools and the "AI provider" card, and in place
// of the list the page of the route on top of the view model's Tools stack (Translate, Fix
// Grammar, Reply to This, Save as Text Template). Each time it comes on screen the pages'
// preferences are read again from the user defaults.
class ToolsTabPage final : public QWidget {
    Q_OBJECT
public:
    struct Dependencies {
        SettingsViewModel* viewModel = nullptr;
        SettingsWriteThrough* preferences = nullptr;
        // The AI provider card; left out when absent.
        EndpointSettingsModel* aiProvider = nullptr;
        // Dictation's speech-to-text endpoint, in the same card; left out when absent.
        EndpointSettingsModel* speechToText = nullptr;
        // The link-localisation block of the Translate page (rules, import); none when absent.
        std::function<QWidget*()> makeLinkRules;
    };

    ToolsTabPage(Dependencies dependencies, QWidget* parent = nullptr);

    QWidget* currentPage() const;
    QWidget* pageFor(ToolsRoute route);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void follow();
    QWidget* buildPage(ToolsRoute route);
    QWidget* buildAIProvider();
    QWidget* buildTranslate();
    QWidget* buildFixGrammar();
    QWidget* buildReplyToThis();
    QWidget* buildSaveAsTemplate();

    Dependencies m_d;
    SettingsRouteFrame<ToolsRoute> m_frame;
};

} // namespace penwick
