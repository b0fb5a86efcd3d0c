#include "SearchTestSupport.h"
#include "editor/features/PIIDetectionExtension.h"
#include "support/LogCapture.h"

using namespace penwick;

namespace {

// A headless editor of the full preset with personal-data detection, enabled from the start.
struct PIIDetection : testing::Test {
    VirtualScheduler scheduler;
    EditorCollaborators collaborators{scheduler, scheduler, nullptr};
    std::shared_ptr<PIIDetectionExtension> detection = std::make_shared<PIIDetectionExtension>(
        scheduler, PIIDetectionExtension::Options{true, "US"});
    std::unique_ptr<HeadlessEditorAssembly> editor;
    test::LogCapture log;
    QList<QList<PIIEntity>> reports;

    void SetUp() override {
        auto extensions = test::featurePreset(collaborators, ExtensionCatalogue::Preset::full);
        extensions.append(detection);
        editor = std::make_unique<HeadlessEditorAssembly>(collaborators, extensions);
        detection->onPIIUpdate = [this](const QList<PIIEntity>& found) { reports.append(found); };
    }
    MemoryTextStorage& storage() { return editor->storage(); }
    EditorContext& context() { return editor->context(); }
    QString text() { return storage().string(); }
    void load(const QString& content) {
        storage().setAttributedText(AttributedText(content));
        scheduler.advance(PIIDetectionExtension::scanDelay);
    }
    void edit(TextRange range, const QString& replacement) {
        storage().replace(range, replacement);
    }
    QStringList found() {
        QStringList out;
        for (const PIIEntity& e : detection->detectedEntities()) {
            EXPECT_EQ(text().mid(e.range.location, e.range.length), e.text)
                << "a finding names the text it found";
            out.append(PIICategories::rawValue(e.category) + u':' + e.text);
        }
        return out;
    }
    QList<TextRange> highlighted() {
        QList<TextRange> out;
        for (const Decoration& d :
             context().decorations().decorations(DecorationKind::personalData))
            out.append(d.range);
        return out;
    }
    QList<TextRange> foundRanges() {
        QList<TextRange> out;
        for (const PIIEntity& e : detection->detectedEntities())
            out.append(e.range);
        return out;
    }
};

TEST_F(PIIDetection, FindingsAreShownAsDecorationsAndReported) {
    load("Mail jane@example.com or call (650) 253-0000.\nCard 4111 1111 1111 1111");
    EXPECT_EQ(found(), (QStringList{"email:jane@example.com", "phoneNumber:(650) 253-0000",
                                    "creditCard:4111 1111 1111 1111"}));
    EXPECT_EQ(highlighted(), foundRanges());
    const Decoration box =
        context().decorations().decorations(DecorationKind::personalData).first();
    EXPECT_EQ(box.background, PIIDetectionExtension::boxFillColor());
    EXPECT_EQ(box.outline, PIIDetectionExtension::boxBorderColor()) << "drawn in a dashed box";
    EXPECT_EQ(storage().attributedText(), AttributedText(text())) << "no attribute was written";
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_EQ(reports.last(), detection->detectedEntities());
    EXPECT_TRUE(log.contains("PII: full scan"));
}

TEST_F(PIIDetection, TypingRescansItsParagraphOncePerPauseAndMovesTheRest) {
    QString body;
    for (int i = 0; i < 40; ++i)
        body += QStringLiteral("Paragraph %1 has nothing to hide at all.\n").arg(i);
    body += "Write to ann@example.com today.\n";
    load(body);
    ASSERT_EQ(found(), QStringList{"email:ann@example.com"});
    qsizetype mail = detection->detectedEntities().first().range.location;

    SystemLog::shared().store().clear();
    for (const QChar c : QStringLiteral(" and call 202-555-0143")) {
        edit({12, 0}, QString(c)); // typing at the end of "Paragraph 0 "
        scheduler.advanceSeconds(0.1);
        ++mail;
        ASSERT_EQ(detection->detectedEntities().first().range.location, mail)
            << "the finding after the typing moved without a scan";
    }
    scheduler.advance(PIIDetectionExtension::scanDelay);
    EXPECT_EQ(log.count("PII: partial scan"), 1) << "one scan for the pause, not one per key";
    EXPECT_EQ(log.count("PII: full scan"), 0);
    EXPECT_TRUE(log.contains("range=0\u2013"));
    EXPECT_TRUE(found().contains("email:ann@example.com"));
}

TEST_F(PIIDetection, AnEditOnAFindingDropsItAtOnceAndTheRescanBringsItBack) {
    load("Ask bob@example.com now.");
    edit({6, 1}, "B"); // same length: "boB@…"
    EXPECT_TRUE(found().isEmpty()) << "the changed finding went at once";
    EXPECT_TRUE(highlighted().isEmpty());
    scheduler.advance(PIIDetectionExtension::scanDelay);
    EXPECT_EQ(found(), QStringList{"email:boB@example.com"});
    storage().addAttribute(TextKey::Link, QUrl("mailto:boB@example.com"), {4, 15});
    EXPECT_EQ(found().size(), 1) << "an edit of attributes alone keeps findings";
}

TEST_F(PIIDetection, ReplacingMostOfTheTextScansItAll) {
    load("one two three four five six seven eight nine ten");
    SystemLog::shared().store().clear();
    edit({0, 40}, "Visit 10.0.0.1 ");
    scheduler.advance(PIIDetectionExtension::scanDelay);
    EXPECT_EQ(log.count("PII: full scan"), 1);
    EXPECT_EQ(found(), QStringList{"ipAddress:10.0.0.1"});
}

// The dirty span of an earlier edit moves with later edits before the scan, so text pasted
// above it does not push its paragraph out of the scan.
TEST_F(PIIDetection, TheDirtySpanMovesWithLaterEdits) {
    QString body;
    for (int i = 0; i < 100; ++i)
        body += QStringLiteral("Line %1 is ordinary text here.\n").arg(i, 2, 10, QChar(u'0'));
    load(body);
    const qsizetype line20 = text().indexOf("Line 20");
    edit({line20 + 8, 0}, "ip 10.1.2.3 ");
    edit({0, 0}, QString(400, u'x') + u'\n');
    scheduler.advance(PIIDetectionExtension::scanDelay);
    EXPECT_EQ(found(), QStringList{"ipAddress:10.1.2.3"});
}

TEST_F(PIIDetection, TurningOffRightAfterTypingLeavesNothing) {
    load("Call (650) 253-0000");
    ASSERT_FALSE(highlighted().isEmpty());
    EXPECT_TRUE(context().executeCommand("clearPIIHighlights"));
    EXPECT_TRUE(highlighted().isEmpty());
    EXPECT_EQ(found().size(), 1) << "clearing the highlights keeps the findings";

    edit({0, 0}, "x@example.com ");
    SystemLog::shared().store().clear();
    reports.clear();
    EXPECT_TRUE(context().executeCommand("togglePIIDetection"));
    EXPECT_FALSE(detection->isEnabled());
    scheduler.advanceSeconds(2);
    EXPECT_TRUE(found().isEmpty());
    EXPECT_TRUE(highlighted().isEmpty());
    EXPECT_EQ(reports, QList<QList<PIIEntity>>{{}});
    EXPECT_EQ(log.count("PII:"), 0) << "the waiting scan did not run";

    EXPECT_TRUE(context().executeCommand("togglePIIDetection"));
    scheduler.advance(PIIDetectionExtension::scanDelay);
    EXPECT_EQ(found().size(), 2);
    EXPECT_EQ(log.count("PII: full scan"), 1);
}

// A scan runs on a worker thread; its result comes back after edits the user made meanwhile
// and must land on the characters it found.
TEST_F(PIIDetection, RealWorkerThreadResultsAreReplayedOverEditsMadeMeanwhile) {
    scheduler.setRunsWorkersInline(false);
    storage().setAttributedText(AttributedText("Reach me at joe@example.com or 10.0.0.7.\n"));
    scheduler.advance(PIIDetectionExtension::scanDelay); // the scan is on the worker now
    // Edits on the main thread while it runs: one before both findings, one inside the IP.
    edit({0, 0}, "New first line.\n");
    const qsizetype ip = text().indexOf("10.0.0.7");
    edit({ip + 3, 1}, "9");
    ASSERT_TRUE(scheduler.runPendingUntil([&] { return detection->scannedCharacters() > 0; }));
    EXPECT_EQ(found(), QStringList{"email:joe@example.com"})
        << "the e-mail moved with the paste, the IP the user changed is gone until rescanned";
    scheduler.advance(PIIDetectionExtension::scanDelay);
    ASSERT_TRUE(scheduler.runPendingUntil([&] { return found().size() == 2; }));
    EXPECT_EQ(found(), (QStringList{"email:joe@example.com", "ipAddress:10.9.0.7"}));
}

// A one-character edit in a 200,000-character text scans its own paragraph again, far less than
// one per cent of the text.
TEST_F(PIIDetection, OneCharacterEditInALongTextRescansUnderOnePerCent) {
    QString body;
    int line = 0;
    while (body.size() < 200000) {
        body += line % 50 == 0
                    ? QStringLiteral("Contact desk%1@example.com about the report.\n").arg(line)
                    : QStringLiteral("An ordinary paragraph of text that says nothing personal.\n");
        ++line;
    }
    load(body);
    ASSERT_EQ(detection->lastScanLength(), body.size());
    const qsizetype before = detection->detectedEntities().size();
    ASSERT_GT(before, 50);
    edit({body.size() / 2, 0}, "x");
    scheduler.advance(PIIDetectionExtension::scanDelay);
    EXPECT_LT(detection->lastScanLength(), text().size() / 100);
    EXPECT_GT(detection->lastScanLength(), 0);
    EXPECT_EQ(detection->detectedEntities().size(), before);
    found();
}

} // namespace
