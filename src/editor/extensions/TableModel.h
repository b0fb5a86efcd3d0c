#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace penwick {

// A table as it lives in its attachment: columns (whose titles are the header) and body rows of
// plain-text cells, exchanged as compact JSON.
struct TableModel {
    struct Column {
        QUuid id = QUuid::createUuid();
        QString title;
        std::optional<double> width;

        static Column titled(const QString& title) { return {QUuid::createUuid(), title, {}}; }
        friend bool operator==(const Column&, const Column&) = default;
    };
    struct Cell {
        QUuid id = QUuid::createUuid();
        QString content;

        static Cell withText(const QString& text) { return {QUuid::createUuid(), text}; }
        friend bool operator==(const Cell&, const Cell&) = default;
    };

    QList<Column> columns;
    QList<QList<Cell>> rows;

    // The JSON form, or nothing when it cannot be written (logged).
    std::optional<QByteArray> encoded() const;
    // Nothing for absent bytes (silently) and for bytes that are not a table (logged).
    static std::optional<TableModel> decode(const std::optional<QByteArray>& data);

    // The table as other programs read it: an HTML table, the column titles as its header when
    // any is set. (Its plain form is PlainText's.)
    QString html() const;
    // The attachment's table in that form; nothing when it holds none.
    static std::optional<QString> htmlOf(const std::optional<QByteArray>& contents);

    // The text of body cell (row, column); empty outside the table.
    QString cellText(int row, int column) const;
    // Replaces the cell with a new one holding `text`; false outside the table.
    bool setCellText(int row, int column, const QString& text);

    friend bool operator==(const TableModel&, const TableModel&) = default;
};

} // namespace penwick
