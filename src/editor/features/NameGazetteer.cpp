#include "editor/features/NameGazetteer.h"

#include "logging/Log.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtEndian>

namespace penwick {

namespace {

std::optional<QByteArray> readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Log::warning(Log::Category::editor, QStringLiteral("Name list not found"),
                     {{QStringLiteral("path"), path}});
        return std::nullopt;
    }
    return file.readAll();
}

// The rows "NAME  percent  cumulative  rank" of one here-document of the module.
QHash<QString, double> censusList(const QString& module, const QString& variable) {
    QHash<QString, double> names;
    const QRegularExpression block(
        QStringLiteral("\\$%1 = <<ENDNAMES;\\n(.*?)\\nENDNAMES").arg(variable),
        QRegularExpression::DotMatchesEverythingOption);
    const auto match = block.match(module);
    if (!match.hasMatch())
        return names;
    for (const QStringView line : QStringView(match.capturedView(1)).split(u'\n')) {
        const auto fields = line.split(u' ', Qt::SkipEmptyParts);
        if (fields.size() >= 2)
            names.insert(fields.at(0).toString().toLower(), fields.at(1).toDouble());
    }
    return names;
}

// The translations of a GNU message catalogue: its strings, without the header entry.
QStringList catalogueStrings(const QByteArray& mo) {
    QStringList strings;
    if (mo.size() < 28)
        return strings;
    const auto word = [&](qsizetype at, bool little) -> quint32 {
        if (at < 0 || at + 4 > mo.size())
            return 0;
        return little ? qFromLittleEndian<quint32>(mo.constData() + at)
                      : qFromBigEndian<quint32>(mo.constData() + at);
    };
    const bool little = word(0, true) == 0x950412de;
    if (!little && word(0, false) != 0x950412de)
        return strings;
    const quint32 count = word(8, little);
    const quint32 originals = word(12, little);
    const quint32 translations = word(16, little);
    for (quint32 i = 0; i < count; ++i) {
        if (word(originals + 8 * i, little) == 0)
            continue; // the header
        const quint32 length = word(translations + 8 * i, little);
        const quint32 offset = word(translations + 8 * i + 4, little);
        if (qsizetype(offset) + length > mo.size())
            break;
        strings.append(QString::fromUtf8(mo.constData() + offset, length));
    }
    return strings;
}

} // namespace

NameGazetteer NameGazetteer::load(const Sources& sources) {
    NameGazetteer lists;
    if (const auto module = readFile(sources.names)) {
        const QString text = QString::fromUtf8(*module);
        lists.m_givenNames = censusList(text, QStringLiteral("COMMON_MALE_FIRSTNAMES"));
        const auto female = censusList(text, QStringLiteral("COMMON_FEMALE_FIRSTNAMES"));
        for (auto it = female.cbegin(); it != female.cend(); ++it) {
            double& share = lists.m_givenNames[it.key()];
            share = std::max(share, it.value());
        }
        const auto surnames = censusList(text, QStringLiteral("COMMON_SURNAMES"));
        for (auto it = surnames.cbegin(); it != surnames.cend(); ++it)
            lists.m_surnames.insert(it.key());
    }
    const auto addPlace = [&lists](const QString& name) {
        // "Korea, Republic of" and "Bonaire, Sint Eustatius and Saba (...)" are not how a
        // text names a place.
        if (name.size() < 3 || name.contains(u',') || name.contains(u'('))
            return;
        const QString key = name.simplified().toLower();
        lists.m_places.insert(key);
        lists.m_longestPlace = std::max(lists.m_longestPlace, int(key.count(u' ')) + 1);
    };
    if (const auto mo = readFile(sources.cities)) {
        for (const QString& city : catalogueStrings(*mo))
            addPlace(city);
    }
    if (const auto json = readFile(sources.countries)) {
        const QJsonArray countries =
            QJsonDocument::fromJson(*json).object().value(QStringLiteral("3166-1")).toArray();
        for (const QJsonValue& country : countries) {
            const QJsonObject entry = country.toObject();
            addPlace(entry.value(QStringLiteral("name")).toString());
            addPlace(entry.value(QStringLiteral("common_name")).toString());
        }
    }
    if (const auto json = readFile(sources.subdivisions)) {
        static const QSet<QString> kinds{"State",   "Province", "Canton", "Region",
                                         "Country", "Nation",   "Land",   "Territory"};
        const QJsonArray subdivisions =
            QJsonDocument::fromJson(*json).object().value(QStringLiteral("3166-2")).toArray();
        for (const QJsonValue& subdivision : subdivisions) {
            const QJsonObject entry = subdivision.toObject();
            if (kinds.contains(entry.value(QStringLiteral("type")).toString()))
                addPlace(entry.value(QStringLiteral("name")).toString());
        }
    }
    if (const auto words = readFile(sources.words)) {
        // Only the words that are also names or places matter here.
        for (const QByteArray& line : words->split('\n')) {
            if (line.isEmpty() || !(line.front() >= 'a' && line.front() <= 'z'))
                continue;
            const QString word = QString::fromUtf8(line);
            if (lists.m_givenNames.contains(word) || lists.m_surnames.contains(word) ||
                lists.m_places.contains(word))
                lists.m_words.insert(word);
        }
    }
    return lists;
}

const NameGazetteer& NameGazetteer::shared() {
    static const NameGazetteer lists = load(Sources());
    return lists;
}

} // namespace penwick
