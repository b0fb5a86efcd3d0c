#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

class QTextDocument;

namespace penwick {
class AttributedText;
}

// Small self-contained helpers shared by several subsystems.

namespace penwick {

// The SHA-256 digest of the text's UTF-8 bytes as 64 lower-case hexadecimal characters. Analytics
// events identify a stored template or collection by this digest of its persistent identifier.
QString sha256Hex(QStringView text);
// The digest that stands for a stored record in analytics: of "<entity>/p<row>", so every sender
// names the same record alike.
QString analyticsIdentifier(QStringView entity, qint64 rowId);

// Whether rich text holds at least one attachment (an image or other embedded object).
bool containsAttachment(const QTextDocument& document);
bool containsAttachment(const AttributedText& text);

namespace ChannelIcon {
// The icon asset of a writing channel: an application id, or "web." followed by a web host. A
// web host matches a known service's host itself or any subdomain of it.
std::optional<QString> assetName(const std::optional<QString>& channelIdentifier);
} // namespace ChannelIcon

// The name shown for the website a writing sample came from; the host itself when unknown.
QString serviceDisplayName(const QString& host);

// Whether `host` is `domain` or a subdomain of it ("support.acme.zendesk.com" of "zendesk.com").
bool hostMatchesDomain(QStringView host, QStringView domain);

} // namespace penwick
