#pragma once

#include "foundation/Task.h"
#include "platform/text/AttributedText.h"
#include "platform/translation/TranslationEngine.h"
#include "translation/MarkerText.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QProperty>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace penwick {

class LanguageRecognizer;
class TranslationSession;
class TranslationSessionFactory;
class UserDefaults;

// The progress of one translation.
struct TranslationStatus {
    enum class Kind {
        idle,
        checkingLanguages,
        extracting,
        translating,
        reconstructing,
        completed,
        failed,
    };
    Kind kind = Kind::idle;
    // The sentence for the user when failed.
    QString message;

    static TranslationStatus failed(QString message) { return {Kind::failed, std::move(message)}; }
    friend bool operator==(const TranslationStatus&, const TranslationStatus&) = default;
};

// A target language offered by the translate screens.
struct SupportedTranslationLanguage {
    QString id;
    QString displayName;
    bool isInstalled = true;

    friend bool operator==(const SupportedTranslationLanguage&,
                           const SupportedTranslationLanguage&) = default;
};

// The rich text of the on-device pipeline: the text and, when the editor has one, its annotations
// side-car.
struct TranslationSource {
    AttributedText text;
    std::optional<QByteArray> annotationsData;
};

// The AI road's translator as the translation service sees it: marker text and the target
// language's name in, the translated marker text out. Throws what that road throws (its errors
// carry the sentence to show).
using AITextTranslator = std::function<Task<QString>(QString preparedText, QString targetLanguage)>;

// The state holder of one translation of rich text, observed by the translate screens; confined to
// the main thread. Its on-device pipeline keeps the formatting: extraction to angle-bracket marker
// text, translation through a session, link localisation by the user's active rules, and
// reconstruction. Equal writes of the status, the languages and the source language notify nobody.
class TranslationService : public QObject {
    Q_OBJECT
    Q_PROPERTY(
        penwick::TranslationStatus status READ status NOTIFY statusChanged BINDABLE bindableStatus)
    Q_PROPERTY(QString sourceLanguage READ sourceLanguage NOTIFY sourceLanguageChanged BINDABLE
                   bindableSourceLanguage)
public:
    struct Collaborators {
        TranslationSessionFactory& sessions;
        const LanguageRecognizer& recognizer;
        // Holds the link-localisation rules and their switch.
        const UserDefaults& defaults;
    };

    explicit TranslationService(const Collaborators& collaborators, QObject* parent = nullptr);
    ~TranslationService() override;

    TranslationStatus status() const { return m_status; }
    QBindable<TranslationStatus> bindableStatus() { return &m_status; }
    QString sourceLanguage() const { return m_sourceLanguage; }
    QBindable<QString> bindableSourceLanguage() { return &m_sourceLanguage; }
    const QList<SupportedTranslationLanguage>& supportedLanguages() const {
        return m_supportedLanguages;
    }
    const std::optional<TranslationResult>& lastResult() const { return m_lastResult; }
    const std::optional<LanguagePair>& sessionConfig() const { return m_sessionConfig; }
    const std::optional<TranslationSource>& pendingSource() const { return m_pendingSource; }

    void setPendingSource(std::optional<TranslationSource> source);
    // Setting a pair starts the on-device pipeline on `pendingSource` with a session for it; the
    // outcome lands in status() and lastResult().
    void setSessionConfig(std::optional<LanguagePair> config);

    // Stores the source language and publishes every table language other than it, sorted by
    // display name.
    void loadSupportedLanguages(const QString& sourceLanguage);
    // The dominant language of the text, "en" when it cannot be told.
    QString detectSourceLanguage(const QString& text) const;
    // The id of the table language (or of a common name such as "Spanish") with this English name,
    // ignoring case; the lower-cased name when none matches.
    static QString languageId(const QString& displayName);
    // The extraction with the header paragraph and an empty one in front of it.
    static ExtractionResult prependingHeader(const QString& header,
                                             const ExtractionResult& extraction);

    // Translates `source` into the language named `targetLanguage` ("Spanish") through the AI
    // road: extraction to square-bracket marker text, the translation header when it is on,
    // the translator, link localisation for the language of that name, and reconstruction.
    // Never throws: status() ends completed with lastResult() set, or failed with the error's
    // sentence (lastResult() then keeps its earlier value). The service may be destroyed while
    // this waits; it then stops quietly. Logs lengths and counts, never the text.
    Task<> translate(TranslationSource source, QString targetLanguage, AITextTranslator translator);

    // Back to idle: clears the result, the pending source and the session configuration.
    void reset();

    // Translates `pendingSource` through the session. Never throws: the outcome is in status()
    // and lastResult(). The service may be destroyed while this waits; it then stops quietly.
    Task<> performTranslation(std::shared_ptr<TranslationSession> session);

Q_SIGNALS:
    void statusChanged();
    void sourceLanguageChanged();
    void supportedLanguagesChanged();
    void lastResultChanged();
    void sessionConfigChanged();
    void pendingSourceChanged();

private:
    void setStatus(TranslationStatus status) { m_status = std::move(status); }
    void setLastResult(std::optional<TranslationResult> result);

    TranslationSessionFactory& m_sessions;
    const LanguageRecognizer& m_recognizer;
    const UserDefaults& m_defaults;
    Q_OBJECT_BINDABLE_PROPERTY(TranslationService, TranslationStatus, m_status,
                               &TranslationService::statusChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(TranslationService, QString, m_sourceLanguage,
                                         QStringLiteral("en"),
                                         &TranslationService::sourceLanguageChanged)
    QList<SupportedTranslationLanguage> m_supportedLanguages;
    std::optional<TranslationResult> m_lastResult;
    std::optional<LanguagePair> m_sessionConfig;
    std::optional<TranslationSource> m_pendingSource;
};

} // namespace penwick

Q_DECLARE_METATYPE(penwick::TranslationStatus)
