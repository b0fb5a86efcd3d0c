#pragma once

#include "webeditor/core/EditorPage.h"

#include <QJsonValue>
#include <QPointer>
#include <QUrl>

#include <functional>

class QWebChannel;
class QWebEngineProfile;
class QWebEngineView;

namespace penwick {

class WebEditorSchemeHandler;

// The page's side of the bridge, the one object the page's channel sees.
class WebEditorBridgeObject final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE void post(const QString& name, const QJsonValue& body);
signals:
    void posted(const QString& name, const QJsonValue& body);
};

// The editor page in Qt WebEngine: a private, memory-only profile that serves "pw-editor" from
// the application's resources, one view, a web channel to the page (qwebchannel.js goes in as a
// user script, since the page's policy admits only its own scripts) and the navigation rules of
// WebEditorNavigation. Links the user opens go to `openExternally` (the desktop's opener).
class WebEngineEditorPage final : public EditorPage {
    Q_OBJECT
public:
    using Opener = std::function<void(const QUrl&)>;
    explicit WebEngineEditorPage(Opener openExternally, QObject* parent = nullptr);
    ~WebEngineEditorPage() override;

    void load() override;
    void runScript(const QString& script) override;

    // Not owned by a container: an editor that goes away hands it back with takeView().
    QWidget* view() const override;
    QWebEngineView* webView() const;
    void takeView() override;
    // Ends the render process, as a crash would (tests).
    void terminateRenderProcess();

private:
    QWebEngineProfile* m_profile = nullptr;
    WebEditorSchemeHandler* m_handler = nullptr;
    QWebChannel* m_channel = nullptr;
    WebEditorBridgeObject* m_bridge = nullptr;
    QPointer<QWebEngineView> m_view;
};

} // namespace penwick
