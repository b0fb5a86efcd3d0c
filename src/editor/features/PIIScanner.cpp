#include "editor/features/PIIScanner.h"

#include "editor/features/NameGazetteer.h"
#include "editor/features/NameTagger.h"
#include "editor/features/PhoneNumberModule.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace penwick {

namespace {

using Finding = PIIEntity;

void addMatches(
    QList<Finding>& into, const QString& text, const QRegularExpression& expression,
    PIICategory category,
    const std::function<std::optional<TextRange>(const QRegularExpressionMatch&)>& accept = {}) {
    if (!expression.isValid())
        return;
    auto it = expression.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        std::optional<TextRange> range = TextRange{match.capturedStart(), match.capturedLength()};
        if (accept)
            range = accept(match);
        if (range && range->length > 0)
            into.append({*range, category, text.mid(range->location, range->length)});
    }
}

// Links end before trailing punctuation and before a closing bracket they did not open.
qsizetype trimmedLinkEnd(const QString& text, qsizetype start, qsizetype end) {
    while (end > start) {
        const QChar last = text.at(end - 1);
        if (QStringLiteral(".,;:!?'\"").contains(last)) {
            --end;
        } else if (last == u')' && QStringView(text).mid(start, end - start).count(u'(') <
                                       QStringView(text).mid(start, end - start).count(u')')) {
            --end;
        } else {
            break;
        }
    }
    return end;
}

bool validDate(int year, int month, int day) {
    if (year < 100)
        year += 2000;
    return QDate::isValid(year, month, day);
}

QString defaultRegion() {
    const QString code = QLocale::territoryToCode(QLocale::system().territory());
    return code.size() == 2 ? code : QStringLiteral("US");
}

} // namespace

PIIScanner::PIIScanner(QString region) : PIIScanner(NameGazetteer::shared(), std::move(region)) {}

ProgramModule<PhoneNumberModule>& PIIScanner::phoneNumberModule() {
    static ProgramModule<PhoneNumberModule> module(PhoneNumberModuleName);
    return module;
}

PIIScanner::PIIScanner(const NameGazetteer& lists, QString region,
                       ProgramModule<PhoneNumberModule>& phoneNumbers)
    : m_lists(lists), m_region(region.isEmpty() ? defaultRegion() : region.toUpper()),
      m_phoneNumbers(phoneNumbers) {}

QList<PIIEntity> PIIScanner::names(const QString& text) const {
    return NameTagger(m_lists).tag(text);
}

QList<PIIEntity> PIIScanner::phoneNumbers(const QString& text) const {
    QList<Finding> found;
    const PhoneNumberModule* engine = m_phoneNumbers.get();
    if (!engine)
        return found;
    const QByteArray utf8 = text.toUtf8();
    // libphonenumber counts in UTF-8 bytes; the editor in UTF-16 units.
    QList<qsizetype> unitAt;
    const bool ascii = utf8.size() == text.size();
    if (!ascii) {
        unitAt.reserve(utf8.size() + 1);
        for (qsizetype unit = 0; unit < text.size(); ++unit) {
            const char32_t c = text.at(unit).unicode();
            const bool pair = text.at(unit).isHighSurrogate() && unit + 1 < text.size();
            const int bytes = pair ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
            for (int b = 0; b < bytes; ++b)
                unitAt.append(unit);
            if (pair)
                ++unit;
        }
        unitAt.append(text.size());
    }
    const auto toUnits = [&](qsizetype byte) {
        return ascii ? byte : unitAt.value(std::min<qsizetype>(byte, unitAt.size() - 1));
    };
    for (const auto& [from, to] : engine->find(utf8, m_region)) {
        const qsizetype start = toUnits(from);
        const qsizetype end = toUnits(to);
        if (end > start)
            found.append(
                {{start, end - start}, PIICategory::phoneNumber, text.mid(start, end - start)});
    }
    return found;
}

