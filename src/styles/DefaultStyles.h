#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace penwick {

// The four writing styles a new user starts with, in seeding order: one for the desktop chat
// application and three for help-desk web applications, ten plain-text samples each.
struct DefaultStyle {
    QString name;
    QString channelIdentifier;
    QString channelDisplayName;
    QStringList samples;
};

const std::vector<DefaultStyle>& defaultStyles();

} // namespace penwick
