#include "platform/text/RtfPlainText.h"

#include "platform/text/Rtf.h"
#include "platform/text/RtfCodePages.h"
#include "platform/text/RtfControlWords.h"
#include "platform/text/RtfScanner.h"

#include <QByteArrayView>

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
    using rtf::RtfScanner;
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
            int kinds = 0;
            const char* run = p;
            p = RtfScanner::text(p, end, kinds);
            const qsizetype skipped = std::min<qsizetype>(skipping, p - run);
            skipping -= int(skipped);
            if (shown())
                pending.append(run + skipped, (p - run) - skipped);
            continue;
        }
        // A control word or symbol.
        ++p;
        if (p >= end)
            break;
        const bool atGroupStart = std::exchange(groupStart, false);
        if (!RtfScanner::isLetter(*p)) {
            const char symbol = *p++;
            if (symbol == '*' && atGroupStart) {
                if (hiddenFrom == 0)
                    hiddenFrom = depth;
                continue;
            }
            if (symbol == '\'') {
                if (end - p >= 2 && RtfScanner::hexValue(p[0]) >= 0 &&
                    RtfScanner::hexValue(p[1]) >= 0) {
                    if (skipping > 0)
                        --skipping;
                    else if (shown())
                        pending +=
                            char(RtfScanner::hexValue(p[0]) * 16 + RtfScanner::hexValue(p[1]));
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
        rtf::ControlWord control;
        p = RtfScanner::controlWord(p, end, control);
        const QByteArrayView word(control.name.data(), qsizetype(control.name.size()));
        const bool hasParameter = control.hasParameter;
        const long parameter = control.parameter;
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
        const rtf::WordEntry* entry = rtf::RtfControlWords::find(control.name, end);
        if (!entry) {
            continue;
        }
        switch (entry->word) {
        case rtf::Word::Paragraph: // \par, \row
        case rtf::Word::PageBreak: // \page, \sect
        case rtf::Word::LineBreak:
            flush();
            out += QLatin1Char('\n');
            break;
        case rtf::Word::Tab: // \tab, \cell
            flush();
            out += QLatin1Char('\t');
            break;
        case rtf::Word::Special:
            // Dashes, bullets and quotes; the spaces and joiners go unseen.
            if (const char16_t shown[] = {0x2014, 0x2013, 0x2022, 0x2018, 0x2019, 0x201C, 0x201D};
                std::find(std::begin(shown), std::end(shown), entry->argument) != std::end(shown)) {
                flush();
                out += QChar(char16_t(entry->argument));
            }
            break;
        default:
            break;
        }
    }
    flush();
    // The words of a surrogate pair written as two \u are whole again; a lone half goes.
    const auto surrogate =
        std::find_if(out.cbegin(), out.cend(), [](QChar c) { return c.isSurrogate(); });
    QString valid;
    if (surrogate == out.cend()) {
        valid = std::move(out);
    } else {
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
    }
    while (valid.endsWith(QLatin1Char('\n')))
        valid.chop(1);
    return valid;
}

} // namespace penwick
