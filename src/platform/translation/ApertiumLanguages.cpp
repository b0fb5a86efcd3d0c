#include "platform/translation/ApertiumLanguages.h"

#include <array>
#include <utility>

namespace penwick::ApertiumLanguages {

namespace {

struct Code {
    const char16_t* code;
    const char16_t* language;
};

// Apertium codes of the languages Debian's pairs cover, three-letter first.
constexpr std::array kCodes = {
    Code{u"afr", u"af"},  Code{u"af", u"af"},  Code{u"arg", u"an"}, Code{u"an", u"an"},
    Code{u"ast", u"ast"}, Code{u"bel", u"be"}, Code{u"be", u"be"},  Code{u"bre", u"br"},
    Code{u"br", u"br"},   Code{u"bul", u"bg"}, Code{u"bg", u"bg"},  Code{u"cat", u"ca"},
    Code{u"ca", u"ca"},   Code{u"dan", u"da"}, Code{u"da", u"da"},  Code{u"eng", u"en"},
    Code{u"en", u"en"},   Code{u"epo", u"eo"}, Code{u"eo", u"eo"},  Code{u"eus", u"eu"},
    Code{u"eu", u"eu"},   Code{u"fra", u"fr"}, Code{u"fr", u"fr"},  Code{u"frp", u"frp"},
    Code{u"glg", u"gl"},  Code{u"gl", u"gl"},  Code{u"hbs", u"sr"}, Code{u"hbs", u"hr"},
    Code{u"hbs", u"bs"},  Code{u"hin", u"hi"}, Code{u"hi", u"hi"},  Code{u"ind", u"id"},
    Code{u"id", u"id"},   Code{u"isl", u"is"}, Code{u"is", u"is"},  Code{u"ita", u"it"},
    Code{u"it", u"it"},   Code{u"mkd", u"mk"}, Code{u"mk", u"mk"},  Code{u"nld", u"nl"},
    Code{u"nl", u"nl"},   Code{u"nob", u"no"}, Code{u"nob", u"nb"}, Code{u"nor", u"no"},
    Code{u"no", u"no"},   Code{u"nno", u"nn"}, Code{u"oci", u"oc"}, Code{u"oc", u"oc"},
    Code{u"pol", u"pl"},  Code{u"pl", u"pl"},  Code{u"por", u"pt"}, Code{u"pt", u"pt"},
    Code{u"ron", u"ro"},  Code{u"ro", u"ro"},  Code{u"rus", u"ru"}, Code{u"ru", u"ru"},
    Code{u"slv", u"sl"},  Code{u"sl", u"sl"},  Code{u"spa", u"es"}, Code{u"es", u"es"},
    Code{u"srd", u"sc"},  Code{u"sc", u"sc"},  Code{u"swe", u"sv"}, Code{u"sv", u"sv"},
    Code{u"szl", u"szl"}, Code{u"ukr", u"uk"}, Code{u"uk", u"uk"},  Code{u"urd", u"ur"},
    Code{u"ur", u"ur"},   Code{u"zlm", u"ms"}, Code{u"msa", u"ms"}, Code{u"ms", u"ms"},
};

// Debian's Apertium pair packages (the data packages, not the transitional ones).
constexpr std::array<const char16_t*, 46> kPackages = {
    u"apertium-afr-nld", u"apertium-arg-cat", u"apertium-bel-rus", u"apertium-br-fr",
    u"apertium-cat-ita", u"apertium-cat-srd", u"apertium-dan-nor", u"apertium-en-gl",
    u"apertium-eng-cat", u"apertium-eng-spa", u"apertium-eo-ca",   u"apertium-eo-en",
    u"apertium-eo-es",   u"apertium-eo-fr",   u"apertium-es-gl",   u"apertium-es-pt",
    u"apertium-es-ro",   u"apertium-eu-en",   u"apertium-eu-es",   u"apertium-fr-es",
    u"apertium-fra-cat", u"apertium-fra-frp", u"apertium-hbs-eng", u"apertium-hbs-mkd",
    u"apertium-hbs-slv", u"apertium-ind-zlm", u"apertium-isl-eng", u"apertium-isl-swe",
    u"apertium-mkd-bul", u"apertium-mkd-eng", u"apertium-nno-nob", u"apertium-oc-ca",
    u"apertium-oc-es",   u"apertium-oci-fra", u"apertium-pol-szl", u"apertium-por-cat",
    u"apertium-pt-gl",   u"apertium-rus-ukr", u"apertium-spa-arg", u"apertium-spa-ast",
    u"apertium-spa-cat", u"apertium-spa-ita", u"apertium-srd-ita", u"apertium-swe-dan",
    u"apertium-swe-nor", u"apertium-urd-hin",
};

} // namespace

QStringList codesFor(const QString& baseLanguage) {
    QStringList out;
    const QString language = baseLanguage.toLower();
    for (const Code& c : kCodes) {
        if (language == QStringView(c.language)) {
            out.append(QString::fromUtf16(c.code));
        }
    }
    if (out.isEmpty() && !language.isEmpty()) {
        out.append(language);
    }
    return out;
}

std::optional<QString> languageFor(const QString& code) {
    for (const Code& c : kCodes) {
        if (code == QStringView(c.code)) {
            return QString::fromUtf16(c.language);
        }
    }
    return std::nullopt;
}

QString debianPackage(const QString& sourceBase, const QString& targetBase) {
    const QStringList from = codesFor(sourceBase);
    const QStringList to = codesFor(targetBase);
    for (const char16_t* package : kPackages) {
        const QStringList parts = QString::fromUtf16(package).split(u'-');
        if (parts.size() != 3) {
            continue;
        }
        const bool forward = from.contains(parts[1]) && to.contains(parts[2]);
        const bool backward = from.contains(parts[2]) && to.contains(parts[1]);
        if (forward || backward) {
            return QString::fromUtf16(package);
        }
    }
    return {};
}

} // namespace penwick::ApertiumLanguages
