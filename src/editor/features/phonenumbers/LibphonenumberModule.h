#pragma once

#include "editor/features/PhoneNumberModule.h"

#include <QObject>

namespace penwick {

// The phone number module's root object, over libphonenumber.
class LibphonenumberModule final : public QObject, public PhoneNumberModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PenwickPhoneNumberModule_iid)
    Q_INTERFACES(penwick::PhoneNumberModule)
public:
    using QObject::QObject;
    std::vector<std::pair<qsizetype, qsizetype>> find(const QByteArray& utf8,
                                                      const QString& region) const override;
};

} // namespace penwick
