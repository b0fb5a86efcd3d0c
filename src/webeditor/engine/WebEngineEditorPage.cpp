#include "webeditor/engine/WebEngineEditorPage.h"

#include "logging/Log.h"
#include "webeditor/core/WebEditorAssets.h"
#include "webeditor/core/WebEditorNavigation.h"
#include "webeditor/engine/WebEditorScheme.h"

#include <QFile>
#include <QWebChannel>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <csignal>
#include <sys/types.h>

namespace penwick {

namespace {

class EditorWebPage final : public QWebEnginePage {
public:
    EditorWebPage(QWebEngineProfile* profile, WebEngineEditorPage::Opener opener, QObject* parent)
        : QWebEnginePage(profile, parent), m_opener(std::move(opener)) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        using WebEditorNavigation::Decision;
        const Decision decision =
            WebEditorNavigation::decide(url, type == NavigationTypeLinkClicked);
        if (decision == Decision::openExternally && m_opener) {
            m_opener(url);
        }
        if (decision != Decision::allow) {
            Log::info(Log::Category::editor, QStringLiteral("Web editor navigation kept in page"),
                      {{QStringLiteral("scheme"), url.scheme()},
                       {QStringLiteral("mainFrame"), booleanText(isMainFrame)}});
        }
        return decision == Decision::allow;
    }

    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int line, const QString&) override {
        // Page diagnostics only; they never hold the document's text at higher levels.
        if (level == ErrorMessageLevel) {
            Log::warning(Log::Category::editor, QStringLiteral("Web editor page error"),
                         {{QStringLiteral("line"), QString::number(line)},
                          {QStringLiteral("message"), message.left(200)}});
        }
    }

private:
    WebEngineEditorPage::Opener m_opener;
};

QString channelScript() {
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!file.open(QIODevice::ReadOnly)) {
        Log::error(Log::Category::editor, QStringLiteral("qwebchannel.js is missing"));
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

} // namespace

void WebEditorBridgeObject::post(const QString& name, const QJsonValue& body) {
    emit posted(name, body);
}

WebEngineEditorPage::WebEngineEditorPage(Opener openExternally, QObject* parent)
    : EditorPage(parent) {
    m_profile = new QWebEngineProfile(this); // memory only: the page keeps nothing on disk
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_handler = new WebEditorSchemeHandler(this);
    m_profile->installUrlSchemeHandler(WebEditorAssets::Scheme, m_handler);

    QWebEngineScript channel;
    channel.setName(QStringLiteral("qwebchannel"));
    channel.setSourceCode(channelScript());
    channel.setInjectionPoint(QWebEngineScript::DocumentCreation);
    channel.setWorldId(QWebEngineScript::MainWorld);
    channel.setRunsOnSubFrames(false);

    m_view = new QWebEngineView();
    auto* page = new EditorWebPage(m_profile, std::move(openExternally), m_view);
    page->setBackgroundColor(Qt::white);
    QWebEngineSettings* settings = page->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    // On the page, not the profile: profile scripts do not reach a render process that replaced
    // a crashed one.
    page->scripts().insert(channel);
    m_view->setPage(page);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);

    m_bridge = new WebEditorBridgeObject(this);
    m_channel = new QWebChannel(this);
    m_channel->registerObject(QStringLiteral("bridge"), m_bridge);
    page->setWebChannel(m_channel);

    connect(m_bridge, &WebEditorBridgeObject::posted, this, &EditorPage::messagePosted);
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int code) {
                Log::warning(Log::Category::editor,
                             QStringLiteral("Web editor render process ended"),
                             {{QStringLiteral("status"), QString::number(int(status))},
                              {QStringLiteral("code"), QString::number(code)}});
                emit renderProcessTerminated();
            });
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus) {
            emit loadFailed(info.errorString(), true);
        }
    });
}

WebEngineEditorPage::~WebEngineEditorPage() {
    // The page must go before the profile it was made with.
    delete m_view.data();
}

QWidget* WebEngineEditorPage::view() const {
    return m_view.data();
}

QWebEngineView* WebEngineEditorPage::webView() const {
    return m_view.data();
}

void WebEngineEditorPage::takeView() {
    if (m_view && m_view->parentWidget()) {
        m_view->hide();
        m_view->setParent(nullptr);
    }
}

void WebEngineEditorPage::load() {
    if (m_view) {
        // A new render process needs the channel's transport installed again.
        m_view->page()->setWebChannel(nullptr);
        m_view->page()->setWebChannel(m_channel);
        m_view->page()->load(WebEditorAssets::pageUrl());
    }
}

void WebEngineEditorPage::runScript(const QString& script) {
    if (m_view) {
        m_view->page()->runJavaScript(script);
    }
}

void WebEngineEditorPage::terminateRenderProcess() {
    const qint64 pid = m_view ? m_view->page()->renderProcessPid() : 0;
    if (pid > 0) {
        ::kill(pid_t(pid), SIGKILL);
    }
}

} // namespace penwick
