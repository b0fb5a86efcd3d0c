#pragma once

#include "platform/text/AttributedText.h"

#include <QRectF>
#include <QRegularExpression>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace penwick {

class EditorContext;

// What an input rule's handler receives: the match against the edited paragraph.
struct InputRuleMatch {
    QRegularExpressionMatch result; // offsets count in `paragraphText`
    qsizetype paragraphOffset = 0;  // where the paragraph starts in the document
    QString paragraphText;          // the whole paragraph, terminator included

    // The document range of a captured group (empty at the paragraph start when it did not match).
    TextRange range(int group = 0) const;
};

// A pattern that rewrites the paragraph being typed. Returning true means the rule changed the
// text and no later rule is tried.
struct InputRule {
    QRegularExpression pattern;
    std::function<bool(const InputRuleMatch&, EditorContext&)> handler;

    // Patterns are ICU-style, so \p{…}, \w and friends must see Unicode. nullopt when the
    // pattern does not compile (a warning is logged naming it).
    static std::optional<QRegularExpression> compile(const QString& pattern);
};

// One stage of the paste chain: returns the transformed content, or nothing to pass it on as is.
struct PasteRule {
    QString name;
    std::function<std::optional<AttributedText>(const AttributedText&, EditorContext&)> handler;
};

// An entry of the slash menu.
struct SlashCommandItem {
    QString id;
    QString label;
    QString description;
    QString icon; // symbol name
    QString category;
    std::function<void(EditorContext&)> action;
};

// Paints the background behind every paragraph run that carries `attributeKey()`.
class BlockBackgroundRenderer {
public:
    virtual ~BlockBackgroundRenderer() = default;
    virtual QString attributeKey() const = 0;
    // `rect` is the block's area in view coordinates, y growing downwards.
    virtual void draw(QPainter& painter, const QRectF& rect) = 0;
};

} // namespace penwick
