#include "editor/features/PIIDetectionExtension.h"

#include "editor/core/EditorContext.h"
#include "editor/extensions/ExtensionSupport.h"
#include "editor/features/PIIScanner.h"
#include "foundation/SerialWorker.h"
#include "logging/Log.h"

#include <QPointer>

#include <algorithm>

namespace penwick {

struct PIIDetectionExtension::Scan {
    quint64 generation = 0;
    bool full = false;
    // What was scanned, in the text as it was then.
    TextRange range;
    // The edits made since, in order.
    QList<TextChange> changes;
};

namespace {

// The paragraphs around `range`: from after the line break before it to its next line break.
TextRange paragraphsAround(const QString& text, TextRange range) {
    const qsizetype start =
        range.location == 0 ? 0 : text.lastIndexOf(u'\n', range.location - 1) + 1;
    qsizetype end = text.indexOf(u'\n', std::max(range.end(), range.location));
    end = end < 0 ? text.size() : end + 1;
    return {start, end - start};
}

void sortByLocation(QList<PIIEntity>& findings) {
    std::stable_sort(findings.begin(), findings.end(), [](const auto& a, const auto& b) {
        return a.range.location < b.range.location;
    });
}

} // namespace

PIIDetectionExtension::PIIDetectionExtension(Scheduler& scheduler, Options options)
    : m_scheduler(scheduler), m_scanner(std::make_shared<PIIScanner>(options.region)),
      m_isEnabled(options.enabled) {}

// The worker finishes what it holds before it goes; those results find no extension.
PIIDetectionExtension::~PIIDetectionExtension() {
    cancelPending();
}

EditorCommandMap PIIDetectionExtension::commands() {
    const auto self = sharedSelf<PIIDetectionExtension>();
    using Self = PIIDetectionExtension;
    const std::weak_ptr<Self> weak = self;
    return {
        {QStringLiteral("togglePIIDetection"),
         ext::query<Self>(self, [](Self& me, EditorContext& c) { return me.toggleDetection(c); })},
        // True also once the extension is gone: clearing nothing succeeded.
        {QStringLiteral("clearPIIHighlights"),
         std::make_shared<ClosureCommand>([weak](EditorContext& c) {
             if (const auto me = weak.lock())
                 me->clearHighlights(c);
             return true;
         })},
    };
}

void PIIDetectionExtension::onCreate(EditorContext& context) {
    if (m_isEnabled)
        scheduleScan(context);
}

void PIIDetectionExtension::onUpdate(EditorContext& context) {
    if (!m_isEnabled)
        return;
    markDirty(context);
    scheduleScan(context);
}

void PIIDetectionExtension::onDestroy(EditorContext& context) {
    cancelPending();
    ++m_generation;
    m_running.clear();
    context.decorations().clear(DecorationKind::personalData);
}

void PIIDetectionExtension::cancelPending() {
    if (m_debounceWork)
        m_scheduler.cancel(*m_debounceWork);
    m_debounceWork.reset();
}

void PIIDetectionExtension::markDirty(EditorContext& context) {
    auto* storage = context.textStorage();
    const auto edited = context.lastEditedRange();
    if (!context.textView() || !storage || !edited) {
        // Without the edit nothing can be moved: the next scan reads everything afresh and
        // what is running now is obsolete.
        m_dirtyRange.reset();
        m_hasDirtyRange = false;
        ++m_generation;
        m_running.clear();
        return;
    }
    const QString text = storage->string();
    const qsizetype delta = context.lastEditDelta();
    const TextChange change = TextChange::fromReport(*edited, delta);
    for (const auto& scan : std::as_const(m_running))
        scan->changes.append(change);

    QList<PIIEntity> kept;
    kept.reserve(m_detectedEntities.size());
    for (const PIIEntity& finding : std::as_const(m_detectedEntities)) {
        // A change that kept the length may be one of attributes alone: the text tells.
        const auto moved = delta != 0 ? change.follow(finding.range) : finding.range;
        if (!moved || moved->end() > text.size())
            continue;
        if (moved->intersects(*edited) &&
            QStringView(text).mid(moved->location, moved->length) != finding.text)
            continue;
        kept.append({*moved, finding.category, finding.text});
    }
    if (kept != m_detectedEntities) {
        m_detectedEntities = kept;
        showHighlights(context);
    }

    const TextRange paragraphs = paragraphsAround(text, edited->clampedTo(text.size()));
    if (m_hasDirtyRange && m_dirtyRange) {
        // The earlier dirty span moves with this edit before the two are joined.
        m_dirtyRange = change.cover(*m_dirtyRange).united(paragraphs);
    } else {
        m_dirtyRange = paragraphs;
        m_hasDirtyRange = true;
    }
}

void PIIDetectionExtension::scheduleScan(EditorContext& context) {
    cancelPending();
    const bool full = !m_hasDirtyRange;
    const std::optional<TextRange> dirty = full ? std::nullopt : m_dirtyRange;
    std::weak_ptr<PIIDetectionExtension> weak = sharedSelf<PIIDetectionExtension>();
    QPointer<EditorContext> target(&context);
    m_debounceWork = m_scheduler.postAfter(scanDelay, [weak, target, full, dirty] {
        const auto self = weak.lock();
        if (!self)
            return;
        self->m_debounceWork.reset();
        if (target)
            self->runScan(*target, full, dirty);
    });
}

void PIIDetectionExtension::runScan(EditorContext& context, bool full,
                                    std::optional<TextRange> dirty) {
    auto* storage = context.textStorage();
    if (!context.textView() || !storage)
        return;
    const QString text = storage->string();
    const qsizetype total = text.size();
    auto scan = std::make_shared<Scan>();
    scan->generation = m_generation;
    if (!full && total != 0 && dirty && total / 2 >= dirty->length) {
        const TextRange range = dirty->clampedTo(total);
        if (range.length < 1) {
            m_dirtyRange.reset();
            m_hasDirtyRange = false;
            return;
        }
        Log::debug(Log::Category::editor, QStringLiteral("PII: partial scan"),
                   {{QStringLiteral("range"),
                     QStringLiteral("%1\u2013%2").arg(range.location).arg(range.end())},
                    {QStringLiteral("length"), QString::number(range.length)},
                    {QStringLiteral("total"), QString::number(total)}});
        scan->range = range;
    } else {
        Log::debug(Log::Category::editor, QStringLiteral("PII: full scan"),
                   {{QStringLiteral("length"), QString::number(total)}});
        scan->full = true;
        scan->range = {0, total};
    }
    // Edits from now on make a new dirty span, scanned by the next pass.
    m_dirtyRange.reset();
    m_hasDirtyRange = false;
    m_running.append(scan);

    if (!m_worker)
        m_worker = std::make_unique<SerialWorker>(QStringLiteral("pii-scan"), m_scheduler);
    const QString part = text.mid(scan->range.location, scan->range.length);
    std::weak_ptr<PIIDetectionExtension> weak = sharedSelf<PIIDetectionExtension>();
    QPointer<EditorContext> target(&context);
    Scheduler* home = &m_scheduler;
    try {
        m_worker->post([scanner = m_scanner, part, scan, weak, target, home] {
            QList<PIIEntity> findings = scanner->scan(part);
            for (PIIEntity& finding : findings)
                finding.range = finding.range.shifted(scan->range.location);
            home->post([weak, target, scan, findings = std::move(findings)]() mutable {
                const auto self = weak.lock();
                if (self && target)
                    self->apply(*target, scan, std::move(findings));
            });
        });
    } catch (const WorkerError&) {
        // The worker is full or stopping: nothing was scanned, so the span stays dirty.
        m_running.removeOne(scan);
        m_dirtyRange = scan->full ? std::nullopt : std::optional(scan->range);
        m_hasDirtyRange = !scan->full;
    }
}

void PIIDetectionExtension::apply(EditorContext& context, const std::shared_ptr<Scan>& scan,
                                  QList<PIIEntity> findings) {
    m_running.removeOne(scan);
    auto* storage = context.textStorage();
    if (scan->generation != m_generation || !m_isEnabled || !storage)
        return;
    // Replay the edits made while the scan ran, so the findings name the characters scanned.
    TextRange range = scan->range;
    for (const TextChange& change : std::as_const(scan->changes)) {
        range = change.cover(range);
        QList<PIIEntity> moved;
        for (const PIIEntity& finding : std::as_const(findings)) {
            if (const auto to = change.follow(finding.range))
                moved.append({*to, finding.category, finding.text});
        }
        findings = moved;
    }
    const QString text = storage->string();
    const qsizetype total = text.size();
    findings.removeIf([&](const PIIEntity& f) {
        return f.range.end() > total ||
               QStringView(text).mid(f.range.location, f.range.length) != f.text;
    });

    if (scan->full) {
        m_detectedEntities = findings;
    } else {
        QList<PIIEntity> merged;
        for (const PIIEntity& old : std::as_const(m_detectedEntities)) {
            if (!old.range.intersects(range) && old.range.end() <= total)
                merged.append(old);
        }
        merged.append(findings);
        sortByLocation(merged);
        m_detectedEntities = merged;
    }
    m_lastScanLength = scan->range.length;
    m_scannedCharacters += scan->range.length;
    showHighlights(context);
    notify();
}

void PIIDetectionExtension::showHighlights(EditorContext& context) {
    const qsizetype total = context.textStorage() ? context.textStorage()->length() : 0;
    QList<Decoration> highlights;
    highlights.reserve(m_detectedEntities.size());
    for (const PIIEntity& finding : std::as_const(m_detectedEntities)) {
        if (finding.range.end() <= total)
            highlights.append({finding.range, boxFillColor(), QColor(), boxBorderColor()});
    }
    context.decorations().set(DecorationKind::personalData, highlights);
}

void PIIDetectionExtension::clearHighlights(EditorContext& context) {
    context.decorations().clear(DecorationKind::personalData);
}

bool PIIDetectionExtension::toggleDetection(EditorContext& context) {
    m_isEnabled = !m_isEnabled;
    if (!m_isEnabled) {
        m_detectedEntities.clear();
        clearHighlights(context);
        notify();
        cancelPending();
        ++m_generation;
        m_running.clear();
        return true;
    }
    m_dirtyRange.reset();
    m_hasDirtyRange = false;
    scheduleScan(context);
    return true;
}

void PIIDetectionExtension::notify() {
    if (onPIIUpdate)
        onPIIUpdate(m_detectedEntities);
}

} // namespace penwick