QList<PIIEntity> PIIScanner::detect(const QString& text) const {
    QList<Finding> found;
    static const QRegularExpression email(
        QStringLiteral(
            R"((?<![\w.%+-])(?:mailto:)?[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)*\.[A-Za-z]{2,}\b)"),
        QRegularExpression::CaseInsensitiveOption);
    addMatches(found, text, email, PIICategory::email);

    static const QRegularExpression link(
        QStringLiteral(
            R"(\b(?:(?:https?|ftp)://|www\.)[^\s<>"]+|\b(?<![@.])[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)*\.(?:com|org|net|edu|gov|io|co|uk|de|fr|nl|eu|info|biz|app|dev|ai|me|us|ca|au|ch|es|it|se|no|dk|fi|be|at|pl|jp|cn|in|br|ru)\b(?:/[^\s<>"]*)?)"),
        QRegularExpression::CaseInsensitiveOption);
    addMatches(found, text, link, PIICategory::url, [&](const QRegularExpressionMatch& m) {
        const qsizetype end = trimmedLinkEnd(text, m.capturedStart(), m.capturedEnd());
        // The host of an e-mail address is not a link of its own.
        if (m.capturedStart() > 0 && text.at(m.capturedStart() - 1) == u'@')
            return std::optional<TextRange>();
        return std::optional<TextRange>(TextRange{m.capturedStart(), end - m.capturedStart()});
    });

    static const QRegularExpression street(QStringLiteral(
        R"(\b\d{1,5}\s+(?:[A-Z][a-z]+\s+){1,4}(?:Street|St|Avenue|Ave|Road|Rd|Boulevard|Blvd|Lane|Ln|Drive|Dr|Way|Court|Ct|Place|Pl|Terrace|Square|Sq|Parkway|Highway)\b\.?(?:,\s*(?:[A-Z][a-z]+)(?:\s[A-Z][a-z]+)*)?(?:,\s*[A-Z]{2})?(?:\s+\d{5}(?:-\d{4})?)?)"));
    addMatches(found, text, street, PIICategory::address);

    static const QString months = QStringLiteral(
        "(?:Jan(?:uary)?|Feb(?:ruary)?|Mar(?:ch)?|Apr(?:il)?|May|June?|July?|Aug(?:ust)?|"
        "Sep(?:t(?:ember)?)?|Oct(?:ober)?|Nov(?:ember)?|Dec(?:ember)?)");
    static const QString weekday =
        QStringLiteral("(?:(?:Mon|Tue|Wed|Thu|Fri|Sat|Sun)[a-z]*,?\\s+)?");
    static const QRegularExpression iso(QStringLiteral(R"(\b(\d{4})-(\d{1,2})-(\d{1,2})\b)"));
    addMatches(found, text, iso, PIICategory::date, [](const QRegularExpressionMatch& m) {
        return validDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt())
                   ? std::optional<TextRange>(TextRange{m.capturedStart(), m.capturedLength()})
                   : std::nullopt;
    });
    static const QRegularExpression numeric(
        QStringLiteral(R"((?<![\d.])(\d{1,2})([/.])(\d{1,2})\2(\d{4}|\d{2})(?![\d.]))"));
    addMatches(found, text, numeric, PIICategory::date, [](const QRegularExpressionMatch& m) {
        const int a = m.captured(1).toInt(), b = m.captured(3).toInt();
        const int year = m.captured(4).toInt();
        return validDate(year, a, b) || validDate(year, b, a)
                   ? std::optional<TextRange>(TextRange{m.capturedStart(), m.capturedLength()})
                   : std::nullopt;
    });
    static const QRegularExpression written(
        QStringLiteral("\\b%1(?:%2\\.?\\s+\\d{1,2}(?:st|nd|rd|th)?(?:,?\\s+\\d{4})?|\\d{1,2}"
                       "(?:st|nd|rd|th)?\\s+(?:of\\s+)?%2\\.?(?:,?\\s+\\d{4})?|%2\\s+\\d{4})\\b")
            .arg(weekday, months));
    addMatches(found, text, written, PIICategory::date);

    found.append(phoneNumbers(text));
    return found;
}

bool PIIScanner::isValidSsn(QStringView area, QStringView group, QStringView serial) {
    bool ok = false;
    const int number = area.toInt(&ok);
    return ok && number != 0 && number != 666 && number < 900 && group != u"00" &&
           serial != u"0000";
}

bool PIIScanner::passesLuhn(QStringView digits) {
    if (digits.size() < 13)
        return false;
    int sum = 0;
    bool doubled = false;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (!digits.at(i).isDigit())
            return false;
        int digit = digits.at(i).digitValue();
        if (doubled) {
            digit *= 2;
            if (digit > 9)
                digit -= 9;
        }
        sum += digit;
        doubled = !doubled;
    }
    return sum % 10 == 0;
}

bool PIIScanner::passesIbanCheck(QStringView compact) {
    if (compact.size() < 15 || compact.size() > 34)
        return false;
    const QString rearranged = compact.mid(4).toString() + compact.left(4).toString();
    int remainder = 0;
    for (const QChar c : rearranged) {
        int value = 0;
        if (c >= u'0' && c <= u'9')
            value = c.unicode() - u'0';
        else if (c >= u'A' && c <= u'Z')
            value = c.unicode() - u'A' + 10;
        else
            return false;
        remainder = (remainder * (value > 9 ? 100 : 10) + value) % 97;
    }
    return remainder == 1;
}

