#include "expansion/SnippetMatcher.h"

namespace penwick {

namespace {

bool isKeywordCharacter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

} // namespace

bool SnippetMatcher::isTerminator(const QString& character) {
    return character == u" " || character == u"\t" || character == u"\n" || character == u"\r";
}

bool SnippetMatcher::isValidKeyword(const QString& keyword) {
    if (keyword.size() < MinKeywordLength || keyword.size() > MaxKeywordLength)
        return false;
    for (QChar c : keyword) {
        if (!isKeywordCharacter(c))
            return false;
    }
    return true;
}

std::optional<SnippetMatcher::Match> SnippetMatcher::feed(const QString& character) {
    pendingKeyword.reset();
    if (isCollecting && isTerminator(character)) {
        const QString keyword = std::exchange(buffer, QString());
        isCollecting = false;
        if (keyword.isEmpty())
            return std::nullopt;
        const auto found = cache.constFind(keyword);
        if (found != cache.cend())
            return Match{*found, triggerPrefix + keyword + character};
        pendingKeyword = keyword;
        return std::nullopt;
    }
    if (character == triggerPrefix) {
        buffer.clear();
        isCollecting = true;
        return std::nullopt;
    }
    if (isCollecting) {
        // One character: a single ASCII unit after lower-casing; anything else ends the keyword.
        const QString lower = character.toLower();
        const QString l = lower.isEmpty() ? character : lower;
        if (l.size() == 1 && l.at(0).unicode() < 0x80 && isKeywordCharacter(l.at(0))) {
            buffer.append(l.at(0));
            if (buffer.size() > MaxKeywordLength)
                reset();
        } else {
            reset();
        }
    }
    return std::nullopt;
}

void SnippetMatcher::reset() {
    buffer.clear();
    isCollecting = false;
    pendingKeyword.reset();
}

void SnippetMatcher::backspace() {
    if (pendingKeyword) {
        buffer = *std::exchange(pendingKeyword, std::nullopt);
        isCollecting = true;
        return;
    }
    if (!isCollecting)
        return;
    if (buffer.isEmpty())
        isCollecting = false;
    else
        buffer.chop(1);
}

QList<QPair<QString, SnippetMatcher::SnippetEntry>> SnippetMatcher::candidates(int limit) const {
    QList<QPair<QString, SnippetEntry>> out;
    if (!isCollecting || buffer.isEmpty() || limit <= 0)
        return out;
    for (auto it = cache.lowerBound(buffer); it != cache.cend() && it.key().startsWith(buffer);
         ++it) {
        out.append({it.key(), it.value()});
        if (out.size() >= limit)
            break;
    }
    return out;
}

bool SnippetMatcher::hasLongerKeyword() const {
    if (!isCollecting || buffer.isEmpty())
        return false;
    auto it = cache.lowerBound(buffer);
    if (it != cache.cend() && it.key() == buffer)
        ++it;
    // Keys that start with the buffer follow it directly; any of them is longer.
    return it != cache.cend() && it.key().startsWith(buffer);
}

bool SnippetMatcher::isKeywordInUse(const QString& keyword,
                                    std::optional<PersistentIdentifier> excluding) const {
    const auto found = cache.constFind(keyword);
    if (found == cache.cend())
        return false;
    return !excluding || found->persistentModelID != *excluding;
}

} // namespace penwick
