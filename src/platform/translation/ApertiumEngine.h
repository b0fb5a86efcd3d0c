#pragma once

#include "platform/translation/NullFlushPipeline.h"
#include "platform/translation/TranslationEngine.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <mutex>

namespace penwick {

// On-device translation with Apertium. The installed pairs are the mode files found at start in
// the mode folders ("eng-spa.mode" translates English into Spanish; "spa-eng_US.mode" is the US
// English variant). Each pair runs as one persistent null-flush pipeline, built from its mode
// file the first time the pair is used and kept running; a pipeline that died is started again by
// the next request, and one that does not answer in time is stopped.
//
// A pair that is not installed fails with TranslationEngineError::notInstalled naming the Debian
// package that provides it, or ::unsupported when no package does.
class ApertiumEngine final : public TranslationEngine {
public:
    struct Options {
        // Where mode files are looked for, in order; a pair found twice is taken from the first.
        QStringList modeDirectories = defaultModeDirectories();
        std::chrono::milliseconds timeout{10000};
        // Turns a mode file into its null-flush pipeline.
        QString wblankModeProgram = QStringLiteral("apertium-wblank-mode");
    };

    // $APERTIUM_DATADIR/modes when set, then /usr/local/share/apertium/modes and
    // /usr/share/apertium/modes.
    static QStringList defaultModeDirectories();

    explicit ApertiumEngine(Options options);
    ApertiumEngine() : ApertiumEngine(Options()) {}
    ~ApertiumEngine() override;

    PairStatus status(const LanguagePair& pair) const override;
    QString packageName(const LanguagePair& pair) const override;
    QString translate(const QString& text, const LanguagePair& pair) override;

    // The mode names found at start ("eng-spa", "spa-eng_US"), sorted.
    QStringList installedModes() const;
    // The mode that serves `pair`, empty when none is installed.
    QString modeFor(const LanguagePair& pair) const;
    // The running pipeline of a mode, for tests that stop it from outside; null before first use.
    NullFlushPipeline* pipeline(const QString& mode);

    // The pipeline stages of a mode file's null-flush command line, with the generator told to
    // leave unknown words unmarked; empty when the line uses shell syntax beyond plain pipes.
    static QList<NullFlushPipeline::Stage> parseCommandLine(const QString& commandLine);

private:
    NullFlushPipeline& pipelineFor(const QString& mode);

    const Options m_options;
    QHash<QString, QString> m_modeFiles; // mode name -> file; the pairs and "Cyrl-Latn"
    // Only the translating thread touches the pipelines; the lock guards the table's shape.
    std::mutex m_mutex;
    QHash<QString, std::shared_ptr<NullFlushPipeline>> m_pipelines;
};

} // namespace penwick
