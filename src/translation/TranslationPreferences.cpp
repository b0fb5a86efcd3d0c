#include "translation/TranslationPreferences.h"

#include "logging/Log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <stdexcept>

namespace penwick {

namespace {

QString key(QStringView k) {
    return k.toString();
}

bool booleanPreference(const UserDefaults& d, QStringView k) {
    const auto stored = d.value(key(k));
    return stored ? UserDefaults::readAsBoolean(*stored) : false;
}

[[noreturn]] void fail(const QString& what) {
    throw std::runtime_error(what.toStdString());
}

QString requiredString(const QJsonObject& object, const QString& name) {
    const QJsonValue v = object.value(name);
    if (!v.isString()) {
        fail(v.isUndefined() ? QStringLiteral("missing \"%1\"").arg(name)
                             : QStringLiteral("\"%1\" is not a string").arg(name));
    }
    return v.toString();
}

bool requiredBool(const QJsonObject& object, const QString& name) {
    const QJsonValue v = object.value(name);
    if (!v.isBool()) {
        fail(v.isUndefined() ? QStringLiteral("missing \"%1\"").arg(name)
                             : QStringLiteral("\"%1\" is not a Boolean").arg(name));
    }
    return v.toBool();
}

void sortByLanguage(QList<LocaleMapping>& mappings) {
    std::stable_sort(
        mappings.begin(), mappings.end(),
        [](const LocaleMapping& a, const LocaleMapping& b) { return a.languageId < b.languageId; });
}

// An object of language id to locale; none when it is not one.
std::optional<QList<LocaleMapping>> mappingObject(const QJsonValue& value) {
    if (!value.isObject()) {
        return std::nullopt;
    }
    QList<LocaleMapping> out;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString()) {
            return std::nullopt;
        }
        out.append({it.key(), it.value().toString()});
    }
    sortByLanguage(out);
    return out;
}

// The stored rules as JSON values; none when the data is absent, not data, or not an array.
std::optional<QJsonArray> storedArray(const UserDefaults& d, QString* error) {
    const auto data = d.dataValue(key(TranslationPreferenceKeys::urlLocalizationRules));
    if (!data) {
        return std::nullopt;
    }
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(*data, &parse);
    if (parse.error != QJsonParseError::NoError) {
        *error = parse.errorString();
        return std::nullopt;
    }
    if (!document.isArray()) {
        *error = QStringLiteral("the stored rules are not a JSON array");
        return std::nullopt;
    }
    return document.array();
}

} // namespace

TranslationPasteBehavior TranslationPreferences::pasteBehavior(const UserDefaults& d) {
    const auto stored = d.stringValue(key(TranslationPreferenceKeys::pasteBehavior));
    return stored && *stored == u"copy_only" ? TranslationPasteBehavior::copyOnly
                                             : TranslationPasteBehavior::autoReplace;
}

void TranslationPreferences::setPasteBehavior(TranslationPasteBehavior behavior, UserDefaults& d) {
    d.setValue(key(TranslationPreferenceKeys::pasteBehavior), rawValue(behavior));
}

QString TranslationPreferences::rawValue(TranslationPasteBehavior behavior) {
    return behavior == TranslationPasteBehavior::copyOnly ? QStringLiteral("copy_only")
                                                          : QStringLiteral("auto_replace");
}

bool TranslationPreferences::headerEnabled(const UserDefaults& d) {
    return booleanPreference(d, TranslationPreferenceKeys::headerEnabled);
}

QString TranslationPreferences::headerTemplate(const UserDefaults& d) {
    const auto stored = d.stringValue(key(TranslationPreferenceKeys::headerTemplate));
    const QString trimmed = stored ? stored->trimmed() : QString();
    return trimmed.isEmpty() ? defaultHeaderTemplate : trimmed;
}

bool TranslationPreferences::urlLocalizationEnabled(const UserDefaults& d) {
    return booleanPreference(d, TranslationPreferenceKeys::urlLocalizationEnabled);
}

QJsonObject URLLocalizationRule::toJson() const {
    QJsonArray mappings;
    for (const LocaleMapping& m : localeMappings) {
        mappings.append(QJsonObject{{QStringLiteral("languageId"), m.languageId},
                                    {QStringLiteral("locale"), m.locale}});
    }
    return QJsonObject{
        {QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper()},
        {QStringLiteral("isEnabled"), isEnabled},
        {QStringLiteral("name"), name},
        {QStringLiteral("domainPattern"), domainPattern},
        {QStringLiteral("localeMappings"), mappings},
    };
}

