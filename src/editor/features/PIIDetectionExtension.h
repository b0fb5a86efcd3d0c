#pragma once

#include "editor/core/EditorExtension.h"
#include "editor/core/TextChange.h"
#include "editor/features/PIIEntity.h"
#include "foundation/Scheduler.h"

#include <functional>
#include <memory>
#include <optional>

namespace penwick {

class PIIScanner;
class SerialWorker;

// Finds personal data in the document as it is edited and shows each finding as the editor's
// personal-data decoration, never as a document attribute.
//
// Each edit moves the findings with it (one whose characters it changed goes at once) and
// marks its paragraphs dirty; 0.6 s after the last edit the dirty paragraphs alone are scanned
// again, or the whole text when more than half of it is dirty. The scan runs on a worker thread
// over a copy of the text. Edits made while a scan runs are replayed over its results when they
// come back, so they land on the characters that were scanned; a result of a scan that turning
// detection off or removing the extension made obsolete is dropped.
class PIIDetectionExtension final : public EditorExtension {
public:
    static constexpr Duration scanDelay = std::chrono::milliseconds(600);

    struct Options {
        bool enabled = false;
        // Whose phone numbers need no country code; empty for the system's.
        QString region;
    };

    PIIDetectionExtension(Scheduler& scheduler, Options options);
    explicit PIIDetectionExtension(Scheduler& scheduler) : PIIDetectionExtension(scheduler, {}) {}
    ~PIIDetectionExtension() override;

    // The box a finding is shown in: a pale fill, outlined with dashes.
    static QColor boxFillColor() { return QColor::fromRgbF(1.0f, 0.96f, 0.85f, 0.35f); }
    static QColor boxBorderColor() { return QColor::fromRgbF(0.85f, 0.65f, 0.13f, 0.8f); }

    QString name() const override { return QStringLiteral("piiDetection"); }
    EditorCommandMap commands() override;
    // Enabled from the start, the first scan is a full one.
    void onCreate(EditorContext& context) override;
    void onUpdate(EditorContext& context) override;
    void onDestroy(EditorContext& context) override;

    bool isEnabled() const { return m_isEnabled; }
    // The current findings, ascending by location.
    const QList<PIIEntity>& detectedEntities() const { return m_detectedEntities; }
    // Told the findings after each scan, and an empty list when detection is turned off.
    std::function<void(const QList<PIIEntity>&)> onPIIUpdate;

    // "togglePIIDetection": off empties the findings and highlights and drops pending and
    // running scans; on schedules a full scan.
    bool toggleDetection(EditorContext& context);
    // "clearPIIHighlights": the highlights go, the findings stay.
    void clearHighlights(EditorContext& context);

    // The span the next scan covers; nothing when it will scan the whole text.
    std::optional<TextRange> dirtyRange() const {
        return m_hasDirtyRange ? m_dirtyRange : std::nullopt;
    }
    // How many characters the last applied scan covered, and all applied scans together.
    qsizetype lastScanLength() const { return m_lastScanLength; }
    qsizetype scannedCharacters() const { return m_scannedCharacters; }

private:
    struct Scan;

    void markDirty(EditorContext& context);
    void scheduleScan(EditorContext& context);
    void runScan(EditorContext& context, bool full, std::optional<TextRange> dirty);
    void apply(EditorContext& context, const std::shared_ptr<Scan>& scan,
               QList<PIIEntity> findings);
    void showHighlights(EditorContext& context);
    void cancelPending();
    void notify();

    Scheduler& m_scheduler;
    std::shared_ptr<const PIIScanner> m_scanner;
    std::unique_ptr<SerialWorker> m_worker;
    bool m_isEnabled;
    QList<PIIEntity> m_detectedEntities;
    std::optional<TextRange> m_dirtyRange;
    bool m_hasDirtyRange = false;
    std::optional<TimerId> m_debounceWork;
    // Scans started and not yet applied, oldest first; each collects the edits made since.
    QList<std::shared_ptr<Scan>> m_running;
    // Raised to make every running scan's result obsolete.
    quint64 m_generation = 0;
    qsizetype m_lastScanLength = 0;
    qsizetype m_scannedCharacters = 0;
};

} // namespace penwick
