// The import strip's state machine, on the virtual clock.

#include "TemplatesTestSupport.h"

#include "templates/ImportDropZoneState.h"
#include "templates/TemplatesAssembly.h"

#include <QSignalSpy>

using namespace penwick;
using namespace penwick::test;

namespace {

using Kind = ImportDropZonePhase::Kind;

class ImportDropZoneStateTest : public ::testing::Test {
protected:
    // Lets every import and revert still waiting end, so no task is left suspended.
    void TearDown() override { m_clock.runUntilIdle(); }

    // An importer that takes `m_importSeconds` and then returns `m_result` or fails with
    // `m_failure`.
    ImportDropZoneState::Importer fakeImporter() {
        return [this](QUrl url, ImportProgress) -> Task<ImportResult> {
            m_imported << url.fileName();
            auto sleep = m_clock.sleep(seconds(m_importSeconds));
            co_await sleep;
            if (!m_failure.isEmpty()) {
                throw TextExpanderImportError::unreadable(m_failure);
            }
            ImportResult result = m_result;
            co_return result;
        };
    }

    static QUrl file(const char* name) {
        return QUrl::fromLocalFile(QStringLiteral("/tmp/") + QString::fromUtf8(name));
    }

    VirtualScheduler m_clock;
    double m_importSeconds = 1;
    ImportResult m_result{1, 0, QStringLiteral("Work"), true};
    QString m_failure;
    QStringList m_imported;
};

TEST_F(ImportDropZoneStateTest, OnlyTextExpanderFilesAreTakenInAnyCase) {
    ImportDropZoneState state(fakeImporter(), m_clock);
    EXPECT_EQ(state.phase().kind, Kind::idle);
    EXPECT_EQ(state.statusText(), QStringLiteral("Drag a .textexpander file here, or"));

    state.importFile(file("notes.plist"));
    EXPECT_EQ(state.phase(), ImportDropZonePhase::failure(
                                 QStringLiteral("Only .textexpander files are supported.")));
    EXPECT_TRUE(m_imported.isEmpty());
    m_clock.advanceSeconds(4.9);
    EXPECT_EQ(state.phase().kind, Kind::failure);
    m_clock.advanceSeconds(0.1);
    EXPECT_EQ(state.phase().kind, Kind::idle);

    state.importFile(file("notes.TEXTEXPANDER"));
    EXPECT_EQ(state.phase().kind, Kind::parsing);
    EXPECT_EQ(state.statusText(), QStringLiteral("Importing\u2026"));
    m_clock.advanceSeconds(1);
    EXPECT_EQ(state.phase(), ImportDropZonePhase::success(m_result));
    EXPECT_EQ(state.statusText(), QStringLiteral("Imported 1 template into Work"));
    EXPECT_EQ(m_imported, QStringList{QStringLiteral("notes.TEXTEXPANDER")});
}

TEST_F(ImportDropZoneStateTest, ResultMessagesCountTemplatesAndSkips) {
    EXPECT_EQ(ImportDropZoneState::resultMessage({1, 0, QStringLiteral("Work"), true}),
              QStringLiteral("Imported 1 template into Work"));
    EXPECT_EQ(ImportDropZoneState::resultMessage({12, 3, QStringLiteral("Work"), false}),
              QStringLiteral("Imported 12 templates into Work \u00B7 3 skipped"));
    EXPECT_EQ(ImportDropZoneState::resultMessage({0, 1, QStringLiteral("A"), false}),
              QStringLiteral("Imported 0 templates into A \u00B7 1 skipped"));
}

// A long import says how far it has come, and Cancel reaches the importer.
TEST_F(ImportDropZoneStateTest, ALongImportTellsItsProgressAndHearsCancel) {
    ImportProgress given;
    ImportDropZoneState state(
        [&](QUrl, ImportProgress progress) -> Task<ImportResult> {
            given = progress;
            auto sleep = m_clock.sleep(seconds(10));
            co_await sleep;
            co_return ImportResult{250,  0, QStringLiteral("Work"), true, given.token.isCancelled(),
                                   20000};
        },
        m_clock);
    state.importFile(file("many.textexpander"));
    ASSERT_TRUE(given.report);
    given.report(250, 20000);
    EXPECT_EQ(state.statusText(),
              QStringLiteral("Importing\u2026 250 of ") + QLocale().toString(qint64(20000)));
    state.cancelImport();
    EXPECT_TRUE(given.token.isCancelled());
    m_clock.advanceSeconds(10);
    EXPECT_EQ(state.statusText(), QStringLiteral("Import stopped: 250 of %1 templates imported "
                                                 "into Work")
                                      .arg(QLocale().toString(qint64(20000))));
}

TEST_F(ImportDropZoneStateTest, DoneEndsTheOutcomeAndItsRevert) {
    ImportDropZoneState state(fakeImporter(), m_clock);
    state.importFile(file("a.textexpander"));
    m_clock.advanceSeconds(1);
    EXPECT_EQ(state.phase().kind, Kind::success);
    state.dismissResult();
    EXPECT_EQ(state.phase().kind, Kind::idle);

    // A slow import started now is not interrupted when the cancelled revert was due.
    m_importSeconds = 10;
    state.importFile(file("b.textexpander"));
    m_clock.advanceSeconds(6);
    EXPECT_EQ(state.phase().kind, Kind::parsing);
}

TEST_F(ImportDropZoneStateTest, EachOutcomeShowsItsFullTime) {
    ImportDropZoneState state(fakeImporter(), m_clock);
    state.importFile(file("first.doc"));
    m_clock.advanceSeconds(3);
    m_failure = QStringLiteral("Permission denied");
    state.importFile(file("second.textexpander"));
    m_clock.advanceSeconds(1);
    EXPECT_EQ(state.phase().kind, Kind::failure);
    EXPECT_EQ(state.statusText(), QStringLiteral("File couldn't be read: Permission denied"));
    m_clock.advanceSeconds(4.9);
    EXPECT_EQ(state.phase().kind, Kind::failure);
    m_clock.advanceSeconds(0.1);
    EXPECT_EQ(state.phase().kind, Kind::idle);
}

TEST_F(ImportDropZoneStateTest, APendingRevertShowsIdleWhileTheNextImportRuns) {
    ImportDropZoneState state(fakeImporter(), m_clock);
    state.importFile(file("wrong.txt"));
    m_clock.advanceSeconds(2);
    m_importSeconds = 10;
    state.importFile(file("slow.textexpander"));
    EXPECT_EQ(state.phase().kind, Kind::parsing);
    m_clock.advanceSeconds(3);
    EXPECT_EQ(state.phase().kind, Kind::idle);
    m_clock.advanceSeconds(7);
    EXPECT_EQ(state.phase().kind, Kind::success);
}

TEST_F(ImportDropZoneStateTest, DragAndDropAndThePicker) {
    ImportDropZoneState state(fakeImporter(), m_clock);
    QSignalSpy dragSignals(&state, &ImportDropZoneState::isDragOverChanged);
    state.dragEntered();
    state.dragEntered();
    EXPECT_TRUE(state.isDragOver());
    state.dragExited();
    EXPECT_FALSE(state.isDragOver());
    EXPECT_EQ(dragSignals.count(), 2);

    state.dragEntered();
    EXPECT_FALSE(state.performDrop({QUrl(QStringLiteral("https://example.com/a.textexpander"))}));
    EXPECT_FALSE(state.isDragOver());
    EXPECT_EQ(state.phase().kind, Kind::idle);
    EXPECT_TRUE(state.performDrop({file("dropped.textexpander"), file("ignored.textexpander")}));
    EXPECT_EQ(m_imported, QStringList{QStringLiteral("dropped.textexpander")});
    m_clock.advanceSeconds(1);
    state.dismissResult();

    state.handlePickerResult({});
    EXPECT_EQ(state.phase().kind, Kind::idle);
    state.handlePickerError(QStringLiteral("The folder could not be opened."));
    EXPECT_EQ(state.phase(),
              ImportDropZonePhase::failure(QStringLiteral("The folder could not be opened.")));
    state.handlePickerResult({file("picked.textexpander")});
    EXPECT_EQ(state.phase().kind, Kind::parsing);
}

TEST_F(ImportDropZoneStateTest, AnImportOutlivesTheStrip) {
    auto state = std::make_unique<ImportDropZoneState>(fakeImporter(), m_clock);
    state->importFile(file("a.textexpander"));
    state.reset();
    m_clock.advanceSeconds(10);
    EXPECT_EQ(m_imported.size(), 1);
}

class ImportDropZoneStoreTest : public TemplatesTest {};

TEST_F(ImportDropZoneStoreTest, ImportsAnExportIntoTheStore) {
    TemplatesAssembly assembly(m_clock, m_defaults, m_notifications);
    auto store = makeStore();
    ImportDropZoneState state(ImportDropZoneState::importerFor(assembly, store), m_clock);
    state.importFile(QUrl::fromLocalFile(
        QStringLiteral(PENWICK_TEMPLATE_FIXTURES "/Support Replies.binary.textexpander")));
    m_clock.runPending();
    EXPECT_EQ(state.statusText(),
              QStringLiteral("Imported 8 templates into Support Replies \u00B7 2 skipped"));
    EXPECT_EQ(store->totalTemplateCount(), 8);
    m_clock.runUntilIdle();
    EXPECT_EQ(state.phase().kind, Kind::idle);
}

} // namespace