URLLocalizationRule URLLocalizationRule::fromJson(const QJsonValue& value) {
    if (!value.isObject()) {
        fail(QStringLiteral("a rule is not a JSON object"));
    }
    const QJsonObject object = value.toObject();
    URLLocalizationRule rule;
    const QString id = requiredString(object, QStringLiteral("id"));
    rule.id = QUuid::fromString(id);
    if (rule.id.isNull() || id.size() != 36) {
        fail(QStringLiteral("\"id\" is not a UUID"));
    }
    rule.isEnabled = requiredBool(object, QStringLiteral("isEnabled"));
    rule.name = requiredString(object, QStringLiteral("name"));
    rule.domainPattern = requiredString(object, QStringLiteral("domainPattern"));

    // Mappings read tolerantly: an array of mapping objects, else an object of id to locale,
    // else none at all.
    const QJsonValue mappings = object.value(QStringLiteral("localeMappings"));
    if (mappings.isArray()) {
        QList<LocaleMapping> list;
        bool ok = true;
        for (const QJsonValue& m : mappings.toArray()) {
            const QJsonObject o = m.toObject();
            const QJsonValue language = o.value(QStringLiteral("languageId"));
            const QJsonValue locale = o.value(QStringLiteral("locale"));
            if (!m.isObject() || !language.isString() || !locale.isString()) {
                ok = false;
                break;
            }
            list.append({language.toString(), locale.toString()});
        }
        if (ok) {
            rule.localeMappings = list;
        }
    } else if (auto list = mappingObject(mappings)) {
        rule.localeMappings = *list;
    }
    return rule;
}

URLLocalizationRule::Loaded URLLocalizationRule::load(const UserDefaults& d) {
    Loaded loaded;
    QString error;
    const auto array = storedArray(d, &error);
    if (!array) {
        if (!error.isEmpty()) {
            Log::error(Log::Category::settings,
                       QStringLiteral("Failed to decode URL localization rules"),
                       LogError(QStringLiteral("URLLocalizationRule"), 1, error),
                       {{QStringLiteral("error"), error}});
            loaded.problems.append({-1, error});
        }
        return loaded;
    }
    for (qsizetype i = 0; i < array->size(); ++i) {
        try {
            loaded.rules.append(fromJson(array->at(i)));
        } catch (const std::exception& e) {
            const QString what = QString::fromStdString(e.what());
            Log::error(
                Log::Category::settings, QStringLiteral("Failed to decode URL localization rule"),
                LogError(QStringLiteral("URLLocalizationRule"), 1, what),
                {{QStringLiteral("error"), what}, {QStringLiteral("index"), QString::number(i)}});
            loaded.problems.append({i, what});
        }
    }
    return loaded;
}

QList<URLLocalizationRule> URLLocalizationRule::loadAll(const UserDefaults& d) {
    return load(d).rules;
}

bool URLLocalizationRule::saveAll(const QList<URLLocalizationRule>& rules, UserDefaults& d) {
    QJsonArray array;
    for (const URLLocalizationRule& rule : rules) {
        array.append(rule.toJson());
    }
    QString error;
    if (const auto stored = storedArray(d, &error)) {
        for (const QJsonValue& value : *stored) {
            try {
                fromJson(value);
            } catch (const std::exception&) {
                array.append(value);
            }
        }
    }
    const QByteArray data = QJsonDocument(array).toJson(QJsonDocument::Compact);
    try {
        d.setValue(key(TranslationPreferenceKeys::urlLocalizationRules), data);
    } catch (const std::exception& e) {
        const QString what = QString::fromStdString(e.what());
        Log::error(Log::Category::settings,
                   QStringLiteral("Failed to encode URL localization rules"), LogError(e),
                   {{QStringLiteral("error"), what}});
        return false;
    }
    return true;
}

QList<URLLocalizationRule> URLLocalizationRule::activeRules(const UserDefaults& d) {
    if (!TranslationPreferences::urlLocalizationEnabled(d)) {
        return {};
    }
    QList<URLLocalizationRule> out;
    for (const URLLocalizationRule& rule : loadAll(d)) {
        if (rule.isEnabled) {
            out.append(rule);
        }
    }
    return out;
}

