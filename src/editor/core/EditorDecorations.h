#pragma once

#include "editor/core/TextChange.h"

#include <QColor>
#include <QList>
#include <QObject>

#include <array>
#include <functional>

namespace penwick {

// Who owns a set of decorations. The values are the stacking order, lowest first: a kind
// paints over every kind below it, so a search hit stays visible over a personal-data finding
// and both over a comment.
enum class DecorationKind { comments = 0, personalData = 1, syntax = 2, search = 3 };

// A look given to a stretch of text for as long as its owner keeps it, never stored in the
// document: copies, saved files and undo know nothing of it.
struct Decoration {
    TextRange range;
    // A rounded box behind the characters; invalid for none.
    QColor background;
    // The characters' colour; invalid for none.
    QColor foreground;
    // A dashed outline around the box, which is then drawn 2 points wider than the text on
    // each side and 1 point taller at the top and bottom; invalid for none.
    QColor outline;

    friend bool operator==(const Decoration&, const Decoration&) = default;
};

// The decorations of one editor, one set per kind. Each feature replaces only its own kind, so
// one never overwrites another's. The sets follow character edits of the document: a decoration
// whose characters an edit replaced goes, one after the edit moves with it. Main thread only.
class EditorDecorations final : public QObject {
    Q_OBJECT
public:
    static constexpr std::array<DecorationKind, 4> stackingOrder{
        DecorationKind::comments, DecorationKind::personalData, DecorationKind::syntax,
        DecorationKind::search};

    explicit EditorDecorations(QObject* parent = nullptr) : QObject(parent) {}

    // Replaces the kind's set; empty ranges are left out. Equal sets notify nobody.
    void set(DecorationKind kind, QList<Decoration> decorations);
    void clear(DecorationKind kind) { set(kind, {}); }
    const QList<Decoration>& decorations(DecorationKind kind) const;
    bool isEmpty() const;

    // Every decoration that meets `range`, kinds bottom first, each kind in ascending location.
    void visit(TextRange range,
               const std::function<void(DecorationKind, const Decoration&)>& visitor) const;

    // Moves every set with one change of the document's characters.
    void follow(const TextChange& change);

signals:
    void changed(penwick::DecorationKind kind);

private:
    struct Set {
        QList<Decoration> items; // by ascending location
        qsizetype longest = 0;
    };
    static void index(Set& set);

    std::array<Set, stackingOrder.size()> m_sets;
};

} // namespace penwick
