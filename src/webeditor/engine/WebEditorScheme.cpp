#include "webeditor/engine/WebEditorScheme.h"

#include "webeditor/core/WebEditorAssets.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include <unistd.h>

namespace penwick {

void registerWebEditorScheme() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    QWebEngineUrlScheme scheme(WebEditorAssets::Scheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                    QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
    // Later than this the program shares its GL contexts itself (WebEngineLoader).
    if (!QCoreApplication::instance())
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (geteuid() == 0 && !flags.contains("--no-sandbox"))
        flags = (flags + " --no-sandbox").trimmed();
    // Without the sandbox no zygote is needed, and without zygotes releasing the page ends every
    // engine process (a zygote lives as long as the program).
    if (flags.contains("--no-sandbox") && !flags.contains("--no-zygote"))
        flags = (flags + " --no-zygote").trimmed();
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

void WebEditorSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    using Outcome = WebEditorAssets::Response::Outcome;
    const auto response =
        WebEditorAssets::resolve(job->requestUrl(), &WebEditorAssets::loadBundled);
    switch (response.outcome) {
    case Outcome::served: {
        auto* buffer = new QBuffer(job);
        buffer->setData(response.data);
        buffer->open(QIODevice::ReadOnly);
        job->reply(response.header("Content-Type"), buffer);
        return;
    }
    case Outcome::badURL:
        job->fail(QWebEngineUrlRequestJob::UrlInvalid);
        return;
    case Outcome::fileDoesNotExist:
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    case Outcome::readFailed:
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
}

} // namespace penwick
