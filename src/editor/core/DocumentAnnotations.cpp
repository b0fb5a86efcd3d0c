#include "editor/core/DocumentAnnotations.h"

#include "logging/Log.h"
#include "platform/text/TextStorage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <stdexcept>

namespace penwick {

namespace {

using Annotations = DocumentAnnotations;
using Range = Annotations::CodableRange;

std::optional<qint64> integerValue(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return value.toLongLong();
    default:
        return std::nullopt;
    }
}

std::optional<bool> boolValue(const QVariant& value) {
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool();
    return std::nullopt;
}

std::optional<QString> stringValue(const QVariant& value) {
    if (value.metaType().id() == QMetaType::QString)
        return value.toString();
    return std::nullopt;
}

// Visits the runs of `key` that carry a value inside `range`.
template <class Visit>
void forEachRun(const AttributedText& text, const QString& key, TextRange range, Visit visit) {
    text.enumerateAttribute(key, range, [&](const QVariant& value, TextRange run) {
        if (value.isValid())
            visit(value, run);
        return true;
    });
}

// What decides a list item's entry: its kind and, for tasks, its checked state, read where the
// item begins.
struct ListKey {
    std::optional<Annotations::ListKind> kind;
    std::optional<bool> checked;
    bool operator==(const ListKey&) const = default;
};

ListKey listKeyAt(const AttributedText& text, qsizetype index) {
    ListKey key;
    key.kind = Annotations::listKindFromName(
        stringValue(text.attribute(TextKey::ListType, index)).value_or(QString()));
    if (key.kind == Annotations::ListKind::task)
        key.checked = boolValue(text.attribute(TextKey::TaskItem, index));
    return key;
}

// A run of equal list level can hold several items of different kinds; each paragraph start is
// where an item's own kind and checked state are read, and neighbours that agree share an entry.
void appendListEntries(Annotations& annotations, const AttributedText& text, TextRange run,
                       qint64 level, qsizetype origin) {
    QList<qsizetype> starts{run.location};
    for (qsizetype i = run.location; i < run.end() - 1; ++i) {
        if (AttributedText::isParagraphSeparator(text.string().at(i)))
            starts.append(i + 1);
    }
    qsizetype segmentStart = run.location;
    ListKey segmentKey = listKeyAt(text, segmentStart);
    auto flush = [&](qsizetype end) {
        if (segmentKey.kind && end > segmentStart) {
            annotations.listItems.append(
                {Range{segmentStart - origin, end - segmentStart},
                 Annotations::ListItemData{level, *segmentKey.kind, segmentKey.checked}});
        }
    };
    for (qsizetype i = 1; i < starts.size(); ++i) {
        const ListKey key = listKeyAt(text, starts[i]);
        if (key == segmentKey)
            continue;
        flush(starts[i]);
        segmentStart = starts[i];
        segmentKey = key;
    }
    flush(run.end());
}

// ---- JSON

QJsonObject rangeJson(const Range& range) {
    return {{QStringLiteral("location"), double(range.location)},
            {QStringLiteral("length"), double(range.length)}};
}

[[noreturn]] void fail(const QString& what) {
    throw std::runtime_error(what.toStdString());
}

QJsonValue member(const QJsonObject& object, const QString& key) {
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        fail(QStringLiteral("missing key \"%1\"").arg(key));
    return *it;
}

qint64 readInteger(const QJsonValue& value, const QString& key) {
    const double number = value.toDouble(std::nan(""));
    if (!value.isDouble() || std::floor(number) != number || std::abs(number) > 9.0e15)
        fail(QStringLiteral("\"%1\" is not an integer").arg(key));
    return qint64(number);
}

bool readBool(const QJsonValue& value, const QString& key) {
    if (!value.isBool())
        fail(QStringLiteral("\"%1\" is not a boolean").arg(key));
    return value.toBool();
}

QString readString(const QJsonValue& value, const QString& key) {
    if (!value.isString())
        fail(QStringLiteral("\"%1\" is not a string").arg(key));
    return value.toString();
}

QJsonObject readObject(const QJsonValue& value, const QString& key) {
    if (!value.isObject())
        fail(QStringLiteral("\"%1\" is not an object").arg(key));
    return value.toObject();
}

Range readRange(const QJsonObject& entry) {
    const QJsonObject range = readObject(member(entry, QStringLiteral("range")), "range");
    return {readInteger(member(range, QStringLiteral("location")), QStringLiteral("location")),
            readInteger(member(range, QStringLiteral("length")), QStringLiteral("length"))};
}

template <class T, class Write>
QJsonArray writeList(const QList<Annotations::AnnotationEntry<T>>& list, Write write) {
    QJsonArray array;
    for (const auto& entry : list)
        array.append(QJsonObject{{QStringLiteral("range"), rangeJson(entry.range)},
                                 {QStringLiteral("value"), write(entry.value)}});
    return array;
}

template <class T, class Read>
QList<Annotations::AnnotationEntry<T>> readList(const QJsonObject& root, const QString& key,
                                                Read read) {
    const QJsonValue value = member(root, key);
    if (!value.isArray())
        fail(QStringLiteral("\"%1\" is not an array").arg(key));
    QList<Annotations::AnnotationEntry<T>> list;
    for (const QJsonValue& item : value.toArray()) {
        const QJsonObject entry = readObject(item, key);
        list.append({readRange(entry), read(member(entry, QStringLiteral("value")))});
    }
    return list;
}

// ---- application, shared by the value and the storage forms

template <class Target>
void applyTo(const Annotations& annotations, Target& target, qint64 offset) {
    auto fits = [&](const Range& range) {
        const qint64 location = range.location + offset;
        return location >= 0 && range.length >= 0 && location + range.length <= target.length();
    };
    auto place = [&](const Range& range) -> TextRange {
        return {qsizetype(range.location + offset), qsizetype(range.length)};
    };
    auto set = [&](const auto& list, const QString& key, auto toVariant) {
        for (const auto& entry : list) {
            if (fits(entry.range))
                target.addAttribute(key, toVariant(entry.value), place(entry.range));
        }
    };
    auto same = [](const auto& value) { return QVariant::fromValue(value); };
    set(annotations.headings, TextKey::Heading, [](qint64 v) { return QVariant(int(v)); });
    set(annotations.codeBlocks, TextKey::CodeBlock, same);
    set(annotations.blockQuotes, TextKey::BlockQuote, same);
    set(annotations.taskItems, TextKey::TaskItem, same);
    set(annotations.mentions, TextKey::Mention,
        [](const Annotations::MentionData& m) { return QVariant(m.id); });
    set(annotations.comments, TextKey::Comment, same);
    for (const auto& entry : annotations.listItems) {
        if (!fits(entry.range))
            continue;
        const TextRange range = place(entry.range);
        target.addAttribute(TextKey::ListLevel, QVariant(int(entry.value.level)), range);
        target.addAttribute(TextKey::ListType, Annotations::listKindName(entry.value.kind), range);
        if (entry.value.isChecked)
            target.addAttribute(TextKey::TaskItem, *entry.value.isChecked, range);
    }
}

} // namespace

