// The personal-data strip: what it says and shows for a list of spans (a table), hidden with
// none, its button running the owner's action once; and the owner's Replace All over spans the
// scanner found in a live editor, which replaces the e-mail and the phone number and leaves a span
// that changed since the scan alone.
#include "EditorTestSupport.h"

#include "editor/features/PIIScanner.h"
#include "editor/view/WickTextView.h"
#include "ui/editor/NativeTemplatePane.h"
#include "ui/editor/PIIDetectionPanel.h"
#include "ui/editor/TemplateEditorLayer.h"

#include <QLabel>
#include <QPushButton>

using namespace penwick;

namespace {

QList<PIIEntity> spans(const QStringList& texts) {
    QList<PIIEntity> out;
    qsizetype at = 0;
    for (const QString& text : texts) {
        out.append({{at, text.size()}, PIICategory::email, text});
        at += text.size() + 1;
    }
    return out;
}

TEST(PIIDetectionPanel, SummaryAndChipsFollowTheList) {
    const QString twenty = QStringLiteral("abcdefghij@klmno.pqr");
    const QString twentyOne = QStringLiteral("abcdefghij@klmno.pqrs");
    ASSERT_EQ(twenty.size(), 20);
    const struct {
        const char* name;
        QStringList texts;
        QString summary;
        QStringList chips;
    } cases[] = {
        {"One", {"a@b.co"}, "1 PII item detected", {"a@b.co"}},
        {"Two", {"a@b.co", "555 0100"}, "2 PII items detected", {"a@b.co", "555 0100"}},
        {"LongTextsCut",
         {twenty, twentyOne},
         "2 PII items detected",
         {twenty, "abcdefghij@klmno...."}},
        {"SixShowAll",
         {"1", "2", "3", "4", "5", "6"},
         "6 PII items detected",
         {"1", "2", "3", "4", "5", "6"}},
        {"SevenShowSixAndMore",
         {"1", "2", "3", "4", "5", "6", "7"},
         "7 PII items detected",
         {"1", "2", "3", "4", "5", "6", "+1 more"}},
    };
    int replaced = 0;
    PIIDetectionPanel panel([&] { ++replaced; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        panel.setEntities(spans(c.texts));
        EXPECT_FALSE(panel.isHidden());
        EXPECT_EQ(panel.findChild<QLabel*>(QStringLiteral("editor_piiSummary"))->text(), c.summary);
        QStringList shown;
        for (auto* chip : panel.findChildren<QLabel*>(QStringLiteral("editor_piiChip")))
            shown.append(chip->text());
        EXPECT_EQ(shown, c.chips);
    }
    auto* button = panel.findChild<QPushButton*>(QStringLiteral("editor_button_replaceAllPII"));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Replace all PII"));
    button->click();
    EXPECT_EQ(replaced, 1);
    EXPECT_EQ(panel.entities().size(), 7) << "the list changes only when the owner passes one";

    panel.setEntities({});
    EXPECT_TRUE(panel.isHidden());
    EXPECT_TRUE(panel.findChildren<QLabel*>(QStringLiteral("editor_piiChip")).isEmpty());
}

class PIIReplaceTest : public test::EditorTest {};

TEST_F(PIIReplaceTest, ReplaceAllReplacesTheFoundEmailAndPhoneInTheEditor) {
    QWidget host;
    host.resize(1000, 700);
    TemplateEditorLayer layer({[this] { return m_store; }, &m_clock, &m_clock, &m_defaults}, &host);
    ASSERT_TRUE(layer.createTemplate(collection(QStringLiteral("Work"))));
    EditorContext& context = layer.editor()->pane().context();
    TextStorage& storage = layer.editor()->pane().textView().storage();
    storage.replace({0, 0}, QStringLiteral("Write to jane.doe@example.com or call "
                                           "(415) 555-0123 today."));

    const QList<PIIEntity> found = PIIScanner(QStringLiteral("US")).scan(storage.string());
    QList<PIIEntity> contact;
    for (const PIIEntity& entity : found) {
        if (entity.category == PIICategory::email || entity.category == PIICategory::phoneNumber)
            contact.append(entity);
    }
    ASSERT_EQ(contact.size(), 2) << storage.string().toStdString();
    PIIDetectionPanel panel([&] { PIIDetectionPanel::replaceAll(context, contact); });
    panel.setEntities(contact);
    panel.findChild<QPushButton*>(QStringLiteral("editor_button_replaceAllPII"))->click();
    EXPECT_EQ(storage.string(), QStringLiteral("Write to [email] or call [phoneNumber] today."));
    EXPECT_TRUE(layer.editor()->model().content().body.contains(QStringLiteral("[email]")));

    // A finding whose text changed since the scan is not replaced.
    const QList<PIIEntity> stale{{{0, 5}, PIICategory::personName, QStringLiteral("Jane ")}};
    EXPECT_EQ(PIIDetectionPanel::replaceAll(context, stale), 0);
    EXPECT_TRUE(storage.string().startsWith(QStringLiteral("Write")));
}

} // namespace
