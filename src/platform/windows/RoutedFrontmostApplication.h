#pragma once

#include "platform/windows/FrontmostApplicationSource.h"

#include <functional>
#include <memory>

namespace penwick {

// The application in front in a Wayland session. X11 sees only XWayland's windows, so while
// the input method says a field of another kind of program has the focus, that program is the
// one in front: it is named by what the input method calls it ("gtk3-im:mousepad" is mousepad).
// An X11 program reached through XIM, or no field at all, leaves the word to X11 (if any).
class RoutedFrontmostApplication final : public FrontmostApplicationSource {
    Q_OBJECT
public:
    // `inputMethodClient`: the input method's name for the program whose field has the focus,
    // or nothing.
    RoutedFrontmostApplication(std::unique_ptr<FrontmostApplicationSource> x11,
                               std::function<std::optional<QString>()> inputMethodClient,
                               QObject* parent = nullptr);

    std::optional<ApplicationIdentity> frontmost() override;
    bool activate(quint32 windowId) override;
    bool activateOwnWindow(quint32 windowId, std::optional<quint32> inputTime = {}) override;

    // The input method's focus (or X11's) moved; tells frontmostChanged() when the program in
    // front is another.
    void inputMethodFocusChanged();

    // The program an input-method client name stands for; nothing for X11 ones (XIM) and names
    // that say no program.
    static std::optional<ApplicationIdentity> identityOfClient(const QString& client);

private:
    std::unique_ptr<FrontmostApplicationSource> m_x11;
    std::function<std::optional<QString>()> m_client;
    std::optional<ApplicationIdentity> m_last;
};

} // namespace penwick
