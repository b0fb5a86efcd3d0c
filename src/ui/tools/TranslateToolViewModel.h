#pragma once

#include "foundation/CancellationToken.h"
#include "foundation/Scheduler.h"
#include "translation/TranslationService.h"

#include <QObject>
#include <QPointer>
#include <QProperty>

#include <functional>
#include <memory>
#include <optional>

class QMimeData;

namespace penwick {

class AIService;
class EditorContext;
class RichTextCodec;
class TranslateToolCoordinator;

// The state and intents of the main window's translate tool: an editable source, a target
// language, a read-only translation, and one AI translation run at a time. Main thread only; the
// widgets bind to it and call its slots, and never reach the services themselves.
//
// Each run works on a translation service of its own and a snapshot of the source taken when it
// starts, so later typing does not change what is sent. Clear, dismissing a failure and closing
// the tool cancel the run; an outcome that arrives after that is dropped. A run holds this model
// weakly and ends quietly once it is gone.
class TranslateToolViewModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(
        penwick::TranslationStatus status READ status NOTIFY statusChanged BINDABLE bindableStatus)
    Q_PROPERTY(bool showAIConsent READ showAIConsent NOTIFY showAIConsentChanged BINDABLE
                   bindableShowAIConsent)
    Q_PROPERTY(QString sourcePlainText READ sourcePlainText WRITE setSourcePlainText NOTIFY
                   sourcePlainTextChanged BINDABLE bindableSourcePlainText)
    Q_PROPERTY(QString copyFeedback READ copyFeedback NOTIFY copyFeedbackChanged BINDABLE
                   bindableCopyFeedback)
public:
    static inline const QString kCopyFailedMessage = QStringLiteral("Couldn't copy. Try again.");

    struct Services {
        AIService& ai;
        TranslateToolCoordinator& coordinator;
        // A fresh translation service: one for the language list, one for each run.
        std::function<std::unique_ptr<TranslationService>()> makeTranslationService;
        // Measures a run's duration on its monotonic clock.
        const Scheduler& scheduler;
        // Reads and writes RTF for paste; with none a paste loads plain text.
        const RichTextCodec* codec = nullptr;
        // Closes the tool and opens Settings ▸ Tools ▸ AI provider.
        std::function<void()> openAIProviderSettings;
    };

    explicit TranslateToolViewModel(Services services, QObject* parent = nullptr);
    ~TranslateToolViewModel() override;

    // The two editors, attached by the view (or by tests); either may be null.
    void setEditors(EditorContext* source, EditorContext* translation);

    TranslationStatus status() const { return m_status; }
    QBindable<TranslationStatus> bindableStatus() { return &m_status; }
    bool isBusy() const;
    bool showAIConsent() const { return m_showAIConsent; }
    QBindable<bool> bindableShowAIConsent() { return &m_showAIConsent; }
    QString sourcePlainText() const { return m_sourcePlainText; }
    void setSourcePlainText(const QString& text) { m_sourcePlainText = text; }
    QBindable<QString> bindableSourcePlainText() { return &m_sourcePlainText; }
    QString copyFeedback() const { return m_copyFeedback; }
    QBindable<QString> bindableCopyFeedback() { return &m_copyFeedback; }

    const QList<SupportedTranslationLanguage>& supportedLanguages() const;
    const std::optional<SupportedTranslationLanguage>& selectedLanguage() const {
        return m_selectedLanguage;
    }
    // A target is chosen, the source is not blank and no run is under way.
    bool canTranslate() const;
    // "Translate" is never pressed twice in one run: the run of a press, or none.
    bool hasRunningTranslation() const { return bool(m_run); }

    // The sentence naming where the text goes, for the consent card.
    QString consentDisclosure() const;
    // No AI provider is set up: the card asks for one instead of consent, which would enable
    // nothing.
    bool consentNeedsProvider() const;

    // The default target of `languages`: the first whose primary language is Spanish, else the
    // first; none for an empty list.
    static std::optional<SupportedTranslationLanguage>
    defaultTarget(const QList<SupportedTranslationLanguage>& languages);
    // The language part of an identifier ("es" of "es-419").
    static QString primarySubtag(const QString& id);
    // The line a status card shows: empty for idle and completed.
    static QString statusLine(const TranslationStatus& status);

public Q_SLOTS:
    void loadLanguagesOnAppear();
    void selectLanguage(const QString& id);
    void startTranslation();
    void acceptConsentAndTranslate();
    void dismissConsent();
    void openAIProviderSettings();
    void clearEditors();
    void dismissFailure();
    void copyTranslation();
    // Reads `data` (the clipboard's content) into the source, replacing it.
    void pasteIntoSource(const QMimeData* data);
    // The overlay is closing: the run is cancelled.
    void close();

Q_SIGNALS:
    void statusChanged();
    void showAIConsentChanged();
    void sourcePlainTextChanged();
    void copyFeedbackChanged();
    void languagesChanged();
    void selectedLanguageChanged();
    // The translation editor now holds a finished translation.
    void translationLoaded();

private:
    struct Run;
    void selectDefaultLanguageIfNeeded();
    void reselectTargetLanguage(std::optional<SupportedTranslationLanguage> previous);
    void setSelectedLanguage(std::optional<SupportedTranslationLanguage> language);
    void onRunStatusChanged(Run* run);
    void handleTranslationCompleted(Run& run);
    void cancelRun();
    void trackFailure(const QString& message);

    Services m_services;
    QPointer<EditorContext> m_source;
    QPointer<EditorContext> m_translation;
    std::unique_ptr<TranslationService> m_languages;
    std::unique_ptr<Run> m_run;
    std::optional<SupportedTranslationLanguage> m_selectedLanguage;

    Q_OBJECT_BINDABLE_PROPERTY(TranslateToolViewModel, TranslationStatus, m_status,
                               &TranslateToolViewModel::statusChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(TranslateToolViewModel, bool, m_showAIConsent, false,
                                         &TranslateToolViewModel::showAIConsentChanged)
    Q_OBJECT_BINDABLE_PROPERTY(TranslateToolViewModel, QString, m_sourcePlainText,
                               &TranslateToolViewModel::sourcePlainTextChanged)
    Q_OBJECT_BINDABLE_PROPERTY(TranslateToolViewModel, QString, m_copyFeedback,
                               &TranslateToolViewModel::copyFeedbackChanged)
};

} // namespace penwick
