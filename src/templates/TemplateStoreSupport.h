#pragma once

// Small helpers shared by the template store's operations; not part of its interface.

#include <QProperty>
#include <QString>

#include <optional>

namespace penwick {

// Holds back the re-evaluation of bindings and the change signals of properties until the
// outermost group ends, so a change of several properties is seen once, complete.
class PropertyUpdateGroup {
public:
    PropertyUpdateGroup() { Qt::beginPropertyUpdateGroup(); }
    ~PropertyUpdateGroup() { Qt::endPropertyUpdateGroup(); }
    PropertyUpdateGroup(const PropertyUpdateGroup&) = delete;
    PropertyUpdateGroup& operator=(const PropertyUpdateGroup&) = delete;
};

// A title with nothing but space separators and tabs; line breaks count as content.
inline bool isBlankTitle(const QString& title) {
    for (const QChar c : title) {
        if (c != u'\t' && c.category() != QChar::Separator_Space) {
            return false;
        }
    }
    return true;
}

// Texts equal as Unicode text: canonically equivalent spellings are the same text.
inline bool sameText(const QString& a, const QString& b) {
    return a == b ||
           a.normalized(QString::NormalizationForm_D) == b.normalized(QString::NormalizationForm_D);
}

inline bool sameText(const std::optional<QString>& a, const std::optional<QString>& b) {
    return a.has_value() == b.has_value() && (!a || sameText(*a, *b));
}

} // namespace penwick
