#include "app/ShellFakes.h"

#include "organizations/InviteService.h"

#include <QUrlQuery>

namespace penwick::test {

std::optional<InviteLinkParams> FakeInfrastructure::parseInviteUrl(const QUrl& url) const {

    const QUrlQuery query(url);
    if (url.host() != QStringLiteral("invite") || !query.hasQueryItem(QStringLiteral("token"))) {
        return std::nullopt;
    }
    return InviteLinkParams{query.queryItemValue(QStringLiteral("org")),
                            query.queryItemValue(QStringLiteral("id")),
                            query.queryItemValue(QStringLiteral("token"))};
}

std::optional<QString> FakeInfrastructure::inviteLinkProblem(const QUrl& url) const {
    if (url.host() != QStringLiteral("invite") || parseInviteUrl(url))
        return std::nullopt;
    return QStringLiteral("This invitation link is incomplete.");
}

} // namespace penwick::test
