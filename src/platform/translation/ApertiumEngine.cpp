#include "platform/translation/ApertiumEngine.h"

#include "platform/translation/ApertiumLanguages.h"
#include "platform/translation/ApertiumStream.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <algorithm>

namespace penwick {

namespace {

const QString kCyrillicToLatin = QStringLiteral("Cyrl-Latn");

bool hasCyrillic(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.script() == QChar::Script_Cyrillic; });
}

// One request through a running pipeline; its failures as the engine reports them.
QByteArray ask(NullFlushPipeline& pipeline, const QByteArray& stream,
               std::chrono::milliseconds timeout) {
    NullFlushPipeline::Failure failure = NullFlushPipeline::Failure::none;
    QString detail;
    const QByteArray answer = pipeline.request(stream, timeout, failure, &detail);
    switch (failure) {
    case NullFlushPipeline::Failure::none:
        return answer;
    case NullFlushPipeline::Failure::timedOut:
        throw TranslationEngineError(
            TranslationEngineError::timedOut,
            QStringLiteral("The on-device translator did not answer in time and was stopped."));
    case NullFlushPipeline::Failure::startFailed:
    case NullFlushPipeline::Failure::died:
        break;
    }
    throw TranslationEngineError(TranslationEngineError::failed,
                                 QStringLiteral("The on-device translator stopped unexpectedly."));
}

struct ModeName {
    QString source;
    QString target;
    QString variant;
};

std::optional<ModeName> parseModeName(const QString& name) {
    static const QRegularExpression pattern(
        QStringLiteral("^([a-z]{2,3})-([a-z]{2,3})(?:_([A-Za-z0-9]+))?$"));
    const auto m = pattern.match(name);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    return ModeName{m.captured(1), m.captured(2), m.captured(3)};
}

QString englishName(const QString& languageId) {
    const QLocale locale(baseLanguage(languageId));
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage) {
        return languageId;
    }
    return QLocale::languageToString(locale.language());
}

QString regionOf(const QString& languageId) {
    const QStringList parts = languageId.split(u'-', Qt::SkipEmptyParts);
    return parts.size() >= 2 ? parts.at(1) : QString();
}

} // namespace

QStringList ApertiumEngine::defaultModeDirectories() {
    QStringList out;
    const QString dataDir = qEnvironmentVariable("APERTIUM_DATADIR");
    if (!dataDir.isEmpty()) {
        out.append(dataDir + QStringLiteral("/modes"));
    }
    out.append(QStringLiteral("/usr/local/share/apertium/modes"));
    out.append(QStringLiteral("/usr/share/apertium/modes"));
    return out;
}

ApertiumEngine::ApertiumEngine(Options options) : m_options(std::move(options)) {
    for (const QString& directory : m_options.modeDirectories) {
        const QDir dir(directory);
        const QStringList files = dir.entryList({QStringLiteral("*.mode")}, QDir::Files);
        for (const QString& file : files) {
            const QString name = QFileInfo(file).completeBaseName();
            // The pairs, and the transliterator some pairs need before them.
            if ((parseModeName(name) || name == kCyrillicToLatin) && !m_modeFiles.contains(name)) {
                m_modeFiles.insert(name, dir.filePath(file));
            }
        }
    }
}

ApertiumEngine::~ApertiumEngine() = default;

QStringList ApertiumEngine::installedModes() const {
    QStringList names = m_modeFiles.keys();
    names.removeIf([](const QString& name) { return !parseModeName(name); });
    names.sort();
    return names;
}

QString ApertiumEngine::modeFor(const LanguagePair& pair) const {
    const QStringList from = ApertiumLanguages::codesFor(baseLanguage(pair.source));
    const QStringList to = ApertiumLanguages::codesFor(baseLanguage(pair.target));
    const QString region = regionOf(pair.target);
    QString plain;
    QString variant;
    for (const QString& name : installedModes()) {
        const auto mode = parseModeName(name);
        if (!mode || !from.contains(mode->source) || !to.contains(mode->target)) {
            continue;
        }
        if (!region.isEmpty() && mode->variant.compare(region, Qt::CaseInsensitive) == 0) {
            return name;
        }
        if (mode->variant.isEmpty()) {
            if (plain.isEmpty()) {
                plain = name;
            }
        } else if (variant.isEmpty()) {
            variant = name;
        }
    }
    return plain.isEmpty() ? variant : plain;
}

PairStatus ApertiumEngine::status(const LanguagePair& pair) const {
    if (!modeFor(pair).isEmpty()) {
        return PairStatus::installed;
    }
    return packageName(pair).isEmpty() ? PairStatus::unsupported : PairStatus::supported;
}

QString ApertiumEngine::packageName(const LanguagePair& pair) const {
    return ApertiumLanguages::debianPackage(baseLanguage(pair.source), baseLanguage(pair.target));
}

NullFlushPipeline* ApertiumEngine::pipeline(const QString& mode) {
    std::lock_guard lock(m_mutex);
    const auto it = m_pipelines.constFind(mode);
    return it == m_pipelines.constEnd() ? nullptr : it->get();
}

