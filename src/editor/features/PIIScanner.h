#pragma once

#include "editor/features/PIIEntity.h"
#include "foundation/ProgramModule.h"

#include <QList>
#include <QString>

namespace penwick {

class NameGazetteer;
class PhoneNumberModule;

// Finds personal data in a text. It holds no state that changes, so one scanner may scan on
// any thread, also on several at once. Three sources, in this order of precedence:
// 1. names of people, organisations and places (NameTagger over the gazetteer's lists);
// 2. the detector: e-mail addresses and links (an address or a "mailto:" link is `email`, any
//    other link `url`), street addresses, dates, and phone numbers as libphonenumber finds them
//    for the scanner's region (its module, opened at the first scan; without it no phone number
//    is found);
// 3. expressions with checks: social-security numbers (no area 000, 666 or 900+, no group 00,
//    no serial 0000), card numbers (13 to 19 digits passing Luhn), IPv4 addresses (four
//    octets up to 255) and IPv6 addresses, IBANs (15 to 34 characters passing mod 97).
// Findings come ordered by location without overlaps; where two overlap the one that starts
// first stays, and at one location the earlier source wins.
class PIIScanner {
public:
    // `region`: the two-letter country whose phone numbers need no country code; empty takes
    // the system locale's, or "US".
    static inline const QString PhoneNumberModuleName = QStringLiteral("penwick-phonenumbers");
    // The process's one phone number module.
    static ProgramModule<PhoneNumberModule>& phoneNumberModule();

    explicit PIIScanner(QString region = {});
    PIIScanner(const NameGazetteer& lists, QString region,
               ProgramModule<PhoneNumberModule>& phoneNumbers = phoneNumberModule());

    QList<PIIEntity> scan(const QString& text) const;

    // The steps on their own, for their tests.
    QList<PIIEntity> names(const QString& text) const;
    QList<PIIEntity> detect(const QString& text) const;
    static QList<PIIEntity> expressions(const QString& text);

    static bool passesLuhn(QStringView digits);
    static bool passesIbanCheck(QStringView compact);
    static bool isValidSsn(QStringView area, QStringView group, QStringView serial);

    const QString& region() const { return m_region; }

private:
    QList<PIIEntity> phoneNumbers(const QString& text) const;

    const NameGazetteer& m_lists;
    QString m_region;
    ProgramModule<PhoneNumberModule>& m_phoneNumbers;
};

} // namespace penwick