std::optional<LocalizationConfigFile> LocalizationConfigFile::decode(const QByteArray& data,
                                                                     QString* error) {
    try {
        QJsonParseError parse;
        const QJsonDocument document = QJsonDocument::fromJson(data, &parse);
        if (parse.error != QJsonParseError::NoError) {
            fail(parse.errorString());
        }
        if (!document.isObject()) {
            fail(QStringLiteral("the file is not a JSON object"));
        }
        const QJsonValue rules = document.object().value(QStringLiteral("rules"));
        if (!rules.isArray()) {
            fail(rules.isUndefined() ? QStringLiteral("missing \"rules\"")
                                     : QStringLiteral("\"rules\" is not an array"));
        }
        LocalizationConfigFile file;
        for (const QJsonValue& value : rules.toArray()) {
            if (!value.isObject()) {
                fail(QStringLiteral("a rule is not a JSON object"));
            }
            const QJsonObject o = value.toObject();
            RuleEntry entry;
            entry.name = requiredString(o, QStringLiteral("name"));
            entry.domain = requiredString(o, QStringLiteral("domain"));
            const QJsonValue enabled = o.value(QStringLiteral("enabled"));
            if (enabled.isBool()) {
                entry.enabled = enabled.toBool();
            } else if (!enabled.isUndefined() && !enabled.isNull()) {
                fail(QStringLiteral("\"enabled\" is not a Boolean"));
            }
            const auto mappings = mappingObject(o.value(QStringLiteral("mappings")));
            if (!mappings) {
                fail(QStringLiteral("\"mappings\" is not an object of strings"));
            }
            entry.mappings = *mappings;
            file.rules.append(entry);
        }
        return file;
    } catch (const std::exception& e) {
        if (error) {
            *error = QString::fromStdString(e.what());
        }
        return std::nullopt;
    }
}

QByteArray LocalizationConfigFile::encode() const {
    QJsonArray array;
    for (const RuleEntry& entry : rules) {
        QJsonObject mappings;
        for (const LocaleMapping& m : entry.mappings) {
            mappings.insert(m.languageId, m.locale);
        }
        QJsonObject o{{QStringLiteral("name"), entry.name},
                      {QStringLiteral("domain"), entry.domain},
                      {QStringLiteral("mappings"), mappings}};
        if (entry.enabled) {
            o.insert(QStringLiteral("enabled"), *entry.enabled);
        }
        array.append(o);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("rules"), array}})
        .toJson(QJsonDocument::Compact);
}

QList<URLLocalizationRule> LocalizationConfigFile::decodeRules(const QList<RuleEntry>& entries) {
    QList<URLLocalizationRule> out;
    for (const RuleEntry& entry : entries) {
        const QString name = entry.name.trimmed();
        const QString domain = entry.domain.trimmed();
        if (name.isEmpty() || domain.isEmpty() || entry.mappings.isEmpty()) {
            continue;
        }
        URLLocalizationRule rule;
        rule.id = QUuid::createUuid();
        rule.isEnabled = entry.enabled.value_or(true);
        rule.name = name;
        rule.domainPattern = domain;
        rule.localeMappings = entry.mappings;
        sortByLanguage(rule.localeMappings);
        out.append(rule);
    }
    return out;
}

} // namespace penwick

namespace penwick {

std::optional<QString> URLLocalizationRule::normalizedDomain(const QString& domain) {
    const QString host = domain.trimmed();
    static const QRegularExpression allowed(QStringLiteral("^[\\p{L}\\p{M}\\p{N}.-]+$"));
    if (host.isEmpty() || host.size() > 253 || !allowed.match(host).hasMatch() ||
        host.startsWith(QLatin1Char('.')) || host.endsWith(QLatin1Char('.')) ||
        host.contains(QStringLiteral(".."))) {
        return std::nullopt;
    }
    const QByteArray ace = QUrl::toAce(host);
    if (ace.isEmpty()) {
        return std::nullopt;
    }
    return QString::fromLatin1(ace).toLower();
}

bool URLLocalizationRule::isValidLocale(const QString& locale) {
    static const QRegularExpression segment(QStringLiteral("^[A-Za-z0-9._-]{1,35}$"));
    return segment.match(locale).hasMatch() && locale != QStringLiteral(".") &&
           locale != QStringLiteral("..");
}

std::optional<URLLocalizationRule> URLLocalizationRule::validated(const URLLocalizationRule& rule) {
    const auto domain = normalizedDomain(rule.domainPattern);
    if (!domain) {
        return std::nullopt;
    }
    URLLocalizationRule out = rule;
    out.domainPattern = *domain;
    out.localeMappings.clear();
    for (const LocaleMapping& mapping : rule.localeMappings) {
        if (!mapping.languageId.isEmpty() && isValidLocale(mapping.locale)) {
            out.localeMappings.append(mapping);
        }
    }
    if (out.localeMappings.isEmpty()) {
        return std::nullopt;
    }
    return out;
}

} // namespace penwick
