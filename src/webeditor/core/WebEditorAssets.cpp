#include "webeditor/core/WebEditorAssets.h"

#include "logging/Log.h"

#include <QFile>

namespace penwick::WebEditorAssets {

QUrl pageUrl() {
    return QUrl(QStringLiteral("pw-editor://app/editor.html"));
}

QString contentSecurityPolicy() {
    return QStringLiteral("default-src 'none'; script-src 'self'; style-src 'self' "
                          "'unsafe-inline'; img-src 'self' data:; connect-src 'self'; base-uri "
                          "'none'; form-action 'none'");
}

const QList<QString>& allowedNames() {
    static const QList<QString> names{QStringLiteral("editor.html"),
                                      QStringLiteral("editor.bundle.js"),
                                      QStringLiteral("editor.css")};
    return names;
}

QString contentType(const QString& name) {
    const QString lower = name.toLower();
    if (lower.endsWith(QLatin1String(".html"))) {
        return QStringLiteral("text/html; charset=utf-8");
    }
    if (lower.endsWith(QLatin1String(".js"))) {
        return QStringLiteral("application/javascript; charset=utf-8");
    }
    if (lower.endsWith(QLatin1String(".css"))) {
        return QStringLiteral("text/css; charset=utf-8");
    }
    return {};
}

QByteArray Response::header(const QByteArray& key) const {
    for (const auto& [k, v] : headers) {
        if (k.compare(key, Qt::CaseInsensitive) == 0) {
            return v;
        }
    }
    return {};
}

Response resolve(const QUrl& url, const Loader& load) {
    Response response;
    if (!url.isValid() || url.isEmpty()) {
        response.outcome = Response::Outcome::badURL;
        return response;
    }
    QString name = url.fileName(QUrl::FullyDecoded);
    if (name.isEmpty()) {
        name = QStringLiteral("editor.html");
    }
    response.name = name;
    if (!allowedNames().contains(name)) {
        // The requested name comes from the page and may carry anything: it is never logged.
        Log::error(Log::Category::editor, QStringLiteral("Web editor asset rejected"),
                   {{QStringLiteral("asset"), QStringLiteral("<filtered>")}});
        response.outcome = Response::Outcome::fileDoesNotExist;
        return response;
    }
    const Loaded loaded = load ? load(name) : Loaded{};
    if (!loaded.readError.isEmpty()) {
        Log::error(Log::Category::editor, QStringLiteral("Web editor asset load failed"),
                   LogError(QStringLiteral("WebEditorAssets"), 0, loaded.readError),
                   {{QStringLiteral("asset"), name}, {QStringLiteral("error"), loaded.readError}});
        response.outcome = Response::Outcome::readFailed;
        response.error = loaded.readError;
        return response;
    }
    if (!loaded.data) {
        Log::error(Log::Category::editor, QStringLiteral("Web editor asset missing in bundle"),
                   {{QStringLiteral("asset"), name}});
        response.outcome = Response::Outcome::fileDoesNotExist;
        return response;
    }
    response.outcome = Response::Outcome::served;
    response.status = 200;
    response.data = *loaded.data;
    response.headers = {
        {"Content-Type", contentType(name).toUtf8()},
        {"Content-Length", QByteArray::number(response.data.size())},
        {"Cache-Control", "max-age=3600"},
        {"Content-Security-Policy", contentSecurityPolicy().toUtf8()},
        {"X-Content-Type-Options", "nosniff"},
    };
    return response;
}

Loaded loadBundled(const QString& name) {
    QFile file(QStringLiteral(":/webeditor/") + name);
    if (!file.exists()) {
        return {};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return {std::nullopt, file.errorString()};
    }
    return {file.readAll(), {}};
}

} // namespace penwick::WebEditorAssets
