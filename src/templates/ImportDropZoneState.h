#pragma once

#include "foundation/CancellationToken.h"
#include "foundation/Scheduler.h"
#include "foundation/Task.h"
#include "templates/TextExpanderImportService.h"

#include <QList>
#include <QObject>
#include <QProperty>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace penwick {

class TemplateStore;
class TemplatesAssembly;

// Where the import drop zone stands: waiting for a file, importing one, or showing how the last
// import ended.
struct ImportDropZonePhase {
    enum class Kind { idle, parsing, success, failure };

    Kind kind = Kind::idle;
    // The outcome of a success.
    std::optional<ImportResult> result;
    // The message of a failure.
    QString message;
    // While importing: templates written so far, of the snippets found (0 while reading).
    qint64 done = 0;
    qint64 found = 0;

    static ImportDropZonePhase idle() { return {}; }
    static ImportDropZonePhase parsing(qint64 done = 0, qint64 found = 0) {
        return {Kind::parsing, std::nullopt, {}, done, found};
    }
    static ImportDropZonePhase success(ImportResult result) {
        return {Kind::success, std::move(result), {}};
    }
    static ImportDropZonePhase failure(QString message) {
        return {Kind::failure, std::nullopt, std::move(message)};
    }

    friend bool operator==(const ImportDropZonePhase&, const ImportDropZonePhase&) = default;
};

// The view-model of the settings' import strip: a TextExpander export dropped on it or picked
// with Browse is imported into the workspace's store, and the outcome shows until Done is pressed
// or 5 seconds pass. Only a ".textexpander" file is taken (the extension in any case). Each new
// outcome shows its full 5 seconds; a file that arrives meanwhile does not cancel a pending
// revert. An import or revert under way when the state goes away ends without touching it. Main
// thread only.
class ImportDropZoneState : public QObject {
    Q_OBJECT
    Q_PROPERTY(
        penwick::ImportDropZonePhase phase READ phase NOTIFY phaseChanged BINDABLE bindablePhase)
    Q_PROPERTY(bool isDragOver READ isDragOver NOTIFY isDragOverChanged BINDABLE bindableIsDragOver)
    Q_PROPERTY(
        QString statusText READ statusText NOTIFY statusTextChanged BINDABLE bindableStatusText)
public:
    using Phase = ImportDropZonePhase;
    // Runs one import of the file at the URL, telling its progress and hearing Cancel.
    using Importer = std::function<Task<ImportResult>(QUrl, ImportProgress)>;

    static constexpr Duration kRevertDelay = std::chrono::seconds(5);

    ImportDropZoneState(Importer importer, Scheduler& scheduler, QObject* parent = nullptr);
    // Imports into `store` with the assembly's importer.
    static Importer importerFor(const TemplatesAssembly& assembly,
                                std::shared_ptr<TemplateStore> store);

    const Phase& phase() const { return m_phase.value(); }
    QBindable<Phase> bindablePhase() const { return &m_phase; }
    bool isDragOver() const { return m_isDragOver; }
    QBindable<bool> bindableIsDragOver() const { return &m_isDragOver; }
    // The strip's words for the phase, shown as they are.
    QString statusText() const { return m_statusText; }
    QBindable<QString> bindableStatusText() const { return &m_statusText; }

    // "Imported 12 templates into Work · 3 skipped".
    static QString resultMessage(const ImportResult& result);
    static QString statusText(const Phase& phase);

    // A file from a drop or the picker.
    void importFile(const QUrl& url);
    // The picker's files (the first is imported; none changes nothing), or its error.
    void handlePickerResult(const QList<QUrl>& urls);
    void handlePickerError(const QString& message);
    // Done: back to idle at once, and the pending revert never fires.
    void dismissResult();
    // Cancel, while importing: the import stops before its next part, keeping what is in.
    void cancelImport();

    // The drop target's events. A drop is taken when it carries a local file; the first is
    // imported.
    void dragEntered();
    void dragExited();
    bool performDrop(const QList<QUrl>& urls);

Q_SIGNALS:
    void phaseChanged();
    void isDragOverChanged();
    void statusTextChanged();

private:
    void setOutcome(Phase phase);
    void scheduleRevert();

    Importer m_importer;
    Scheduler& m_scheduler;
    std::optional<CancellationSource> m_revert;
    std::optional<CancellationSource> m_import;

    Q_OBJECT_BINDABLE_PROPERTY(ImportDropZoneState, Phase, m_phase,
                               &ImportDropZoneState::phaseChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(ImportDropZoneState, bool, m_isDragOver, false,
                                         &ImportDropZoneState::isDragOverChanged)
    Q_OBJECT_BINDABLE_PROPERTY(ImportDropZoneState, QString, m_statusText,
                               &ImportDropZoneState::statusTextChanged)
};

} // namespace penwick
