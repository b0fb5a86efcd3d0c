#pragma once

#include "platform/store/PersistentIdentifier.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <optional>

namespace penwick {

// Turns the characters typed after the trigger into a keyword and decides, on a terminator,
// whether the keyword names a snippet. A plain value held by the keyword store; it does no input
// or output and never logs.
//
// States: idle (not collecting, nothing pending), collecting (the buffer holds 0 to 32 lower-case
// ASCII letters and digits typed since the trigger), pending (the last keyword ended on a
// terminator without a match; one backspace resumes it). The buffer is the only place typed
// characters are kept, and it never holds more than MaxKeywordLength of them.
class SnippetMatcher {
public:
    static constexpr int MaxKeywordLength = 32;
    static constexpr int MinKeywordLength = 2;

    // One cached expansion: a copy of the template's content taken when the cache was filled.
    struct SnippetEntry {
        QString body;
        std::optional<QByteArray> richBody;
        std::optional<QByteArray> richBodyJSON;
        std::optional<QString> richBodyHTML;
        std::optional<QByteArray> annotationsData;
        QString title;
        PersistentIdentifier persistentModelID;

        friend bool operator==(const SnippetEntry&, const SnippetEntry&) = default;
    };

    struct Match {
        SnippetEntry entry;
        // The trigger, the keyword and the terminator as typed (lower-cased), e.g. ";sig ".
        QString typedText;
    };

    // Keyword to entry, ordered by keyword, so prefix queries are a range and not a scan.
    using Cache = QMap<QString, SnippetEntry>;

    QString triggerPrefix = QStringLiteral(";");
    Cache cache;
    QString buffer;
    bool isCollecting = false;
    std::optional<QString> pendingKeyword;

    // Feeds one typed character (one grapheme, as a string).
    std::optional<Match> feed(const QString& character);
    // Back to idle; the trigger and the cache stay.
    void reset();
    // One backspace: resumes a pending keyword, ends a collection at the trigger, or drops the
    // buffer's last character.
    void backspace();

    // Up to `limit` cached keywords that start with the buffer, in ascending order; empty unless
    // collecting with a non-empty buffer.
    QList<QPair<QString, SnippetEntry>> candidates(int limit) const;
    // Whether a cached keyword starts with the buffer and is longer than it.
    bool hasLongerKeyword() const;
    // Whether `keyword` (exactly as given) is cached for a template other than `excluding`.
    bool isKeywordInUse(const QString& keyword,
                        std::optional<PersistentIdentifier> excluding = std::nullopt) const;

    static bool isTerminator(const QString& character);
    // 2 to 32 characters, each 'a'-'z' or '0'-'9'.
    static bool isValidKeyword(const QString& keyword);
};

} // namespace penwick
