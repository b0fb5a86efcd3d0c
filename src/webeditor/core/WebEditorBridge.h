#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace penwick {

// The contract between the program and the editor page, both directions, as pure functions.
//
// Program to page: one script per call, each testing `window.PWEditor` first so that a call made
// before the page's object exists does nothing. Object arguments travel as compact JSON text,
// command names as double-quoted literals.
namespace WebEditorScripts {

QString mount(const QJsonObject& payload);
QString unmount();
QString setEditable(bool editable);
QString focus();
// Each backslash doubled, then each double quote preceded by a backslash.
QString exec(const QString& command);
QString undo();
QString redo();
QString applyLink(const QString& url, const QString& displayText, qint64 from, qint64 to);
QString insertImage(const QString& src, const std::optional<QString>& alt);
// The HTML as a JSON string literal, never an object.
QString insertHTMLAtSelection(const QString& html);
QString imageTrustResolved(const QString& nodeId, const QString& dataURL);
QString imageTrustFailed(const QString& nodeId, const QString& error);

// The JSON text of an object, or "{}" when it cannot be written (a number that is not finite).
QString jsonText(const QJsonObject& object);

} // namespace WebEditorScripts

// Page to program: the bodies of the page's messages. A missing or mistyped key counts as empty,
// zero or absent, never as an error; a body of the wrong kind gives nothing where the contract
// says the message is ignored.
namespace WebEditorMessages {

inline constexpr char EditorReady[] = "editorReady";
inline constexpr char ContentChanged[] = "contentChanged";
inline constexpr char StateChanged[] = "stateChanged";
inline constexpr char LinkRequested[] = "linkRequested";
inline constexpr char PasteIntercept[] = "pasteIntercept";
inline constexpr char CopyIntercept[] = "copyIntercept";
inline constexpr char ImageTrust[] = "imageTrust";
inline constexpr char MountError[] = "mountError";
// After every mount, failed or not: the page shows the content it was given from then on.
inline constexpr char Mounted[] = "mounted";

struct ContentChange {
    QString html;
    QString text;
    std::optional<QJsonValue> json; // present when the key is; may be of any type
};
std::optional<ContentChange> contentChanged(const QJsonValue& body);

struct LinkRequest {
    QString text;
    qint64 from = 0;
    qint64 to = 0;
};
std::optional<LinkRequest> linkRequested(const QJsonValue& body);

struct ClipboardText {
    QString html;
    QString text;
};
// A body that is not an object counts as an empty one.
ClipboardText pasteIntercept(const QJsonValue& body);
std::optional<ClipboardText> copyIntercept(const QJsonValue& body);

struct ImageTrustRequest {
    QString nodeId;
    QString src;
};
// Nothing unless both strings are present and not empty.
std::optional<ImageTrustRequest> imageTrust(const QJsonValue& body);

std::optional<QString> mountError(const QJsonValue& body);

// A position from the page: an integer as it is, a finite number inside the signed 64-bit range
// truncated toward zero, anything else 0.
qint64 position(const QJsonValue& value);

} // namespace WebEditorMessages

} // namespace penwick