QList<PIIEntity> PIIScanner::expressions(const QString& text) {
    QList<Finding> found;
    static const QRegularExpression ssn(QStringLiteral(R"(\b(\d{3})-(\d{2})-(\d{4})\b)"));
    addMatches(found, text, ssn, PIICategory::ssn, [](const QRegularExpressionMatch& m) {
        return isValidSsn(m.capturedView(1), m.capturedView(2), m.capturedView(3))
                   ? std::optional<TextRange>(TextRange{m.capturedStart(), m.capturedLength()})
                   : std::nullopt;
    });
    static const QRegularExpression card(QStringLiteral(R"(\b(\d{4}[\s-]?){3}\d{1,4}\b)"));
    addMatches(found, text, card, PIICategory::creditCard, [](const QRegularExpressionMatch& m) {
        QString digits;
        for (const QChar c : m.capturedView())
            if (c.isDigit())
                digits.append(c);
        return digits.size() <= 19 && passesLuhn(digits)
                   ? std::optional<TextRange>(TextRange{m.capturedStart(), m.capturedLength()})
                   : std::nullopt;
    });
    static const QRegularExpression ipv4(QStringLiteral(R"(\b(?:\d{1,3}\.){3}\d{1,3}\b)"));
    addMatches(found, text, ipv4, PIICategory::ipAddress, [](const QRegularExpressionMatch& m) {
        int parts = 0;
        for (const QStringView part : m.capturedView().split(u'.', Qt::SkipEmptyParts)) {
            bool ok = false;
            const int value = part.toInt(&ok);
            if (!ok)
                continue;
            if (value > 255)
                return std::optional<TextRange>();
            ++parts;
        }
        return parts == 4
                   ? std::optional<TextRange>(TextRange{m.capturedStart(), m.capturedLength()})
                   : std::nullopt;
    });
    static const QRegularExpression ipv6(QStringLiteral(
        R"(\b(?:[0-9a-fA-F]{1,4}:){7}[0-9a-fA-F]{1,4}\b|\b(?:[0-9a-fA-F]{1,4}:){1,5}(?::[0-9a-fA-F]{1,4}){1,2}\b|\b(?:[0-9a-fA-F]{1,4}:){1,6}:[0-9a-fA-F]{1,4}\b|\b::(?:[0-9a-fA-F]{1,4}:){0,5}[0-9a-fA-F]{1,4}\b|\b(?:[0-9a-fA-F]{1,4}:){1,7}:\b)"));
    // The forms with digits after "::" come before the bare "x::", or "fe80::1" would be
    // found as "fe80::".
    addMatches(found, text, ipv6, PIICategory::ipAddress);
    // Groups are separated by spaces or tabs only: an IBAN does not run on into the next line.
    static const QRegularExpression iban(
        QStringLiteral(R"(\b[A-Z]{2}\d{2}[ \t]?[\dA-Z]{4}[ \t\dA-Z]*\b)"));
    addMatches(found, text, iban, PIICategory::iban, [](const QRegularExpressionMatch& m) {
        // The expression runs on over following capitals and digits ("… 00 AND"); the IBAN
        // is the longest stretch of its leading groups that passes the check.
        QStringView candidate = m.capturedView();
        while (!candidate.isEmpty()) {
            candidate = candidate.trimmed();
            QString compact = candidate.toString();
            compact.remove(u' ');
            compact.remove(u'\t');
            if (passesIbanCheck(compact))
                return std::optional<TextRange>(TextRange{m.capturedStart(), candidate.size()});
            const qsizetype gap =
                std::max(candidate.lastIndexOf(u' '), candidate.lastIndexOf(u'\t'));
            if (gap <= 0)
                break;
            candidate = candidate.left(gap);
        }
        return std::optional<TextRange>();
    });
    return found;
}

QList<PIIEntity> PIIScanner::scan(const QString& text) const {
    if (text.isEmpty())
        return {};
    QList<Finding> all = names(text);
    all.append(detect(text));
    all.append(expressions(text));
    std::stable_sort(all.begin(), all.end(), [](const Finding& a, const Finding& b) {
        return a.range.location < b.range.location;
    });
    QList<Finding> kept;
    qsizetype keptEnd = 0;
    for (Finding& finding : all) {
        // Sorted by location: only the last kept one can reach into this one.
        if (!kept.isEmpty() && finding.range.location < keptEnd)
            continue;
        keptEnd = finding.range.end();
        kept.append(std::move(finding));
    }
    return kept;
}

} // namespace penwick
