#include "app/LaunchRequest.h"

#include <array>
#include <utility>

namespace penwick {

namespace {

struct Named {
    LaunchRequest::Action action;
    const char* name;
};

constexpr std::array<Named, 4> kActions{{
    {LaunchRequest::Action::toggleHelper, "toggle-helper"},
    {LaunchRequest::Action::openHelper, "open-helper"},
    {LaunchRequest::Action::closeHelper, "close-helper"},
    {LaunchRequest::Action::showWindow, "show-window"},
}};

} // namespace

QString LaunchRequest::actionName(Action action) {
    for (const Named& named : kActions) {
        if (named.action == action)
            return QString::fromLatin1(named.name);
    }
    return {};
}

QString LaunchRequest::option(Action action) {
    return QStringLiteral("--") + actionName(action);
}

std::optional<LaunchRequest::Action> LaunchRequest::actionNamed(const QString& name) {
    for (const Named& named : kActions) {
        if (name == QLatin1String(named.name))
            return named.action;
    }
    return std::nullopt;
}

LaunchRequest LaunchRequest::parse(const QStringList& arguments) {
    LaunchRequest request;
    for (const QString& argument : arguments) {
        if (argument.startsWith(QLatin1String("--"))) {
            if (const auto action = actionNamed(argument.mid(2)))
                request.actions.append(*action);
            continue;
        }
        const QUrl url(argument, QUrl::StrictMode);
        if (!url.isValid())
            continue;
        const QString scheme = url.scheme().toLower();
        if (scheme == QLatin1String("penwick") || scheme == QLatin1String("https"))
            request.urls.append(url);
    }
    return request;
}

QStringList LaunchRequest::withoutRequests(const QStringList& arguments) {
    QStringList kept;
    for (const QString& argument : arguments) {
        if (parse({argument}).isEmpty())
            kept.append(argument);
    }
    return kept;
}

bool LaunchRequest::onlyHelperActions() const {
    if (actions.isEmpty() || !urls.isEmpty())
        return false;
    for (const Action action : actions) {
        if (action == Action::showWindow)
            return false;
    }
    return true;
}

} // namespace penwick
