#include "settings/TextUtilities.h"

#include "platform/text/AttributedText.h"
#include "platform/text/TextAttributes.h"

#include <QCryptographicHash>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <array>
#include <utility>

namespace penwick {

namespace {

struct HostName {
    QStringView host;
    QStringView name;
};

constexpr std::array<HostName, 5> kWebHostAssets = {{
    {u"linkedin.com", u"Icons/channel-linkedin"},
    {u"zendesk.com", u"Icons/channel-zendesk"},
    {u"intercom.com", u"Icons/channel-intercom"},
    {u"intercom.io", u"Icons/channel-intercom"},
    {u"slack.com", u"Icons/channel-slack"},
}};

constexpr std::array<HostName, 7> kExactAssets = {{
    {u"com.tinyspeck.slackmacgap", u"Icons/channel-slack"},
    {u"web.linkedin.com", u"Icons/channel-linkedin"},
    {u"web.zendesk.com", u"Icons/channel-zendesk"},
    {u"web.intercom.com", u"Icons/channel-intercom"},
    {u"web.slack.com", u"Icons/channel-slack"},
    {u"web.app.slack.com", u"Icons/channel-slack"},
    {u"web.intercom.io", u"Icons/channel-intercom"},
}};

constexpr std::array<HostName, 28> kServiceNames = {{
    {u"linkedin.com", u"LinkedIn"},      {u"zendesk.com", u"Zendesk"},
    {u"intercom.com", u"Intercom"},      {u"intercom.io", u"Intercom"},
    {u"app.slack.com", u"Slack"},        {u"slack.com", u"Slack"},
    {u"mail.google.com", u"Gmail"},      {u"outlook.live.com", u"Outlook"},
    {u"outlook.office.com", u"Outlook"}, {u"outlook.office365.com", u"Outlook"},
    {u"discord.com", u"Discord"},        {u"web.whatsapp.com", u"WhatsApp"},
    {u"web.telegram.org", u"Telegram"},  {u"twitter.com", u"Twitter / X"},
    {u"x.com", u"Twitter / X"},          {u"notion.so", u"Notion"},
    {u"notion.com", u"Notion"},          {u"linear.app", u"Linear"},
    {u"github.com", u"GitHub"},          {u"salesforce.com", u"Salesforce"},
    {u"force.com", u"Salesforce"},       {u"hubspot.com", u"HubSpot"},
    {u"freshdesk.com", u"Freshdesk"},    {u"helpspot.com", u"HelpSpot"},
    {u"atlassian.net", u"Atlassian"},    {u"stripe.com", u"Stripe"},
    {u"shopify.com", u"Shopify"},        {u"myshopify.com", u"Shopify"},
}};

} // namespace

QString sha256Hex(QStringView text) {
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex());
}

QString analyticsIdentifier(QStringView entity, qint64 rowId) {
    return sha256Hex(QStringLiteral("%1/p%2").arg(entity).arg(rowId));
}

bool containsAttachment(const QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat() || format.objectType() != QTextFormat::NoObject) {
                return true;
            }
        }
    }
    return false;
}

bool containsAttachment(const AttributedText& text) {
    bool found = false;
    text.enumerateAttribute(TextKey::Attachment, text.fullRange(),
                            [&found](const QVariant& value, TextRange) {
                                found = value.userType() == qMetaTypeId<TextAttachment>();
                                return !found; // stop at the first attachment
                            });
    return found;
}

bool hostMatchesDomain(QStringView host, QStringView domain) {
    if (host == domain) {
        return true;
    }
    return host.size() > domain.size() && host.endsWith(domain) &&
           host.at(host.size() - domain.size() - 1) == u'.';
}

std::optional<QString> ChannelIcon::assetName(const std::optional<QString>& channelIdentifier) {
    if (!channelIdentifier) {
        return std::nullopt;
    }
    const QString& id = *channelIdentifier;
    for (const HostName& row : kExactAssets) {
        if (id == row.host) {
            return row.name.toString();
        }
    }
    if (!id.startsWith(QLatin1String("web."))) {
        return std::nullopt;
    }
    const QStringView host = QStringView(id).mid(4);
    for (const HostName& row : kWebHostAssets) {
        if (hostMatchesDomain(host, row.host)) {
            return row.name.toString();
        }
    }
    return std::nullopt;
}

QString serviceDisplayName(const QString& host) {
    for (const HostName& row : kServiceNames) {
        if (hostMatchesDomain(host, row.host)) {
            return row.name.toString();
        }
    }
    return host;
}

} // namespace penwick
