#include "templates/ImportDropZoneState.h"

#include "templates/TemplatesAssembly.h"

#include <QFileInfo>
#include <QPointer>

namespace penwick {

ImportDropZoneState::ImportDropZoneState(Importer importer, Scheduler& scheduler, QObject* parent)
    : QObject(parent), m_importer(std::move(importer)), m_scheduler(scheduler) {
    m_statusText.setBinding([this] { return statusText(m_phase.value()); });
}

ImportDropZoneState::Importer
ImportDropZoneState::importerFor(const TemplatesAssembly& assembly,
                                 std::shared_ptr<TemplateStore> store) {
    return [&assembly, store = std::move(store)](QUrl url, ImportProgress progress) {
        return assembly.makeImportService(store)->importFrom(std::move(url), std::move(progress));
    };
}

QString ImportDropZoneState::resultMessage(const ImportResult& result) {
    QString text = result.stopped
                       ? QStringLiteral("Import stopped: %L1 of %L2 templates imported into %3")
                             .arg(result.imported)
                             .arg(result.found)
                             .arg(result.collectionName)
                       : QStringLiteral("Imported %1 %2 into %3")
                             .arg(result.imported)
                             .arg(result.imported == 1 ? QStringLiteral("template")
                                                       : QStringLiteral("templates"))
                             .arg(result.collectionName);
    if (result.skipped >= 1) {
        text += QStringLiteral(" \u00B7 %1 skipped").arg(result.skipped);
    }
    if (result.withoutFormatting >= 1) {
        text += QStringLiteral(" \u00B7 %1 as plain text: %2 formatting could not be read")
                    .arg(result.withoutFormatting)
                    .arg(result.withoutFormatting == 1 ? QStringLiteral("its")
                                                       : QStringLiteral("their"));
    }
    return text;
}

QString ImportDropZoneState::statusText(const Phase& phase) {
    switch (phase.kind) {
    case Phase::Kind::idle:
        return QStringLiteral("Drag a .textexpander file here, or");
    case Phase::Kind::parsing:
        if (phase.found > 0)
            return QStringLiteral("Importing\u2026 %L1 of %L2").arg(phase.done).arg(phase.found);
        return QStringLiteral("Importing\u2026");
    case Phase::Kind::success:
        return phase.result ? resultMessage(*phase.result) : QString();
    case Phase::Kind::failure:
        return phase.message;
    }
    return {};
}

void ImportDropZoneState::importFile(const QUrl& url) {
    if (QFileInfo(url.path()).suffix().toLower() != QLatin1String("textexpander")) {
        setOutcome(Phase::failure(QStringLiteral("Only .textexpander files are supported.")));
        return;
    }
    m_phase = Phase::parsing();
    m_import.emplace();
    ImportProgress progress;
    progress.token = m_import->token();
    progress.report = [self = QPointer<ImportDropZoneState>(this)](qint64 done, qint64 found) {
        if (self && self->m_phase.value().kind == Phase::Kind::parsing)
            self->m_phase = Phase::parsing(done, found);
    };
    spawn([self = QPointer<ImportDropZoneState>(this), importer = m_importer, url,
           progress = std::move(progress)]() -> Task<void> {
        Phase outcome;
        try {
            auto importing = importer(url, progress);
            outcome = Phase::success(co_await importing);
        } catch (const Error& error) {
            outcome = Phase::failure(error.userMessage());
        } catch (const std::exception& error) {
            outcome = Phase::failure(QString::fromLocal8Bit(error.what()));
        }
        if (self) {
            self->setOutcome(std::move(outcome));
        }
    });
}

void ImportDropZoneState::handlePickerResult(const QList<QUrl>& urls) {
    if (!urls.isEmpty()) {
        importFile(urls.first());
    }
}

void ImportDropZoneState::handlePickerError(const QString& message) {
    setOutcome(Phase::failure(message));
}

void ImportDropZoneState::cancelImport() {
    if (m_import && m_phase.value().kind == Phase::Kind::parsing)
        m_import->cancel();
}

void ImportDropZoneState::dismissResult() {
    if (m_revert) {
        m_revert->cancel();
    }
    m_phase = Phase::idle();
}

void ImportDropZoneState::dragEntered() {
    m_isDragOver = true;
}

void ImportDropZoneState::dragExited() {
    m_isDragOver = false;
}

bool ImportDropZoneState::performDrop(const QList<QUrl>& urls) {
    m_isDragOver = false;
    for (const QUrl& url : urls) {
        if (url.isLocalFile()) {
            importFile(url);
            return true;
        }
    }
    return false;
}

void ImportDropZoneState::setOutcome(Phase phase) {
    m_phase = std::move(phase);
    scheduleRevert();
}

void ImportDropZoneState::scheduleRevert() {
    if (m_revert) {
        m_revert->cancel();
    }
    m_revert.emplace();
    spawn([self = QPointer<ImportDropZoneState>(this), scheduler = &m_scheduler,
           token = m_revert->token()]() -> Task<void> {
        try {
            auto sleep = scheduler->sleep(kRevertDelay, token);
            co_await sleep;
        } catch (const CancelledError&) {
            // Only the check below decides.
        }
        if (!token.isCancelled() && self) {
            self->m_phase = Phase::idle();
        }
    });
}

} // namespace penwick
