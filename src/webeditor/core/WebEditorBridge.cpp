#include "webeditor/core/WebEditorBridge.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QVariant>

#include <cmath>

namespace penwick {

namespace {

const QString Prefix = QStringLiteral("window.PWEditor && window.PWEditor.");

QString call(const QString& operation, const QString& argument) {
    return Prefix + operation + QLatin1Char('(') + argument + QStringLiteral(");");
}

// `text` as a JavaScript string literal, quotes included.
QString stringLiteral(const QString& text) {
    // A one-element array is the portable way to have Qt write a bare JSON string.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    const QString literal = QString::fromUtf8(array.mid(1, array.size() - 2));
    return literal.isEmpty() ? QStringLiteral("\"\"") : literal;
}

bool allFinite(const QJsonValue& value) {
    if (value.isDouble()) {
        return std::isfinite(value.toDouble());
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!allFinite(it.value())) {
                return false;
            }
        }
    }
    if (value.isArray()) {
        for (const QJsonValue& item : value.toArray()) {
            if (!allFinite(item)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

namespace WebEditorScripts {

QString jsonText(const QJsonObject& object) {
    if (!allFinite(object)) {
        return QStringLiteral("{}");
    }
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString mount(const QJsonObject& payload) {
    return call(QStringLiteral("mount"), jsonText(payload));
}

QString unmount() {
    return QStringLiteral("window.PWEditor && window.PWEditor.unmount();");
}

QString setEditable(bool editable) {
    return call(QStringLiteral("setEditable"),
                editable ? QStringLiteral("true") : QStringLiteral("false"));
}

QString focus() {
    return QStringLiteral("window.PWEditor && window.PWEditor.focus();");
}

QString exec(const QString& command) {
    return call(QStringLiteral("exec"), stringLiteral(command));
}

QString undo() {
    return exec(QStringLiteral("undo"));
}

QString redo() {
    return exec(QStringLiteral("redo"));
}

QString applyLink(const QString& url, const QString& displayText, qint64 from, qint64 to) {
    return call(QStringLiteral("applyLink"),
                jsonText(QJsonObject{{QStringLiteral("url"), url},
                                     {QStringLiteral("displayText"), displayText},
                                     {QStringLiteral("from"), from},
                                     {QStringLiteral("to"), to}}));
}

QString insertImage(const QString& src, const std::optional<QString>& alt) {
    QJsonObject object{{QStringLiteral("src"), src}};
    if (alt) {
        object.insert(QStringLiteral("alt"), *alt);
    }
    return call(QStringLiteral("insertImage"), jsonText(object));
}

QString insertHTMLAtSelection(const QString& html) {
    return call(QStringLiteral("insertHTMLAtSelection"), stringLiteral(html));
}

QString imageTrustResolved(const QString& nodeId, const QString& dataURL) {
    return call(QStringLiteral("imageTrustResolved"),
                jsonText(QJsonObject{{QStringLiteral("nodeId"), nodeId},
                                     {QStringLiteral("dataURL"), dataURL}}));
}

QString imageTrustFailed(const QString& nodeId, const QString& error) {
    return call(QStringLiteral("imageTrustFailed"),
                jsonText(QJsonObject{{QStringLiteral("nodeId"), nodeId},
                                     {QStringLiteral("error"), error}}));
}

} // namespace WebEditorScripts

namespace WebEditorMessages {

namespace {
QString stringAt(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}
} // namespace

qint64 position(const QJsonValue& value) {
    if (!value.isDouble()) {
        return 0;
    }
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong) {
        return variant.toLongLong();
    }
    const double number = value.toDouble();
    if (!std::isfinite(number) || number >= 0x1p63 || number < -0x1p63) {
        return 0;
    }
    return static_cast<qint64>(std::trunc(number));
}

std::optional<ContentChange> contentChanged(const QJsonValue& body) {
    if (!body.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = body.toObject();
    ContentChange change{stringAt(object, "html"), stringAt(object, "text"), std::nullopt};
    if (object.contains(QLatin1String("json"))) {
        change.json = object.value(QLatin1String("json"));
    }
    return change;
}

std::optional<LinkRequest> linkRequested(const QJsonValue& body) {
    if (!body.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = body.toObject();
    return LinkRequest{stringAt(object, "text"), position(object.value(QLatin1String("from"))),
                       position(object.value(QLatin1String("to")))};
}

ClipboardText pasteIntercept(const QJsonValue& body) {
    const QJsonObject object = body.toObject();
    return {stringAt(object, "html"), stringAt(object, "text")};
}

std::optional<ClipboardText> copyIntercept(const QJsonValue& body) {
    if (!body.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = body.toObject();
    return ClipboardText{stringAt(object, "html"), stringAt(object, "text")};
}

std::optional<ImageTrustRequest> imageTrust(const QJsonValue& body) {
    const QJsonObject object = body.toObject();
    ImageTrustRequest request{stringAt(object, "nodeId"), stringAt(object, "src")};
    if (!body.isObject() || request.nodeId.isEmpty() || request.src.isEmpty()) {
        return std::nullopt;
    }
    return request;
}

std::optional<QString> mountError(const QJsonValue& body) {
    const QJsonValue message = body.toObject().value(QLatin1String("message"));
    if (!body.isObject() || !message.isString()) {
        return std::nullopt;
    }
    return message.toString();
}

} // namespace WebEditorMessages

} // namespace penwick
