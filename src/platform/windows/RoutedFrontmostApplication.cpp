#include "platform/windows/RoutedFrontmostApplication.h"

#include <QRegularExpression>

namespace penwick {

RoutedFrontmostApplication::RoutedFrontmostApplication(
    std::unique_ptr<FrontmostApplicationSource> x11,
    std::function<std::optional<QString>()> inputMethodClient, QObject* parent)
    : FrontmostApplicationSource(parent), m_x11(std::move(x11)),
      m_client(std::move(inputMethodClient)) {
    m_last = frontmost();
    if (m_x11) {
        connect(m_x11.get(), &FrontmostApplicationSource::frontmostChanged, this,
                &RoutedFrontmostApplication::inputMethodFocusChanged);
    }
}

std::optional<ApplicationIdentity>
RoutedFrontmostApplication::identityOfClient(const QString& client) {
    // "gtk3-im:mousepad", "gtk4-im:gedit", "gtk-im:name": a toolkit's module and the program.
    static const QRegularExpression named(QStringLiteral("^gtk[0-9]*-im:([A-Za-z0-9._+-]{1,80})$"));
    const QRegularExpressionMatch match = named.match(client);
    if (!match.hasMatch())
        return std::nullopt;
    ApplicationIdentity identity;
    identity.wmInstance = match.captured(1);
    identity.wmClass = match.captured(1);
    return identity;
}

std::optional<ApplicationIdentity> RoutedFrontmostApplication::frontmost() {
    if (const std::optional<QString> client = m_client ? m_client() : std::nullopt) {
        // XIM clients are X11 windows: X11 knows them better.
        if (!client->startsWith(QLatin1String("xim"))) {
            if (auto identity = identityOfClient(*client)) {
                // The same program in an X11 window: X11 names its window and process too.
                const auto x11 = m_x11 ? m_x11->frontmost() : std::nullopt;
                if (x11 &&
                    (x11->wmInstance.compare(identity->wmInstance, Qt::CaseInsensitive) == 0 ||
                     x11->wmClass.compare(identity->wmClass, Qt::CaseInsensitive) == 0))
                    return x11;
                return identity;
            }
            // A field of a program the input method does not name (Qt's, a Wayland relay):
            // not the XWayland window X11 last saw.
            return ApplicationIdentity{};
        }
    }
    return m_x11 ? m_x11->frontmost() : std::nullopt;
}

bool RoutedFrontmostApplication::activate(quint32 windowId) {
    return m_x11 && m_x11->activate(windowId);
}

bool RoutedFrontmostApplication::activateOwnWindow(quint32 windowId,
                                                   std::optional<quint32> inputTime) {
    return m_x11 && m_x11->activateOwnWindow(windowId, inputTime);
}

void RoutedFrontmostApplication::inputMethodFocusChanged() {
    // The input method tells the same field again (its content type, a window of its own):
    // only another program in front is a change.
    const std::optional<ApplicationIdentity> now = frontmost();
    if (now == m_last)
        return;
    m_last = now;
    emit frontmostChanged();
}

} // namespace penwick
