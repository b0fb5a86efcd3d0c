#pragma once

#include "editor/core/EditorExtension.h"
#include "editor/extensions/TableModel.h"

namespace penwick {

// Tables: one "table" attachment character whose contents are the table's JSON, on a paragraph
// of its own. "insertTable" makes a 3 × 3 table; typing "|a|b|" makes a table headed a and b.
class TableExtension final : public NodeExtension {
public:
    static inline const QString attachmentKind = QStringLiteral("table");

    QString name() const override { return QStringLiteral("table"); }
    QString nodeAttributeKey() const override { return TextKey::TableNode; }
    EditorCommandMap commands() override;
    QList<InputRule> inputRules() override;

    static TextAttachment attachmentFor(const TableModel& model);
    static void insertTable(int columns, int rows, EditorContext& context);
    static void insertTable(const QStringList& headers, int rows, EditorContext& context);
    bool handleTableRowInput(const InputRuleMatch& match, EditorContext& context);

    // The table of the attachment at `location`, when there is one that reads.
    static std::optional<TableModel> tableAt(const TextStorage& storage, qsizetype location);
    // Writes one body cell of the table at `location` as an edit of the document (one undo
    // step that marks it changed). False when no table is there or the cell is outside it.
    static bool writeCell(EditorContext& context, qsizetype location, int row, int column,
                          const QString& text);
};

} // namespace penwick
