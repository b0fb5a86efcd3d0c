#pragma once

#include <QWebEngineUrlSchemeHandler>

namespace penwick {

// Prepares Qt WebEngine for the editor page, before its first object is made (later calls do
// nothing): it registers the "pw-editor" scheme (secure, with a host), lets the web view share
// the application's GL contexts when called before the QApplication is made, and, only when the
// process runs as root (where Chromium's sandbox cannot start), adds "--no-sandbox" to the
// engine's flags; with the sandbox off, also "--no-zygote".
void registerWebEditorScheme();

// Serves the page's three files from the application's resources (WebEditorAssets).
class WebEditorSchemeHandler final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override;
};

} // namespace penwick