QString DocumentAnnotations::mentionTypeName(MentionType type) {
    return type == MentionType::variable ? QStringLiteral("variable") : QStringLiteral("user");
}

QString DocumentAnnotations::listKindName(ListKind kind) {
    switch (kind) {
    case ListKind::ordered:
        return QStringLiteral("ordered");
    case ListKind::task:
        return QStringLiteral("task");
    case ListKind::bullet:
        break;
    }
    return QStringLiteral("bullet");
}

std::optional<DocumentAnnotations::ListKind>
DocumentAnnotations::listKindFromName(const QString& name) {
    if (name == QLatin1String("bullet"))
        return ListKind::bullet;
    if (name == QLatin1String("ordered"))
        return ListKind::ordered;
    if (name == QLatin1String("task"))
        return ListKind::task;
    return std::nullopt;
}

DocumentAnnotations DocumentAnnotations::extract(const AttributedText& text) {
    return extract(text, text.fullRange());
}

DocumentAnnotations DocumentAnnotations::extract(const AttributedText& text, TextRange range) {
    DocumentAnnotations a;
    if (text.isEmpty() || range.length < 1 || range.location < 0)
        return a;
    const TextRange effective{range.location,
                              std::min(text.length(), range.end()) - range.location};
    if (effective.length < 1)
        return a;
    const qsizetype origin = range.location;
    auto relative = [origin](TextRange run) { return Range{run.location - origin, run.length}; };

    forEachRun(text, TextKey::Heading, effective, [&](const QVariant& v, TextRange run) {
        if (const auto level = integerValue(v))
            a.headings.append({relative(run), *level});
    });
    forEachRun(text, TextKey::CodeBlock, effective, [&](const QVariant& v, TextRange run) {
        if (boolValue(v) == true)
            a.codeBlocks.append({relative(run), true});
    });
    forEachRun(text, TextKey::BlockQuote, effective, [&](const QVariant& v, TextRange run) {
        if (boolValue(v) == true)
            a.blockQuotes.append({relative(run), true});
    });
    forEachRun(text, TextKey::TaskItem, effective, [&](const QVariant& v, TextRange run) {
        if (const auto checked = boolValue(v))
            a.taskItems.append({relative(run), *checked});
    });
    forEachRun(text, TextKey::Mention, effective, [&](const QVariant& v, TextRange run) {
        const auto id = stringValue(v);
        if (!id)
            return;
        const QString label = text.string().mid(run.location, run.length);
        const auto type =
            label.startsWith(QLatin1String("{{")) ? MentionType::variable : MentionType::user;
        a.mentions.append({relative(run), MentionData{*id, label, type}});
    });
    forEachRun(text, TextKey::Comment, effective, [&](const QVariant& v, TextRange run) {
        if (const auto thread = stringValue(v))
            a.comments.append({relative(run), *thread});
    });
    forEachRun(text, TextKey::ListLevel, effective, [&](const QVariant& v, TextRange run) {
        if (const auto level = integerValue(v))
            appendListEntries(a, text, run, *level, origin);
    });
    return a;
}

