#include "EditorHarness.h"

#include "editor/core/EditorClipboard.h"
#include "editor/core/RichTextCodec.h"
#include "editor/extensions/BlockExtensions.h"
#include "editor/extensions/TableExtension.h"
#include "editor/extensions/TableGridPainter.h"
#include "editor/features/ClipboardExtension.h"
#include "editor/features/PasteboardReader.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QSet>

using namespace penwick;
using penwick::test::EditorHarness;

namespace {

QByteArray fixture(const QString& name) {
    QFile file(QStringLiteral(PENWICK_EXTENSION_FIXTURES "/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(TableModelJson, RoundTripAndWidths) {
    TableModel model;
    model.columns = {TableModel::Column::titled("A"), TableModel::Column::titled("B")};
    model.columns[1].width = 120.5;
    model.rows = {{TableModel::Cell::withText("1"), TableModel::Cell::withText("")}};
    const auto bytes = model.encoded();
    ASSERT_TRUE(bytes);
    const QJsonObject root = QJsonDocument::fromJson(*bytes).object();
    const auto columns = root.value("columns").toArray();
    EXPECT_FALSE(columns.at(0).toObject().contains("width")) << "no width, no key";
    EXPECT_EQ(columns.at(0).toObject().value("id").toString(),
              model.columns[0].id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(TableModel::decode(bytes), model);
}

TEST(TableModelJson, DecodeCases) {
    struct Case {
        const char* name;
        std::optional<QByteArray> bytes;
        bool decodes;
    };
    const QList<Case> cases{
        {"stored table", fixture("table-uneven.json"), true},
        {"null width", fixture("table-null-width.json"), true},
        {"empty table", QByteArray(R"({"columns":[],"rows":[]})"), true},
        {"no rows", QByteArray(R"({"columns":[]})"), false},
        {"no columns", QByteArray(R"({"rows":[]})"), false},
        {"bad id", QByteArray(R"({"columns":[{"id":"nope","title":"a"}],"rows":[]})"), false},
        {"wrong type", QByteArray(R"({"columns":{},"rows":[]})"), false},
        {"empty bytes", QByteArray(), false},
        {"absent", std::nullopt, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TableModel::decode(c.bytes).has_value(), c.decodes) << c.name;
    const auto uneven = TableModel::decode(fixture("table-uneven.json"));
    ASSERT_TRUE(uneven);
    EXPECT_EQ(uneven->rows.at(0).size(), 2);
    EXPECT_EQ(uneven->rows.at(1).size(), 1) << "rows of unequal length are kept";
    EXPECT_FALSE(TableModel::decode(fixture("table-null-width.json"))->columns.at(0).width);
}

using TableTest = EditorHarness;

TEST_F(TableTest, InsertTableCommand) {
    load(QString(), {0, 0});
    EXPECT_TRUE(run("insertTable"));
    ASSERT_EQ(text(), QString("\n") + AttachmentCharacter + "\n");
    const auto model = TableExtension::tableAt(storage(), 1);
    ASSERT_TRUE(model);
    ASSERT_EQ(model->columns.size(), 3);
    EXPECT_EQ(model->columns.at(2).title, "Column 3");
    QSet<QUuid> ids;
    for (const auto& column : model->columns) {
        ids.insert(column.id);
        EXPECT_FALSE(column.width);
    }
    for (const auto& row : model->rows) {
        ASSERT_EQ(row.size(), 3);
        for (const auto& cell : row)
            ids.insert(cell.id);
    }
    EXPECT_EQ(ids.size(), 12);

    load(QString("abcd"), {1, 2});
    run("insertTable");
    EXPECT_EQ(text(), QString("a\n") + AttachmentCharacter + "\nd");
    EditorContext bare;
    bare.setExtensions(editorExtensionCatalogue(collaborators).fullPreset());
    EXPECT_TRUE(bare.executeCommand("insertTable"));
}

TEST_F(TableTest, TypedRowBecomesATable) {
    for (const QString& typed : {QString("|a|b|"), QString("| one | two |")}) {
        load(QString(), {0, 0});
        type(typed);
        ASSERT_EQ(text(), QString("\n") + AttachmentCharacter + "\n") << typed.toStdString();
        const auto model = TableExtension::tableAt(storage(), 1);
        ASSERT_TRUE(model);
        EXPECT_EQ(model->columns.size(), 2);
        EXPECT_EQ(model->rows.size(), 2);
    }
    EXPECT_EQ(TableExtension::tableAt(storage(), 1)->columns.at(1).title, "two");
    for (const QString& typed :
         {QString("| | |"), QString("|a| |"), QString("||"), QString("a|b|")}) {
        load(QString(), {0, 0});
        type(typed);
        EXPECT_EQ(text(), typed) << "no table from " << typed.toStdString();
    }
    AttributedText code("", EditorContext::defaultTypingAttributes());
    load(code, {0, 0});
    type("``` ");
    type("|a|b|");
    EXPECT_EQ(text(), "|a|b|\n") << "code blocks never become tables";
}

TEST_F(TableTest, TablesAndRulesSurviveSaving) {
    load(QString("top\n"), {4, 0});
    run("insertTable");
    TableExtension::writeCell(context, 5, 1, 2, "kept");
    select(text().size(), 0);
    run("insertHorizontalRule");
    const auto saved = context.exportRichTextData();
    ASSERT_TRUE(saved);
    HeadlessTextView reopened;
    EditorContext other;
    other.setRichTextCodec(collaborators.codec);
    other.setTextView(&reopened);
    other.loadRTF(saved, std::nullopt, QString());
    const auto model = TableExtension::tableAt(reopened.storage(), 5);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->cellText(1, 2), "kept");
    const qsizetype rule = reopened.storage().string().lastIndexOf(AttachmentCharacter);
    EXPECT_EQ(TextAttr::attachment(reopened.storage().attributesAt(rule))->kind,
              HorizontalRuleExtension::attachmentKind);
}

TEST_F(TableTest, TablesAndRulesSurviveCopyAndPaste) {
    load(QString(), {0, 0});
    run("insertTable");
    TableExtension::writeCell(context, 1, 0, 0, "copied");
    select(text().size(), 0);
    run("insertHorizontalRule");
    const std::unique_ptr<QMimeData> data(
        ClipboardExtension::mimeData(storage().attributedText(), collaborators.codec.get()));
    const auto pasted = PasteboardReader::readOwnContent(
        *data, EditorContext::defaultTypingAttributes(), collaborators.codec.get());
    ASSERT_TRUE(pasted);
    HeadlessTextView target(*pasted);
    EXPECT_EQ(TableExtension::tableAt(target.storage(), 1)->cellText(0, 0), "copied");
    const qsizetype rule = pasted->string().lastIndexOf(AttachmentCharacter);
    EXPECT_EQ(TextAttr::attachment(pasted->attributesAt(rule))->kind,
              HorizontalRuleExtension::attachmentKind);
}

TEST(TableGrid, GeometryTable) {
    struct Case {
        int rows;
        int columns;
        QSizeF size;
        qsizetype rules;
    };
    // Rules: the header rule, column separators of the header and of each row, row separators.
    const QList<Case> cases{
        {3, 3, {600, 134}, 1 + 2 + 3 * 2 + 2}, {0, 2, {600, 44}, 1 + 1}, {1, 0, {600, 74}, 1}};
    for (const Case& c : cases) {
        TableModel model;
        for (int i = 0; i < c.columns; ++i)
            model.columns.append(TableModel::Column::titled("t"));
        for (int r = 0; r < c.rows; ++r) {
            model.rows.append(QList<TableModel::Cell>());
            for (int i = 0; i < c.columns; ++i)
                model.rows.last().append(TableModel::Cell::withText(""));
        }
        const TableGridGeometry grid = TableGridGeometry::of(model);
        EXPECT_EQ(grid.size, c.size) << c.rows << "x" << c.columns;
        EXPECT_EQ(grid.rules.size(), c.rules) << c.rows << "x" << c.columns;
        EXPECT_EQ(grid.headerCells.size(), c.columns);
    }
    TableModel uneven = *TableModel::decode(fixture("table-uneven.json"));
    const TableGridGeometry grid = TableGridGeometry::of(uneven);
    EXPECT_EQ(grid.bodyCells.at(0).size(), 2);
    EXPECT_EQ(grid.bodyCells.at(1).size(), 1);
    EXPECT_DOUBLE_EQ(grid.bodyCells.at(1).at(0).width(), 600);
    EXPECT_DOUBLE_EQ(grid.bodyCells.at(0).at(1).left(), 300.25);
    EXPECT_EQ(grid.cellAt({450, 44 + 10}), std::make_pair(0, 1));
    EXPECT_FALSE(grid.cellAt({10, 10})) << "titles are not editable";
}

} // namespace
