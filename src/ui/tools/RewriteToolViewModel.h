#pragma once

#include "ai/AIFeature.h"
#include "ai/AIRequest.h"
#include "foundation/CancellationToken.h"
#include "foundation/Scheduler.h"
#include "settings/CatalogueValues.h"

#include <QObject>
#include <QPointer>
#include <QProperty>

#include <memory>
#include <optional>

class QMimeData;

namespace penwick {

class AIService;
class EditorContext;
class RichTextCodec;
class RewriteToolCoordinator;
class UserDefaults;

// Where a generation of the rewrite tool stands.
struct ReplyStatus {
    enum class Kind { idle, generating, completed, failed };
    Kind kind = Kind::idle;
    // The sentence for the user when failed.
    QString message;

    friend bool operator==(const ReplyStatus&, const ReplyStatus&) = default;
};

// What one subtool asks of the AI service.
struct RewriteRequest {
    AIFeature feature = AIFeature::custom;
    AIInputs inputs;
    // The prompt template used instead of the feature's own; none for the polish subtools.
    std::optional<QString> templateID;
    // Whether the user's notes go out with it.
    bool sendsNotes = false;
};

// The state and intents of the main window's rewrite tool ("Reply with AI"): a category and a
// subtool (kept in the preferences), the customer message, the user's notes, and a read-only
// result. Main thread only.
//
// Each generation carries a cancellation that Clear, dismissing a failure and closing the tool
// cancel; a result or failure that arrives after that is dropped. A generation holds this model
// weakly.
class RewriteToolViewModel final : public QObject {
    Q_OBJECT
public:
    static inline const QString kCopyFailedMessage = QStringLiteral("Couldn't copy. Try again.");
    static inline const QString kShortenInstruction =
        QStringLiteral("Make this text significantly shorter while preserving the key meaning. "
                       "Remove redundancy and unnecessary words.");
    static constexpr Duration kCompletedResetDelay = std::chrono::seconds(3);

    struct Services {
        AIService& ai;
        RewriteToolCoordinator& coordinator;
        UserDefaults& defaults;
        Scheduler& scheduler;
        const RichTextCodec* codec = nullptr;
        // Closes the tool and opens Settings ▸ Tools ▸ AI provider.
        std::function<void()> openAIProviderSettings;
    };

    explicit RewriteToolViewModel(Services services, QObject* parent = nullptr);
    ~RewriteToolViewModel() override;

    void setEditors(EditorContext* source, EditorContext* result);

    // The request of `subtool` for a trimmed message and trimmed notes.
    static RewriteRequest request(RewriteSubtool subtool, const QString& message,
                                  const QString& notes);

    RewriteCategory selectedCategory() const;
    QString selectedSubtoolRaw() const;
    std::optional<RewriteSubtool> selectedSubtool() const;
    bool hasTwoInputs() const;
    bool canGenerate() const;
    bool hasResult() const;

    ReplyStatus replyStatus() const { return m_status; }
    bool showAIConsent() const { return m_showAIConsent; }
    QString sourcePlainText() const { return m_sourcePlainText; }
    void setSourcePlainText(const QString& text);
    QString agentNotes() const { return m_agentNotes; }
    void setAgentNotes(const QString& notes);
    QString resultPlainText() const { return m_resultPlainText; }
    QString copyFeedback() const { return m_copyFeedback; }
    QString consentDisclosure() const;
    // No AI provider is set up: the card asks for one instead of consent.
    bool consentNeedsProvider() const;

public Q_SLOTS:
    void selectCategory(penwick::RewriteCategory category);
    void toggleSubtool(penwick::RewriteSubtool subtool);
    void generateReply();
    void acceptConsentAndGenerate();
    void dismissConsent();
    void openAIProviderSettings();
    void dismissFailure();
    void clearEditors();
    void pasteIntoCustomerMessage(const QMimeData* data);
    void copyResult();
    void close();

Q_SIGNALS:
    // Anything the view shows changed.
    void changed();

private:
    struct Generation;
    void setStatus(ReplyStatus status);
    void finish(quint64 id, std::optional<QString> text, QString error, QString errorDescription);
    void cancelGeneration();

    Services m_services;
    QPointer<EditorContext> m_source;
    QPointer<EditorContext> m_result;
    ReplyStatus m_status;
    bool m_showAIConsent = false;
    QString m_sourcePlainText;
    QString m_agentNotes;
    QString m_resultPlainText;
    QString m_copyFeedback;
    std::unique_ptr<Generation> m_generation;
    quint64 m_nextGeneration = 0;
    TimerId m_resetTimer = 0;
};

} // namespace penwick

Q_DECLARE_METATYPE(penwick::ReplyStatus)
