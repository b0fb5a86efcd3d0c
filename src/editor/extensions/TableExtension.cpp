#include "editor/extensions/TableExtension.h"

#include "editor/extensions/ExtensionSupport.h"

namespace penwick {

EditorCommandMap TableExtension::commands() {
    return {{QStringLiteral("insertTable"),
             ext::action<TableExtension>(sharedSelf<TableExtension>(),
                                         [](auto&, auto& c) { insertTable(3, 3, c); })}};
}

QList<InputRule> TableExtension::inputRules() {
    return ext::singleRule(sharedSelf<TableExtension>(), QStringLiteral("^\\|(.+?\\|){2,}$"),
                           &TableExtension::handleTableRowInput);
}

TextAttachment TableExtension::attachmentFor(const TableModel& model) {
    TextAttachment attachment;
    attachment.kind = attachmentKind;
    attachment.contents = model.encoded().value_or(QByteArray());
    return attachment;
}

void TableExtension::insertTable(int columns, int rows, EditorContext& context) {
    QStringList headers;
    for (int i = 1; i <= columns; ++i)
        headers.append(QStringLiteral("Column %1").arg(i));
    insertTable(headers, rows, context);
}

void TableExtension::insertTable(const QStringList& headers, int rows, EditorContext& context) {
    auto* storage = context.textStorage();
    if (!storage)
        return;
    TableModel model;
    for (const QString& title : headers)
        model.columns.append(TableModel::Column::titled(title));
    for (int r = 0; r < std::max(rows, 0); ++r) {
        QList<TableModel::Cell> row;
        for (qsizetype c = 0; c < headers.size(); ++c)
            row.append(TableModel::Cell::withText(QString()));
        model.rows.append(row);
    }
    const AttributedText table(QString(AttachmentCharacter),
                               {{TextKey::Attachment, QVariant::fromValue(attachmentFor(model))}});
    context.insertText(ext::framedByLineBreaks(table), storage->selectedRange());
}

bool TableExtension::handleTableRowInput(const InputRuleMatch& match, EditorContext& context) {
    auto* storage = context.textStorage();
    if (!storage)
        return false;
    QStringList titles;
    for (const QString& piece : match.paragraphText.split(u'|', Qt::SkipEmptyParts)) {
        const QString title = piece.trimmed();
        if (!title.isEmpty())
            titles.append(title);
    }
    if (titles.size() < 2)
        return false;
    {
        UndoStep edit(context);
        storage->replace(match.range(0), QString());
    }
    insertTable(titles, 2, context);
    return true;
}

std::optional<TableModel> TableExtension::tableAt(const TextStorage& storage, qsizetype location) {
    if (location < 0 || location >= storage.length())
        return std::nullopt;
    const auto attachment = TextAttr::attachment(storage.attributesAt(location));
    if (!attachment || attachment->kind != attachmentKind)
        return std::nullopt;
    return TableModel::decode(attachment->contents);
}

bool TableExtension::writeCell(EditorContext& context, qsizetype location, int row, int column,
                               const QString& text) {
    auto* storage = context.textStorage();
    if (!storage)
        return false;
    auto model = tableAt(*storage, location);
    if (!model || !model->setCellText(row, column, text))
        return false;
    TextAttributes attributes = storage->attributesAt(location);
    attributes.insert(TextKey::Attachment, QVariant::fromValue(attachmentFor(*model)));
    // The attachment character is replaced, not just re-attributed, so the edit counts as a
    // change of the text for undo and for the document's changed state.
    UndoStep edit(context);
    storage->replace({location, 1}, AttributedText(QString(AttachmentCharacter), attributes));
    return true;
}

} // namespace penwick
