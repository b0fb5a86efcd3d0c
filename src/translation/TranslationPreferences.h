#pragma once

#include "foundation/UserDefaults.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>

// The translation preferences, read from the user defaults the caller passes in, and the link-
// localisation rules: what a rule is, how the list is stored, which rules are active and the rules
// file the settings window imports.

namespace penwick {

enum class TranslationPasteBehavior { autoReplace, copyOnly };

namespace TranslationPreferenceKeys {
inline constexpr QStringView pasteBehavior = u"translationPasteBehavior";
inline constexpr QStringView headerEnabled = u"translateHeaderEnabled";
inline constexpr QStringView headerTemplate = u"translateHeaderTemplate";
inline constexpr QStringView urlLocalizationEnabled = u"urlLocalizationEnabled";
inline constexpr QStringView urlLocalizationRules = u"urlLocalizationRules";
} // namespace TranslationPreferenceKeys

// Static accessors; each reads afresh on every call and never fails.
class TranslationPreferences {
public:
    static inline const QString defaultHeaderTemplate =
        QStringLiteral("(Translated from: {source_language})");

    // copyOnly only when "copy_only" is stored.
    static TranslationPasteBehavior pasteBehavior(const UserDefaults& d);
    static void setPasteBehavior(TranslationPasteBehavior behavior, UserDefaults& d);
    static QString rawValue(TranslationPasteBehavior behavior);
    // False when absent.
    static bool headerEnabled(const UserDefaults& d);
    // Trimmed; the default when absent or blank. May hold "{source_language}" and
    // "{target_language}".
    static QString headerTemplate(const UserDefaults& d);
    // The master switch of link localisation; false when absent.
    static bool urlLocalizationEnabled(const UserDefaults& d);
};

struct LocaleMapping {
    QString languageId;
    QString locale;

    friend bool operator==(const LocaleMapping&, const LocaleMapping&) = default;
};

// One rule: links to `domainPattern` (compared ignoring case, no subdomains) get the path segment
// of the translation's target language.
struct URLLocalizationRule {
    QUuid id;
    bool isEnabled = true;
    QString name;
    QString domainPattern;
    QList<LocaleMapping> localeMappings;

    friend bool operator==(const URLLocalizationRule&, const URLLocalizationRule&) = default;

    // A rule whose stored form could not be read: its place in the stored list and why.
    struct LoadProblem {
        qsizetype index = 0;
        QString error;
    };
    struct Loaded {
        QList<URLLocalizationRule> rules;
        QList<LoadProblem> problems;
    };

    // The stored rules in stored order. A rule that cannot be read is left out and reported (and
    // logged), and the others still load; data that is not a JSON array gives no rules.
    static Loaded load(const UserDefaults& d);
    static QList<URLLocalizationRule> loadAll(const UserDefaults& d);
    // Stores the list, replacing what was there. Stored rules that could not be read are kept
    // after the given ones, so saving an edit never erases a rule nobody could see.
    static bool saveAll(const QList<URLLocalizationRule>& rules, UserDefaults& d);
    // The enabled stored rules while link localisation is on, else none.
    static QList<URLLocalizationRule> activeRules(const UserDefaults& d);

    QJsonObject toJson() const;
    // Throws std::runtime_error naming what is wrong.
    static URLLocalizationRule fromJson(const QJsonValue& value);

    // What a rule may hold, checked alike wherever a rule comes from (the editor, a rules file)
    // and where links are rewritten, so no text of a rule can reach a link other than as a host
    // and one path segment.
    // The host `domain` names in lower-case ASCII (an international name in its ACE form), or
    // none when it is not a bare host name: a scheme, path, port, user, query, fragment, space
    // or empty label makes it unusable.
    static std::optional<QString> normalizedDomain(const QString& domain);
    // One path segment of letters, digits, "-", "_" and "." (not "." or ".." alone).
    static bool isValidLocale(const QString& locale);
    // The rule as it may be used: its domain normalised and only its valid mappings; none when
    // its domain is unusable or no mapping is left.
    static std::optional<URLLocalizationRule> validated(const URLLocalizationRule& rule);
};

// A rules file the settings window imports: {"rules": [{"name", "domain", "enabled"?,
// "mappings": {language id: locale}}]}.
struct LocalizationConfigFile {
    struct RuleEntry {
        QString name;
        QString domain;
        std::optional<bool> enabled;
        // Language id to locale, in ascending id order.
        QList<LocaleMapping> mappings;

        friend bool operator==(const RuleEntry&, const RuleEntry&) = default;
    };
    QList<RuleEntry> rules;

    // None when the file breaks the format anywhere; `error` then says where.
    static std::optional<LocalizationConfigFile> decode(const QByteArray& data,
                                                        QString* error = nullptr);
    QByteArray encode() const;
    // New rules for the entries that have a name, a domain and a mapping, in file order.
    static QList<URLLocalizationRule> decodeRules(const QList<RuleEntry>& entries);
};

} // namespace penwick
