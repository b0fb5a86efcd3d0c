#pragma once

#include "ai/DraftReplyState.h"

#include <QList>
#include <QString>

#include <optional>

namespace penwick {

// The rules of the Reply to This screen without any widget: which page the draft-reply status
// selects, the look of each draft's copy button, the placeholder runs of a draft's text, and the
// outcome of the last copy. The screen only draws what it says.
//
// The copied look follows the coordinator's answer: a copy that did not reach the clipboard
// shows no "Copied" (the user would paste something else), but a line under that draft.
class DraftReplyScreenModel {
public:
    struct Page {
        enum class Kind { processing, drafts, failed };
        Kind kind = Kind::processing;
        // processing and failed: the message shown verbatim.
        QString message;
        // failed: whether "Try Again" is offered (when the screen has a retry).
        bool retryable = false;
        friend bool operator==(const Page&, const Page&) = default;
    };
    // One run of a draft's shown text: plain text, or a "[[name]]" placeholder still to fill.
    struct Run {
        QString text;
        bool placeholder = false;
        friend bool operator==(const Run&, const Run&) = default;
    };

    static inline const QString kRetrieving = QStringLiteral("Finding the right templates…");
    static inline const QString kComposing = QStringLiteral("Drafting your reply…");
    static inline const QString kNoDrafts =
        QStringLiteral("Couldn't draft a reply. Please try again.");
    static inline const QString kCopied = QStringLiteral("Copied to clipboard");
    static inline const QString kCopyFailed =
        QStringLiteral("Couldn't copy this reply. Please try again.");
    static inline const QString kSecondLanguageFailed =
        QStringLiteral("Couldn't draft the second-language version — try again to get both.");

    static Page page(const DraftReplyStatus& status, qsizetype draftCount);

    // Draft `index` of `count` drafts written in `languageName`.
    QString copyButtonText(int index, qsizetype count, const QString& languageName) const;
    static QString copyButtonAccessibleName(qsizetype count, const QString& languageName);
    // "In Spanish" when there are two drafts or more; empty otherwise.
    static QString languageLabel(qsizetype count, const QString& languageName);

    // The draft with the typed values in place, split into runs: a placeholder reaches from a
    // "[[" to the first "]]" after it; an unclosed "[[" and what follows it are plain text.
    static QList<Run> runs(const DraftReplyDraft& draft, const QMap<QString, QString>& values);

    // What the copy button of draft `index` got back from the coordinator.
    void copyFinished(int index, bool copied);
    std::optional<int> copiedIndex() const { return m_copied; }
    // The draft whose last copy failed; none once a copy succeeded.
    std::optional<int> copyFailedIndex() const { return m_copyFailed; }

private:
    std::optional<int> m_copied;
    std::optional<int> m_copyFailed;
};

} // namespace penwick
