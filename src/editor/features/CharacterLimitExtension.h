#pragma once

#include "editor/core/EditorExtension.h"
#include "editor/core/EditorServices.h"

#include <functional>
#include <optional>

namespace penwick {

// Caps the length of the document, in UTF-16 code units as the storage counts them. Before
// each typed, pasted or dropped edit the text views ask allowsChange; after each change
// onLimitChange hears the count, the limit and whether it is reached. Without a limit (none, or
// below 1) every edit is allowed and nothing is reported.
//
// An edit that would leave the document longer than the limit is refused whole, never shortened
// to fit. An edit that leaves the document no longer than it was is always allowed, so a text
// that is over a lowered limit can still be shortened, a character at a time. Full preset only;
// main thread.
class CharacterLimitExtension final : public EditorExtension, public TextChangeFilter {
public:
    QString name() const override { return QStringLiteral("characterLimit"); }
    int priority() const override;

    std::optional<qsizetype> limit() const { return m_limit; }
    // The next edit and the next report follow the new value.
    void setLimit(std::optional<qsizetype> limit) { m_limit = limit; }

    bool allowsChange(TextRange range, qsizetype replacementLength,
                      EditorContext& context) override;
    void onUpdate(EditorContext& context) override;

    // Told after every change of the text while a limit is set, not only when `reached` flips.
    std::function<void(qsizetype count, qsizetype limit, bool reached)> onLimitChange;

private:
    std::optional<qsizetype> activeLimit() const;

    std::optional<qsizetype> m_limit;
};

} // namespace penwick
