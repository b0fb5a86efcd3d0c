#include "platform/text/AttributedText.h"

#include "platform/text/TextStorageSupport.h"

#include <QSharedData>

namespace penwick {

namespace {
struct Span {
    qsizetype start;
    TextAttributes attributes;
};
} // namespace

// Invariant: an empty text has no spans; otherwise spans[0].start == 0, starts strictly
// increase and stay below the length, and neighbours carry different attributes.
struct AttributedText::Data : QSharedData {
    QString text;
    std::vector<Span> spans;
};

AttributedText::AttributedText() : d(new Data) {}

AttributedText::AttributedText(const QString& text, const TextAttributes& attributes)
    : d(new Data) {
    d->text = text;
    if (!text.isEmpty()) {
        d->spans.push_back({0, attributes});
    }
}

AttributedText::AttributedText(const AttributedText&) = default;
AttributedText::AttributedText(AttributedText&&) noexcept = default;
AttributedText& AttributedText::operator=(const AttributedText&) = default;
AttributedText& AttributedText::operator=(AttributedText&&) noexcept = default;
AttributedText::~AttributedText() = default;

const QString& AttributedText::string() const {
    return d->text;
}
qsizetype AttributedText::length() const {
    return d->text.size();
}
bool AttributedText::isEmpty() const {
    return d->text.isEmpty();
}

qsizetype AttributedText::runIndexAt(qsizetype index) const {
    const auto& spans = d->spans;
    auto it = std::upper_bound(spans.begin(), spans.end(), index,
                               [](qsizetype value, const Span& s) { return value < s.start; });
    return qsizetype(it - spans.begin()) - 1;
}

qsizetype AttributedText::runEnd(qsizetype runIndex) const {
    return runIndex + 1 < qsizetype(d->spans.size()) ? d->spans[runIndex + 1].start : length();
}

TextAttributes AttributedText::attributesAt(qsizetype index, TextRange* effectiveRange) const {
    if (index < 0 || index >= length()) {
        if (effectiveRange) {
            *effectiveRange = {std::clamp<qsizetype>(index, 0, length()), 0};
        }
        return {};
    }
    const qsizetype i = runIndexAt(index);
    if (effectiveRange) {
        *effectiveRange = {d->spans[i].start, runEnd(i) - d->spans[i].start};
    }
    return d->spans[i].attributes;
}

QVariant AttributedText::attribute(const QString& key, qsizetype index,
                                   TextRange* effectiveRange) const {
    if (index < 0 || index >= length()) {
        if (effectiveRange) {
            *effectiveRange = {std::clamp<qsizetype>(index, 0, length()), 0};
        }
        return {};
    }
    const qsizetype i = runIndexAt(index);
    const QVariant value = d->spans[i].attributes.value(key);
    if (effectiveRange) {
        qsizetype first = i;
        while (first > 0 && d->spans[first - 1].attributes.value(key) == value) {
            --first;
        }
        qsizetype last = i;
        while (last + 1 < qsizetype(d->spans.size()) &&
               d->spans[last + 1].attributes.value(key) == value) {
            ++last;
        }
        *effectiveRange = {d->spans[first].start, runEnd(last) - d->spans[first].start};
    }
    return value;
}

bool AttributedText::hasAttribute(const QString& key, qsizetype index) const {
    return index >= 0 && index < length() && d->spans[runIndexAt(index)].attributes.contains(key);
}

qsizetype AttributedText::runCount() const {
    return qsizetype(d->spans.size());
}

AttributedText::Run AttributedText::run(qsizetype i) const {
    if (i < 0 || i >= runCount()) {
        return {};
    }
    return {{d->spans[i].start, runEnd(i) - d->spans[i].start}, d->spans[i].attributes};
}

void AttributedText::enumerateRuns(TextRange range, const RunVisitor& visit) const {
    range = range.clampedTo(length());
    if (range.isEmpty()) {
        return;
    }
    for (qsizetype i = runIndexAt(range.location); i < runCount(); ++i) {
        const qsizetype start = std::max(d->spans[i].start, range.location);
        const qsizetype stop = std::min(runEnd(i), range.end());
        if (start >= stop) {
            break;
        }
        if (!visit({start, stop - start}, d->spans[i].attributes)) {
            return;
        }
    }
}

QList<AttributedText::Run> AttributedText::runs(TextRange range) const {
    QList<Run> result;
    enumerateRuns(range, [&](TextRange r, const TextAttributes& a) {
        result.append({r, a});
        return true;
    });
    return result;
}

void AttributedText::enumerateAttribute(const QString& key, TextRange range,
                                        const ValueVisitor& visit) const {
    range = range.clampedTo(length());
    if (range.isEmpty()) {
        return;
    }
    QVariant current;
    TextRange span{range.location, 0};
    bool stopped = false;
    enumerateRuns(range, [&](TextRange r, const TextAttributes& a) {
        QVariant value = a.value(key);
        if (span.length > 0 && value != current) {
            if (!visit(current, span)) {
                stopped = true;
                return false;
            }
            span = {r.location, 0};
        }
        current = std::move(value);
        span.length += r.length;
        return true;
    });
    if (!stopped && span.length > 0) {
        visit(current, span);
    }
}

AttributedText AttributedText::mid(TextRange range) const {
    range = range.clampedTo(length());
    AttributedText result;
    if (range.isEmpty()) {
        return result;
    }
    if (range == fullRange()) {
        return *this;
    }
    result.d->text = d->text.mid(range.location, range.length);
    enumerateRuns(range, [&](TextRange r, const TextAttributes& a) {
        result.d->spans.push_back({r.location - range.location, a});
        return true;
    });
    return result;
}

AttributedText AttributedText::mid(qsizetype position, qsizetype len) const {
    if (len < 0) {
        len = length() - position;
    }
    return mid(TextRange{position, len});
}

// Makes `position` the start of a span (0 < position < length) and returns that span's index.
qsizetype AttributedText::splitAt(qsizetype position) {
    if (position >= length()) {
        return runCount();
    }
    const qsizetype i = runIndexAt(position);
    if (d->spans[i].start == position) {
        return i;
    }
    d->spans.insert(d->spans.begin() + i + 1, Span{position, d->spans[i].attributes});
    return i + 1;
}

// Merges equal neighbours among spans [first - 1, last + 1].
void AttributedText::mergeAround(qsizetype first, qsizetype last) {
    auto& spans = d->spans;
    const qsizetype from = std::max<qsizetype>(first, 1);
    qsizetype to = std::min<qsizetype>(last + 1, qsizetype(spans.size()) - 1);
    for (qsizetype i = to; i >= from; --i) {
        if (spans[i].attributes == spans[i - 1].attributes) {
            spans.erase(spans.begin() + i);
        }
    }
}

void AttributedText::transformAttributes(TextRange range,
                                         const std::function<void(TextAttributes&)>& change) {
    range = range.clampedTo(length());
    if (range.isEmpty()) {
        return;
    }
    const qsizetype first = splitAt(range.location);
    const qsizetype last = splitAt(range.end()) - 1;
    for (qsizetype i = first; i <= last; ++i) {
        change(d->spans[i].attributes);
    }
    mergeAround(first, last);
}

void AttributedText::setAttributes(const TextAttributes& attributes, TextRange range) {
    range = range.clampedTo(length());
    if (range.isEmpty()) {
        return;
    }
    const qsizetype first = splitAt(range.location);
    const qsizetype last = splitAt(range.end()) - 1;
    d->spans.erase(d->spans.begin() + first + 1, d->spans.begin() + last + 1);
    d->spans[first].attributes = attributes;
    mergeAround(first, first);
}

void AttributedText::addAttribute(const QString& key, const QVariant& value, TextRange range) {
    transformAttributes(range, [&](TextAttributes& a) { a.insert(key, value); });
}

void AttributedText::addAttributes(const TextAttributes& attributes, TextRange range) {
    transformAttributes(range, [&](TextAttributes& a) { a.insert(attributes); });
}

void AttributedText::removeAttribute(const QString& key, TextRange range) {
    transformAttributes(range, [&](TextAttributes& a) { a.remove(key); });
}

void AttributedText::replace(TextRange range, const AttributedText& replacement) {
    range = range.clampedTo(length());
    if (range.isEmpty() && replacement.isEmpty()) {
        return;
    }
    const AttributedText inserted = replacement; // keeps it alive if it is *this
    if (range.location == length()) {
        // Appending: the spans before stay as they are, so building a text piece by piece
        // costs the pieces, not the text so far.
        auto& spans = d->spans;
        for (const Span& s : inserted.d->spans) {
            if (spans.empty() || spans.back().attributes != s.attributes) {
                spans.push_back({s.start + range.location, s.attributes});
            }
        }
        d->text.append(inserted.d->text);
        return;
    }
    if (inserted.isEmpty() && range.end() == length()) {
        // Cutting the tail: the spans before stay as they are, so taking back what was just
        // appended costs what is cut, not the text.
        d->text.truncate(range.location);
        while (!d->spans.empty() && d->spans.back().start >= range.location) {
            d->spans.pop_back();
        }
        return;
    }
    const qsizetype delta = inserted.length() - range.length;
    std::vector<Span> spans;
    spans.reserve(d->spans.size() + inserted.d->spans.size());
    qsizetype i = 0;
    const qsizetype n = runCount();
    for (; i < n && d->spans[i].start < range.location; ++i) {
        spans.push_back(d->spans[i]);
    }
    for (const Span& s : inserted.d->spans) {
        spans.push_back({s.start + range.location, s.attributes});
    }
    // The span covering range.end() continues after the replacement.
    if (range.end() < length()) {
        const qsizetype tail = runIndexAt(range.end());
        spans.push_back({range.end() + delta, d->spans[tail].attributes});
        for (qsizetype j = tail + 1; j < n; ++j) {
            spans.push_back({d->spans[j].start + delta, d->spans[j].attributes});
        }
    }
    d->text.replace(range.location, range.length, inserted.d->text);
    // Drop duplicates of start (the kept left span may now start at the same place) and
    // merge equal neighbours.
    std::vector<Span> merged;
    merged.reserve(spans.size());
    for (Span& s : spans) {
        if (!merged.empty() && merged.back().start == s.start) {
            merged.back() = std::move(s);
        } else if (merged.empty() || merged.back().attributes != s.attributes) {
            merged.push_back(std::move(s));
        }
    }
    // A left span may have been emptied by an insertion of nothing at its end.
    while (!merged.empty() && merged.back().start >= d->text.size()) {
        merged.pop_back();
    }
    d->spans = std::move(merged);
    if (!d->spans.empty()) {
        d->spans.front().start = 0;
    }
}

void AttributedText::replace(TextRange range, const QString& text) {
    replace(range, AttributedText(text, textsupport::insertionAttributes(*this, range)));
}

void AttributedText::insert(qsizetype position, const AttributedText& text) {
    replace(TextRange{position, 0}, text);
}

void AttributedText::append(const AttributedText& text) {
    replace(TextRange{length(), 0}, text);
}

void AttributedText::append(const QString& text, const TextAttributes& attributes) {
    if (text.isEmpty()) {
        return;
    }
    if (d->spans.empty() || d->spans.back().attributes != attributes) {
        d->spans.push_back({length(), attributes});
    }
    d->text.append(text);
}

void AttributedText::append(QStringView text, const TextAttributes& attributes) {
    if (text.isEmpty()) {
        return;
    }
    if (d->spans.empty() || d->spans.back().attributes != attributes) {
        d->spans.push_back({length(), attributes});
    }
    d->text.append(text);
}

void AttributedText::remove(TextRange range) {
    replace(range, AttributedText());
}

bool AttributedText::isParagraphSeparator(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
}

TextRange AttributedText::paragraphRange(const QString& text, TextRange range) {
    range = range.clampedTo(text.size());
    qsizetype start = range.location;
    while (start > 0 && !isParagraphSeparator(text.at(start - 1))) {
        --start;
    }
    // A "\r\n" pair is one terminator: never start between its halves.
    if (start > 0 && start < text.size() && text.at(start - 1) == u'\r' &&
        text.at(start) == u'\n') {
        return paragraphRange(text, {start - 1, range.end() - start + 1});
    }
    qsizetype stop = range.end();
    if (range.length > 0 && isParagraphSeparator(text.at(stop - 1)) &&
        !(text.at(stop - 1) == u'\r' && stop < text.size() && text.at(stop) == u'\n')) {
        return {start, stop - start};
    }
    while (stop < text.size() && !isParagraphSeparator(text.at(stop))) {
        ++stop;
    }
    if (stop < text.size()) {
        const bool crlf =
            text.at(stop) == u'\r' && stop + 1 < text.size() && text.at(stop + 1) == u'\n';
        stop += crlf ? 2 : 1;
    }
    return {start, stop - start};
}

TextRange AttributedText::paragraphRange(TextRange range) const {
    return paragraphRange(d->text, range);
}

bool operator==(const AttributedText& a, const AttributedText& b) {
    if (a.d == b.d) {
        return true;
    }
    if (a.d->text != b.d->text || a.d->spans.size() != b.d->spans.size()) {
        return false;
    }
    for (size_t i = 0; i < a.d->spans.size(); ++i) {
        if (a.d->spans[i].start != b.d->spans[i].start ||
            a.d->spans[i].attributes != b.d->spans[i].attributes) {
            return false;
        }
    }
    return true;
}

QDebug operator<<(QDebug debug, const AttributedText& text) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "AttributedText(";
    for (const auto& run : text.runs()) {
        debug << text.string().mid(run.range.location, run.range.length) << ' ' << run.attributes
              << "; ";
    }
    debug << ')';
    return debug;
}

} // namespace penwick
