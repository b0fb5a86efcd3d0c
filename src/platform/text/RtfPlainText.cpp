#include "platform/text/RtfPlainText.h"

#include "platform/text/Rtf.h"
#include "platform/text/RtfCodePages.h"

#include <QByteArrayView>

#include <cctype>
#include <cstring>

namespace penwick {

namespace {

// Destinations whose words are not the document's.
bool isHiddenDestination(QByteArrayView word) {
    static constexpr const char* kHidden[] = {
        "fonttbl",
        "colortbl",
        "stylesheet",
        "info",
        "pict",
        "object",
        "header",
        "footer",
        "headerl",
        "headerr",
        "headerf",
        "footerl",
        "footerr",
        "footerf",
        "listtable",
        "listoverridetable",
        "generator",
        "themedata",
        "colorschememapping",
        "datastore",
        "latentstyles",
        "rsidtbl",
        "fldinst",
        "xmlnstbl",
        "mmathPr",
        "filetbl",
        "revtbl",
        "bkmkstart",
        "bkmkend",
        "nonshppict",
        "pgdsctbl",
    };
    for (const char* hidden : kHidden) {
        if (word == QByteArrayView(hidden))
            return true;
    }
    return false;
}

} // namespace

std::optional<QString> rtfPlainText(const QByteArray& rtf, qsizetype maxBytes) {
    if (rtf.size() > maxBytes || !RtfReader::looksLikeRtf(rtf))
        return std::nullopt;
    QString out;
    QByteArray pending; // bytes of the document's code page, decoded at each break
    int codePage = 1252;
    const auto flush = [&] {
        if (!pending.isEmpty()) {
            rtf::decodeAppend(pending, codePage, out);
            pending.clear();
        }
    };
    // The depth, and the depth at which a hidden group began (0: nothing hidden).
    qint64 depth = 0;
    qint64 hiddenFrom = 0;
    // Characters to skip after \uN (its ANSI stand-in), as \ucN sets.
    int unicodeSkip = 1;
    int skipping = 0;
    bool groupStart = false;
    const char* p = rtf.constData();
    const char* const end = p + rtf.size();
    const auto shown = [&] { return hiddenFrom == 0; };
    while (p < end) {
        const char c = *p;
        if (c == '{') {
            ++depth;
            groupStart = true;
            ++p;
            continue;
        }
        if (c == '}') {
            if (hiddenFrom != 0 && depth <= hiddenFrom)
                hiddenFrom = 0;
            if (depth > 0)
                --depth;
            groupStart = false;
            ++p;
            continue;
        }
        if (c == '\r' || c == '\n') {
            ++p;
            continue;
        }
        if (c != '\\') {
            groupStart = false;
            if (skipping > 0) {
                --skipping;
            } else if (shown()) {
                pending += c;
            }
            ++p;
            continue;
        }
        // A control word or symbol.
        ++p;
        if (p >= end)
            break;
        const bool atGroupStart = std::exchange(groupStart, false);
        if (!std::isalpha(static_cast<unsigned char>(*p))) {
            const char symbol = *p++;
            if (symbol == '*' && atGroupStart) {
                if (hiddenFrom == 0)
                    hiddenFrom = depth;
                continue;
            }
            if (symbol == '\'') {
                if (end - p >= 2 && std::isxdigit(static_cast<unsigned char>(p[0])) &&
                    std::isxdigit(static_cast<unsigned char>(p[1]))) {
                    const char hex[3] = {p[0], p[1], 0};
                    if (skipping > 0)
                        --skipping;
                    else if (shown())
                        pending += char(std::strtol(hex, nullptr, 16));
                    p += 2;
                }
                continue;
            }
            if (!shown())
                continue;
            flush();
            if (symbol == '~')
                out += QChar(0x00A0);
            else if (symbol == '_')
                out += QChar(0x2011);
            else if (symbol == '\\' || symbol == '{' || symbol == '}')
                out += QLatin1Char(symbol);
            continue;
        }
        const char* wordStart = p;
        while (p < end && std::isalpha(static_cast<unsigned char>(*p)))
            ++p;
        const QByteArrayView word(wordStart, p - wordStart);
        bool hasParameter = false;
        long parameter = 0;
        if (p < end && (*p == '-' || std::isdigit(static_cast<unsigned char>(*p)))) {
            const char* numberStart = p;
            ++p;
            while (p < end && std::isdigit(static_cast<unsigned char>(*p)) && p - numberStart < 11)
                ++p;
            parameter =
                std::strtol(QByteArray(numberStart, p - numberStart).constData(), nullptr, 10);
            hasParameter = true;
        }
        if (p < end && *p == ' ')
            ++p;
        if (word == "bin" && hasParameter && parameter > 0) {
            p += std::min<qint64>(parameter, end - p);
            continue;
        }
        if (atGroupStart && hiddenFrom == 0 && isHiddenDestination(word)) {
            hiddenFrom = depth;
            continue;
        }
        if (word == "ansicpg" && hasParameter) {
            flush();
            codePage = int(parameter);
            continue;
        }
        if (word == "uc" && hasParameter) {
            unicodeSkip = int(std::max(0L, parameter));
            continue;
        }
        if (!shown())
            continue;
        if (word == "u" && hasParameter) {
            flush();
            out += QChar(char16_t(parameter < 0 ? parameter + 65536 : parameter));
            skipping = unicodeSkip;
            continue;
        }
        if (word == "par" || word == "line" || word == "sect" || word == "page" || word == "row") {
            flush();
            out += QLatin1Char('\n');
        } else if (word == "tab" || word == "cell") {
            flush();
            out += QLatin1Char('\t');
        } else if (word == "emdash" || word == "endash" || word == "bullet" || word == "lquote" ||
                   word == "rquote" || word == "ldblquote" || word == "rdblquote") {
            flush();
            static const struct {
                const char* name;
                char16_t character;
            } kSymbols[] = {{"emdash", 0x2014},   {"endash", 0x2013}, {"bullet", 0x2022},
                            {"lquote", 0x2018},   {"rquote", 0x2019}, {"ldblquote", 0x201C},
                            {"rdblquote", 0x201D}};
            for (const auto& symbol : kSymbols) {
                if (word == QByteArrayView(symbol.name))
                    out += QChar(symbol.character);
            }
        }
    }
    flush();
    // The words of a surrogate pair written as two \u are whole again; a lone half goes.
    QString valid;
    valid.reserve(out.size());
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar ch = out.at(i);
        if (ch.isHighSurrogate() && i + 1 < out.size() && out.at(i + 1).isLowSurrogate()) {
            valid += ch;
            valid += out.at(++i);
        } else if (!ch.isSurrogate()) {
            valid += ch;
        }
    }
    while (valid.endsWith(QLatin1Char('\n')))
        valid.chop(1);
    return valid;
}

} // namespace penwick