void DocumentAnnotations::apply(AttributedText& text, qint64 offset) const {
    if (isEmpty() || text.isEmpty())
        return;
    applyTo(*this, text, offset);
}

void DocumentAnnotations::apply(TextStorage& storage, qint64 offset) const {
    if (isEmpty() || storage.length() == 0)
        return;
    TextEditingScope batch(storage);
    applyTo(*this, storage, offset);
}

bool DocumentAnnotations::isEmpty() const {
    return headings.isEmpty() && codeBlocks.isEmpty() && blockQuotes.isEmpty() &&
           taskItems.isEmpty() && mentions.isEmpty() && comments.isEmpty() && listItems.isEmpty();
}

std::optional<QByteArray> DocumentAnnotations::encoded() const {
    auto number = [](qint64 v) { return QJsonValue(double(v)); };
    auto same = [](const auto& v) { return QJsonValue(v); };
    QJsonObject root;
    root.insert(QStringLiteral("headings"), writeList(headings, number));
    root.insert(QStringLiteral("codeBlocks"), writeList(codeBlocks, same));
    root.insert(QStringLiteral("blockQuotes"), writeList(blockQuotes, same));
    root.insert(QStringLiteral("taskItems"), writeList(taskItems, same));
    root.insert(QStringLiteral("mentions"), writeList(mentions, [](const MentionData& m) {
                    return QJsonValue(
                        QJsonObject{{QStringLiteral("id"), m.id},
                                    {QStringLiteral("label"), m.label},
                                    {QStringLiteral("type"), mentionTypeName(m.type)}});
                }));
    root.insert(QStringLiteral("comments"), writeList(comments, same));
    root.insert(QStringLiteral("listItems"), writeList(listItems, [](const ListItemData& item) {
                    QJsonObject object{{QStringLiteral("level"), double(item.level)},
                                       {QStringLiteral("kind"), listKindName(item.kind)}};
                    if (item.isChecked)
                        object.insert(QStringLiteral("isChecked"), *item.isChecked);
                    return QJsonValue(object);
                }));
    // QJsonDocument cannot fail on values built from these types, so there is no error path
    // to report here beyond an empty result, which never happens.
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

DocumentAnnotations DocumentAnnotations::decode(const std::optional<QByteArray>& data) {
    if (!data)
        return {};
    try {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(*data, &parseError);
        if (parseError.error != QJsonParseError::NoError)
            fail(parseError.errorString());
        if (!document.isObject())
            fail(QStringLiteral("the annotations are not a JSON object"));
        const QJsonObject root = document.object();
        DocumentAnnotations a;
        auto integer = [](const QJsonValue& v) { return readInteger(v, QStringLiteral("value")); };
        auto boolean = [](const QJsonValue& v) { return readBool(v, QStringLiteral("value")); };
        auto string = [](const QJsonValue& v) { return readString(v, QStringLiteral("value")); };
        a.headings = readList<qint64>(root, QStringLiteral("headings"), integer);
        a.codeBlocks = readList<bool>(root, QStringLiteral("codeBlocks"), boolean);
        a.blockQuotes = readList<bool>(root, QStringLiteral("blockQuotes"), boolean);
        a.taskItems = readList<bool>(root, QStringLiteral("taskItems"), boolean);
        a.mentions =
            readList<MentionData>(root, QStringLiteral("mentions"), [](const QJsonValue& v) {
                const QJsonObject o = readObject(v, QStringLiteral("value"));
                const QString type = readString(member(o, QStringLiteral("type")), "type");
                if (type != QLatin1String("variable") && type != QLatin1String("user"))
                    fail(QStringLiteral("unknown mention type \"%1\"").arg(type));
                return MentionData{readString(member(o, QStringLiteral("id")), "id"),
                                   readString(member(o, QStringLiteral("label")), "label"),
                                   type == QLatin1String("variable") ? MentionType::variable
                                                                     : MentionType::user};
            });
        a.comments = readList<QString>(root, QStringLiteral("comments"), string);
        a.listItems = readList<
            ListItemData>(root, QStringLiteral("listItems"), [](const QJsonValue& v) {
            const QJsonObject o = readObject(v, QStringLiteral("value"));
            const QString kindName = readString(member(o, QStringLiteral("kind")), "kind");
            const auto kind = listKindFromName(kindName);
            if (!kind)
                fail(QStringLiteral("unknown list kind \"%1\"").arg(kindName));
            ListItemData item{readInteger(member(o, QStringLiteral("level")), "level"), *kind, {}};
            const QJsonValue checked = o.value(QStringLiteral("isChecked"));
            if (!checked.isUndefined() && !checked.isNull())
                item.isChecked = readBool(checked, QStringLiteral("isChecked"));
            return item;
        });
        return a;
    } catch (const std::exception& error) {
        Log::warning(Log::Category::editor,
                     QStringLiteral("Failed to decode annotations, returning empty"),
                     {{QStringLiteral("error"), QString::fromStdString(error.what())}});
        return {};
    }
}

} // namespace penwick
