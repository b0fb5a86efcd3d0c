#pragma once

#include <QByteArray>
#include <QString>
#include <QtPlugin>

#include <utility>
#include <vector>

namespace penwick {

// Phone number detection (libphonenumber) as the program opens it at the first scan: a module of
// its own ("penwick-phonenumbers.so"), so that the library and its metadata stay out of
// start-up. Thread-safe.
class PhoneNumberModule {
public:
    virtual ~PhoneNumberModule() = default;
    // The valid numbers in `utf8` for `region` (a two-letter country), as [start, end) byte
    // offsets in order.
    virtual std::vector<std::pair<qsizetype, qsizetype>> find(const QByteArray& utf8,
                                                              const QString& region) const = 0;
};

} // namespace penwick

#define PenwickPhoneNumberModule_iid "app.penwick.PhoneNumberModule/1"
Q_DECLARE_INTERFACE(penwick::PhoneNumberModule, PenwickPhoneNumberModule_iid)
