#include "editor/extensions/TableModel.h"

#include "logging/Log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace penwick {

namespace {

struct DecodeError {
    QString type;
};

QString idText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QUuid readId(const QJsonObject& object) {
    const QJsonValue value = object.value(QStringLiteral("id"));
    if (!value.isString())
        throw DecodeError{QStringLiteral("typeMismatch")};
    const QUuid id = QUuid::fromString(value.toString());
    if (id.isNull())
        throw DecodeError{QStringLiteral("dataCorrupted")};
    return id;
}

QString readString(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        throw DecodeError{QStringLiteral("keyNotFound")};
    if (!value.isString())
        throw DecodeError{QStringLiteral("typeMismatch")};
    return value.toString();
}

QJsonArray readArray(const QJsonValue& value) {
    if (value.isUndefined())
        throw DecodeError{QStringLiteral("keyNotFound")};
    if (!value.isArray())
        throw DecodeError{QStringLiteral("typeMismatch")};
    return value.toArray();
}

QJsonObject readObject(const QJsonValue& value) {
    if (!value.isObject())
        throw DecodeError{QStringLiteral("typeMismatch")};
    return value.toObject();
}

TableModel decodeObject(const QJsonObject& root) {
    TableModel model;
    for (const QJsonValue& entry : readArray(root.value(QStringLiteral("columns")))) {
        const QJsonObject object = readObject(entry);
        TableModel::Column column{readId(object), readString(object, QStringLiteral("title")), {}};
        const QJsonValue width = object.value(QStringLiteral("width"));
        if (width.isDouble())
            column.width = width.toDouble();
        else if (!width.isUndefined() && !width.isNull())
            throw DecodeError{QStringLiteral("typeMismatch")};
        model.columns.append(column);
    }
    for (const QJsonValue& rowValue : readArray(root.value(QStringLiteral("rows")))) {
        QList<TableModel::Cell> row;
        for (const QJsonValue& entry : readArray(rowValue)) {
            const QJsonObject object = readObject(entry);
            row.append({readId(object), readString(object, QStringLiteral("content"))});
        }
        model.rows.append(row);
    }
    return model;
}

} // namespace

std::optional<QByteArray> TableModel::encoded() const {
    QJsonArray columnArray;
    for (const Column& column : columns) {
        if (column.width && !std::isfinite(*column.width)) {
            Log::warning(Log::Category::editor, QStringLiteral("TableModel encode failed"),
                         {{QStringLiteral("errorType"), QStringLiteral("invalidValue")}});
            return std::nullopt;
        }
        QJsonObject object{{QStringLiteral("id"), idText(column.id)},
                           {QStringLiteral("title"), column.title}};
        if (column.width)
            object.insert(QStringLiteral("width"), *column.width);
        columnArray.append(object);
    }
    QJsonArray rowArray;
    for (const auto& row : rows) {
        QJsonArray cells;
        for (const Cell& cell : row) {
            cells.append(QJsonObject{{QStringLiteral("id"), idText(cell.id)},
                                     {QStringLiteral("content"), cell.content}});
        }
        rowArray.append(cells);
    }
    const QJsonObject root{{QStringLiteral("columns"), columnArray},
                           {QStringLiteral("rows"), rowArray}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

std::optional<TableModel> TableModel::decode(const std::optional<QByteArray>& data) {
    if (!data)
        return std::nullopt;
    try {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(*data, &error);
        if (error.error != QJsonParseError::NoError)
            throw DecodeError{QStringLiteral("dataCorrupted")};
        if (!document.isObject())
            throw DecodeError{QStringLiteral("typeMismatch")};
        return decodeObject(document.object());
    } catch (const DecodeError& failure) {
        Log::warning(Log::Category::editor, QStringLiteral("TableModel decode failed"),
                     {{QStringLiteral("errorType"), failure.type}});
        return std::nullopt;
    }
}

QString TableModel::cellText(int row, int column) const {
    if (row < 0 || row >= rows.size() || column < 0 || column >= rows.at(row).size())
        return {};
    return rows.at(row).at(column).content;
}

bool TableModel::setCellText(int row, int column, const QString& text) {
    if (row < 0 || row >= rows.size() || column < 0 || column >= rows.at(row).size())
        return false;
    rows[row][column] = Cell::withText(text);
    return true;
}

namespace {

bool hasTitles(const QList<TableModel::Column>& columns) {
    return std::any_of(columns.cbegin(), columns.cend(),
                       [](const TableModel::Column& column) { return !column.title.isEmpty(); });
}

QString htmlCell(const char* tag, const QString& text) {
    QString escaped = text.toHtmlEscaped();
    escaped.replace(u'\n', QStringLiteral("<br>"));
    return QLatin1Char('<') + QLatin1String(tag) + QLatin1Char('>') + escaped +
           QLatin1String("</") + QLatin1String(tag) + QLatin1Char('>');
}

} // namespace

QString TableModel::html() const {
    QString out = QStringLiteral("<table>");
    if (hasTitles(columns)) {
        out += QStringLiteral("<thead><tr>");
        for (const Column& column : columns)
            out += htmlCell("th", column.title);
        out += QStringLiteral("</tr></thead>");
    }
    out += QStringLiteral("<tbody>");
    for (const QList<Cell>& row : rows) {
        out += QStringLiteral("<tr>");
        for (qsizetype i = 0; i < columns.size(); ++i)
            out += htmlCell("td", i < row.size() ? row.at(i).content : QString());
        out += QStringLiteral("</tr>");
    }
    return out + QStringLiteral("</tbody></table>");
}

std::optional<QString> TableModel::htmlOf(const std::optional<QByteArray>& contents) {
    const auto table = decode(contents);
    return table ? std::optional<QString>(table->html()) : std::nullopt;
}

} // namespace penwick
