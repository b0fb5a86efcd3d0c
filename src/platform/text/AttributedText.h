#pragma once

#include "platform/text/TextAttributes.h"
#include "platform/text/TextRange.h"

#include <QSharedDataPointer>
#include <QString>

#include <functional>
#include <vector>

namespace penwick {

// A string with runs of attributes: the one rich-text value of the program.
//
// Value semantics with implicit sharing, so copies are cheap and a snapshot never changes
// under its holder. Runs are kept maximal (adjacent runs never carry equal attributes), so
// the effective range of a run is always its longest range. Ranges passed in are clamped to
// the text; out-of-range reads give empty attributes.
class AttributedText {
public:
    struct Run {
        TextRange range;
        TextAttributes attributes;
    };
    // Return false to stop the enumeration.
    using RunVisitor = std::function<bool(TextRange range, const TextAttributes& attributes)>;
    // `value` is invalid over runs that lack the key.
    using ValueVisitor = std::function<bool(const QVariant& value, TextRange range)>;

    AttributedText();
    explicit AttributedText(const QString& text, const TextAttributes& attributes = {});
    AttributedText(const AttributedText&);
    AttributedText(AttributedText&&) noexcept;
    AttributedText& operator=(const AttributedText&);
    AttributedText& operator=(AttributedText&&) noexcept;
    ~AttributedText();

    const QString& string() const;
    qsizetype length() const;
    bool isEmpty() const;
    TextRange fullRange() const { return {0, length()}; }

    // Attributes of the character at `index`; `effectiveRange` receives its run.
    TextAttributes attributesAt(qsizetype index, TextRange* effectiveRange = nullptr) const;
    // Value of `key` at `index` (invalid when absent); `effectiveRange` receives the longest
    // range around `index` over which the value is equal (or equally absent).
    QVariant attribute(const QString& key, qsizetype index,
                       TextRange* effectiveRange = nullptr) const;
    bool hasAttribute(const QString& key, qsizetype index) const;

    qsizetype runCount() const;
    Run run(qsizetype i) const;
    // The runs intersecting `range`, clipped to it.
    QList<Run> runs(TextRange range) const;
    QList<Run> runs() const { return runs(fullRange()); }
    void enumerateRuns(TextRange range, const RunVisitor& visit) const;
    // Visits the maximal spans of equal value of `key` inside `range`, absent spans included.
    void enumerateAttribute(const QString& key, TextRange range, const ValueVisitor& visit) const;

    AttributedText mid(TextRange range) const;
    AttributedText mid(qsizetype position, qsizetype length = -1) const;

    void setAttributes(const TextAttributes& attributes, TextRange range);
    void addAttribute(const QString& key, const QVariant& value, TextRange range);
    void addAttributes(const TextAttributes& attributes, TextRange range);
    void removeAttribute(const QString& key, TextRange range);
    // Calls `change` once per run inside `range` (runs split at the range's ends).
    void transformAttributes(TextRange range, const std::function<void(TextAttributes&)>& change);

    void replace(TextRange range, const AttributedText& replacement);
    // The new characters take the attributes of the first replaced character, or, for an
    // insertion, of the character before it (else after it); never an attachment.
    void replace(TextRange range, const QString& text);
    void insert(qsizetype position, const AttributedText& text);
    void append(const AttributedText& text);
    void append(const QString& text, const TextAttributes& attributes = {});
    void append(QStringView text, const TextAttributes& attributes);
    void remove(TextRange range);

    // The paragraphs that `range` touches, each with its terminator. A paragraph ends after
    // "\n", "\r", "\r\n" or U+2029; U+2028 is a line break inside a paragraph.
    TextRange paragraphRange(TextRange range) const;
    static TextRange paragraphRange(const QString& text, TextRange range);
    static bool isParagraphSeparator(QChar c);

    friend bool operator==(const AttributedText& a, const AttributedText& b);
    friend bool operator!=(const AttributedText& a, const AttributedText& b) { return !(a == b); }

private:
    struct Data;
    QSharedDataPointer<Data> d;

    qsizetype runIndexAt(qsizetype index) const;
    qsizetype runEnd(qsizetype runIndex) const;
    qsizetype splitAt(qsizetype position);
    void mergeAround(qsizetype first, qsizetype last);
};

QDebug operator<<(QDebug debug, const AttributedText& text);

} // namespace penwick

Q_DECLARE_METATYPE(penwick::AttributedText)
