// The grid that edits a table in place: how it looks, and that what is typed into a cell is an
// edit of the document.
#include "editor/view/TableAttachmentView.h"
#include "editor/extensions/EditorHarness.h"
#include "editor/extensions/TableExtension.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace penwick;

namespace {

using TableAttachmentViewTest = test::EditorHarness;

TEST(TableAttachmentView, DrawsHeaderRulesAndCells) {
    TableModel model;
    model.columns = {TableModel::Column::titled("Name"), TableModel::Column::titled("Role")};
    model.rows = {{TableModel::Cell::withText("Ada"), TableModel::Cell::withText("")}};
    TableAttachmentView grid(model, {});
    const QImage image = grid.grab().toImage();
    ASSERT_EQ(image.size(), QSize(600, 74));
    EXPECT_EQ(image.pixelColor(150, 5), QColor(0xF5, 0xF5, 0xF7)) << "header strip";
    EXPECT_EQ(image.pixelColor(150, 43), QColor(0xE5, 0xE5, 0xEA)) << "header rule";
    EXPECT_EQ(image.pixelColor(500, 60), QColor(Qt::white)) << "empty body cell";
}

TEST_F(TableAttachmentViewTest, CellEditsAreDocumentEdits) {
    load(QString(), {0, 0});
    run("insertTable");
    view->removeAllUndoActions();
    int edits = 0;
    QObject::connect(&storage(), &TextStorage::edited, [&] { ++edits; });
    const QUuid oldId = TableExtension::tableAt(storage(), 1)->rows[0][1].id;
    TableAttachmentView grid(*TableExtension::tableAt(storage(), 1),
                             [&](int row, int column, const QString& cellText) {
                                 TableExtension::writeCell(context, 1, row, column, cellText);
                             });
    grid.beginEditing(0, 1);
    ASSERT_TRUE(grid.editor());
    grid.editor()->setText("hi");
    emit grid.editor()->textEdited("hi");
    EXPECT_EQ(edits, 1) << "the document hears of the edit";
    EXPECT_TRUE(view->canUndo());
    const auto stored = TableExtension::tableAt(storage(), 1);
    EXPECT_EQ(stored->cellText(0, 1), "hi");
    EXPECT_NE(stored->rows[0][1].id, oldId) << "a written cell is a new cell";
    emit grid.editor()->returnPressed();
    EXPECT_FALSE(grid.editingCell());
    view->undo();
    EXPECT_EQ(TableExtension::tableAt(storage(), 1)->cellText(0, 1), "");

    EXPECT_FALSE(TableExtension::writeCell(context, 1, 7, 0, "x")) << "outside the table";
    EXPECT_FALSE(TableExtension::writeCell(context, 0, 0, 0, "x")) << "no table there";
}

TEST(TableAttachmentView, PlaceholderForUnreadableAttachments) {
    TextAttachment attachment;
    attachment.kind = TableExtension::attachmentKind;
    attachment.contents = "not json";
    const auto widget = TableAttachmentView::create(attachment, {});
    EXPECT_NE(dynamic_cast<EmptyTablePlaceholder*>(widget.get()), nullptr);
    EXPECT_EQ(widget->size(), QSize(400, 100));
}

} // namespace
