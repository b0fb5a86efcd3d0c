#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace penwick {

// What the asset scheme serves: exactly three files of the editor page, each with a fixed set of
// security headers. Pure: the bytes come from a loader, so the table of answers tests without a
// web engine. The page is "pw-editor://app/editor.html"; host and folders are ignored, only the
// last path component names the asset.
namespace WebEditorAssets {

inline constexpr char Scheme[] = "pw-editor";
QUrl pageUrl();

// The policy the page runs under. Qt 6.4's scheme jobs cannot send headers, so editor.html
// carries the same text in a meta tag; the header table stays the contract for other hosts.
QString contentSecurityPolicy();

// The allow-list, case-sensitive.
const QList<QString>& allowedNames();
// By suffix of the lower-cased name: ".html", ".js", ".css"; empty for anything else.
QString contentType(const QString& name);

// A loader's answer for one allow-listed name: the bytes, nothing when the file is missing, or an
// error text when reading failed.
struct Loaded {
    std::optional<QByteArray> data;
    QString readError; // set when the file exists but could not be read
};
using Loader = std::function<Loaded(const QString& name)>;

struct Response {
    enum class Outcome { served, badURL, fileDoesNotExist, readFailed };
    Outcome outcome = Outcome::badURL;
    QString name; // the asset name looked at; empty for badURL
    QByteArray data;
    QList<QPair<QByteArray, QByteArray>> headers; // served only, in a fixed order
    int status = 0;                               // 200 when served
    QString error;                                // readFailed only
    QByteArray header(const QByteArray& key) const;
};

// Serves one request and writes the log line of a refusal ("Web editor asset rejected" with the
// name filtered out, "... missing in bundle", "... load failed").
Response resolve(const QUrl& url, const Loader& load);

// Loads from the Qt resources the build embeds (":/webeditor/<name>").
Loaded loadBundled(const QString& name);

} // namespace WebEditorAssets

} // namespace penwick