QList<NullFlushPipeline::Stage> ApertiumEngine::parseCommandLine(const QString& commandLine) {
    QList<NullFlushPipeline::Stage> stages;
    QStringList words;
    QString word;
    bool inWord = false;
    const auto endWord = [&] {
        if (inWord) {
            words.append(word);
            word.clear();
            inWord = false;
        }
    };
    const auto endStage = [&] {
        endWord();
        if (words.isEmpty()) {
            return false;
        }
        stages.append({words.takeFirst(), words});
        words.clear();
        return true;
    };
    qsizetype i = 0;
    const qsizetype n = commandLine.size();
    while (i < n) {
        const QChar c = commandLine.at(i);
        if (c == u'\'') {
            const qsizetype close = commandLine.indexOf(u'\'', i + 1);
            if (close < 0) {
                return {};
            }
            word.append(commandLine.mid(i + 1, close - i - 1));
            inWord = true;
            i = close + 1;
        } else if (c == u'"') {
            ++i;
            inWord = true;
            while (i < n && commandLine.at(i) != u'"') {
                const QChar d = commandLine.at(i);
                if (d == u'$' || d == u'`') {
                    return {};
                }
                if (d == u'\\' && i + 1 < n) {
                    ++i;
                }
                word.append(commandLine.at(i));
                ++i;
            }
            if (i >= n) {
                return {};
            }
            ++i;
        } else if (c == u'\\' && i + 1 < n) {
            word.append(commandLine.at(i + 1));
            inWord = true;
            i += 2;
        } else if (c == u'|') {
            if (!endStage()) {
                return {};
            }
            ++i;
        } else if (c.isSpace()) {
            endWord();
            ++i;
        } else if (QStringView(u";&<>`$(){}*?").contains(c)) {
            return {};
        } else {
            word.append(c);
            inWord = true;
            ++i;
        }
    }
    if (!endStage()) {
        return {};
    }
    return stages;
}

NullFlushPipeline& ApertiumEngine::pipelineFor(const QString& mode) {
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_pipelines.constFind(mode);
        if (it != m_pipelines.constEnd()) {
            return **it;
        }
    }
    QProcess generator;
    generator.setProcessChannelMode(QProcess::SeparateChannels);
    generator.start(m_options.wblankModeProgram, {QStringLiteral("-z"), m_modeFiles.value(mode)});
    QString commandLine;
    if (generator.waitForFinished(5000) && generator.exitStatus() == QProcess::NormalExit &&
        generator.exitCode() == 0) {
        commandLine = QString::fromUtf8(generator.readAllStandardOutput()).trimmed();
    } else {
        generator.kill();
        generator.waitForFinished(1000);
        throw TranslationEngineError(
            TranslationEngineError::failed,
            QStringLiteral("The on-device translator could not be started."));
    }
    // $1 is the generator's option (unknown words unmarked), $2 the tagger's (none).
    commandLine.replace(QStringLiteral("$1"), QStringLiteral("-n"));
    commandLine.replace(QStringLiteral("$2"), QString());
    QList<NullFlushPipeline::Stage> stages = parseCommandLine(commandLine);
    if (stages.isEmpty()) {
        stages = {{QStringLiteral("/bin/sh"), {QStringLiteral("-c"), commandLine}}};
    }
    auto pipeline = std::make_shared<NullFlushPipeline>(std::move(stages));
    std::lock_guard lock(m_mutex);
    m_pipelines.insert(mode, pipeline);
    return *pipeline;
}

QString ApertiumEngine::translate(const QString& text, const LanguagePair& pair) {
    const QString mode = modeFor(pair);
    if (mode.isEmpty()) {
        const QString package = packageName(pair);
        const QString from = englishName(pair.source);
        const QString to = englishName(pair.target);
        if (package.isEmpty()) {
            throw TranslationEngineError(
                TranslationEngineError::unsupported,
                QStringLiteral("On-device translation from %1 to %2 is not available.")
                    .arg(from, to));
        }
        throw TranslationEngineError(
            TranslationEngineError::notInstalled,
            QStringLiteral("Language pack not installed. Install the package %1 to translate "
                           "from %2 to %3 on this device.")
                .arg(package, from, to),
            package);
    }
    if (text.trimmed().isEmpty()) {
        return text;
    }
    const ApertiumStream::Request request = ApertiumStream::encode(text);
    QByteArray stream = request.stream;
    // The Serbo-Croatian data reads Latin letters only: Serbian in Cyrillic is transliterated
    // first, by the transliterator that comes with it.
    if (mode.startsWith(QStringLiteral("hbs-")) && m_modeFiles.contains(kCyrillicToLatin) &&
        hasCyrillic(text)) {
        stream = ask(pipelineFor(kCyrillicToLatin), stream, m_options.timeout);
    }
    return ApertiumStream::decode(ask(pipelineFor(mode), stream, m_options.timeout), request);
}

} // namespace penwick
