#pragma once

#include "platform/text/AttributedText.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace penwick {

class TextStorage;

// The structure that RTF cannot carry (headings, code blocks, quotes, tasks, mentions, comment
// anchors, list items), kept beside it as ranges with values and exchanged as compact JSON.
// Extraction and application are pure value work; ranges are relative to the start of the text
// the annotations belong to, in UTF-16 code units.
struct DocumentAnnotations {
    struct CodableRange {
        qint64 location = 0;
        qint64 length = 0;
        friend bool operator==(const CodableRange&, const CodableRange&) = default;
    };

    template <class T> struct AnnotationEntry {
        CodableRange range;
        T value{};
        friend bool operator==(const AnnotationEntry&, const AnnotationEntry&) = default;
    };

    enum class MentionType { variable, user };
    enum class ListKind { bullet, ordered, task };

    struct MentionData {
        QString id;
        QString label;
        MentionType type = MentionType::user;
        friend bool operator==(const MentionData&, const MentionData&) = default;
    };

    struct ListItemData {
        qint64 level = 0;
        ListKind kind = ListKind::bullet;
        std::optional<bool> isChecked; // task items only
        friend bool operator==(const ListItemData&, const ListItemData&) = default;
    };

    QList<AnnotationEntry<qint64>> headings;
    QList<AnnotationEntry<bool>> codeBlocks;
    QList<AnnotationEntry<bool>> blockQuotes;
    QList<AnnotationEntry<bool>> taskItems;
    QList<AnnotationEntry<MentionData>> mentions;
    QList<AnnotationEntry<QString>> comments;
    QList<AnnotationEntry<ListItemData>> listItems;

    // The whole text, or `range` of it (clipped) with ranges made relative to its location.
    static DocumentAnnotations extract(const AttributedText& text);
    static DocumentAnnotations extract(const AttributedText& text, TextRange range);

    // Sets the described attributes, every range moved by `offset`; entries that do not fit the
    // text are skipped. The storage form runs as one batch.
    void apply(AttributedText& text, qint64 offset = 0) const;
    void apply(TextStorage& storage, qint64 offset = 0) const;

    // The JSON form, or nothing when encoding fails (logged).
    std::optional<QByteArray> encoded() const;
    // Never fails: absent or unreadable bytes give the empty value (the latter logged).
    static DocumentAnnotations decode(const std::optional<QByteArray>& data);

    bool isEmpty() const;

    static QString mentionTypeName(MentionType type);
    static QString listKindName(ListKind kind);
    static std::optional<ListKind> listKindFromName(const QString& name);

    friend bool operator==(const DocumentAnnotations&, const DocumentAnnotations&) = default;
};

} // namespace penwick
