#pragma once

#include "platform/pasteboard/Pasteboard.h"

#include <memory>

namespace penwick {

class X11SelectionWatch;

// The clipboard of a Wayland session through the compositor's data-control protocol (wlroots
// compositors and KWin have it; GNOME does not), which lets a program with no window of its own
// set and read the seat's selection and primary selection. There the program's content must be
// offered from the Wayland side: the compositors refuse an X11 client's clipboard while a
// Wayland window is in front. Main thread only; the Wayland connection runs on a thread of its
// own.
//
// Wayland does not say who fetched the content, so every fetch counts as the paste target's
// (a clipboard manager fetching it first counts too).
//
// X11 programs under XWayland read it through the compositor's bridge, which takes the X11
// selection a moment after the Wayland one changed: with `watchXWayland`, the pasteboard hears
// XWayland's selection owners (waitForX11Owner) on DISPLAY.
class WaylandPasteboard final : public Pasteboard {
    Q_OBJECT
public:
    // Other programs' content is read up to this many bytes in all, and each flavour for at most
    // this long.
    static constexpr qsizetype MaxContentsBytes = 64 * 1024 * 1024;
    static constexpr int ReadLimitMs = 1000;

    // Connects to the compositor of WAYLAND_DISPLAY (or `display`) and waits, briefly, for
    // its answer; isAvailable() says whether it offers the protocol.
    explicit WaylandPasteboard(const QByteArray& display = {}, bool watchXWayland = false,
                               QObject* parent = nullptr);
    ~WaylandPasteboard() override;

    bool isAvailable() const;

    qint64 changeCount() const override;
    PasteboardItem contents() const override;
    QStringList types() const override;
    std::optional<QByteArray> data(const QString& type) const override;
    void write(const PasteboardItem& item) override;
    void clear() override;
    bool ownsContents() const override;
    bool writesTaken() const override;
    qint64 deliveryCount() const override;

    bool hasPrimary() const override;
    PasteboardItem primaryContents() const override;
    void writePrimary(const PasteboardItem& item) override;
    void releasePrimary() override;
    bool ownsPrimary() const override;

    // The MIME types offered for `item`: its own, and the plain-text names other toolkits ask
    // for.
    static QStringList offeredTypes(const PasteboardItem& item);

private:
    class Connection;
    std::shared_ptr<Connection> m_connection;
    std::unique_ptr<X11SelectionWatch> m_xwayland;
};

} // namespace penwick
