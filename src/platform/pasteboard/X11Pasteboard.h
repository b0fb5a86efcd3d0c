#pragma once

#include "foundation/SerialWorker.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/pasteboard/X11SelectionOwner.h"
#include "platform/pasteboard/X11SelectionReader.h"

#include <memory>

namespace penwick {

// The pasteboard of an X11 session, CLIPBOARD and PRIMARY. The program's own content is served
// by its own selection owner, which tells who fetched it, so only the paste target's fetches are
// target deliveries; other programs' content is read through QClipboard where Qt draws on this
// X server, else (Qt on Wayland or offscreen, under XWayland) on a connection of its own. Other
// programs' copies are counted as Qt hears of them, so only where Qt draws here. Main thread
// only.
//
// The owner connects on its own thread. Should it not reach the server, the pasteboard works as
// QtPasteboard does from then on (without PRIMARY, and every fetch counting as the target's), and
// says so once with ownerUnreachable().
class X11Pasteboard final : public Pasteboard {
    Q_OBJECT
public:
    // Other programs' content is read up to this many bytes in all (see itemFromMimeData).
    static constexpr qsizetype MaxContentsBytes = 64 * 1024 * 1024;
    // How long a read on the pasteboard's own connection waits for the owner at most.
    static constexpr std::chrono::milliseconds ForeignReadWait{1500};

    // Connects to `display` (DISPLAY when empty), without waiting for the server.
    explicit X11Pasteboard(const QByteArray& display = {}, QObject* parent = nullptr);
    ~X11Pasteboard() override;

    // Whether the selection owner reached the X server (waiting until it is known).
    bool isConnected() const { return m_owner.isConnected(); }

    qint64 changeCount() const override { return m_changeCount; }
    PasteboardItem contents() const override;
    QStringList types() const override;
    std::optional<QByteArray> data(const QString& type) const override;
    void write(const PasteboardItem& item) override;
    void clear() override;
    bool ownsContents() const override;
    // In a Wayland session the compositor carries this clipboard to Wayland programs: it asks
    // what each write offers before it tells them of it, and GNOME's, which keeps a copy of the
    // clipboard for when its owner goes, then reads the text at once. A write counts as taken
    // once that is done.
    void bridgeToWayland(bool compositorKeepsCopy);
    bool writesTaken() const override;
    qint64 deliveryCount() const override;

    void setPasteTarget(std::optional<PasteTarget> target) override;
    qint64 targetDeliveryCount() const override;

    bool hasPrimary() const override;
    PasteboardItem primaryContents() const override;
    void writePrimary(const PasteboardItem& item) override;
    void releasePrimary() override;
    bool ownsPrimary() const override;
    bool primaryIsHeldBy(const PasteTarget& target) const override;
    Task<PasteboardItem> readPrimary(Scheduler& scheduler, QStringList types, Duration maxWait,
                                     std::optional<PasteTarget> heldBy) override;
    bool clipboardIsHeldBy(const PasteTarget& target) const override;

signals:
    // The owner could not reach the server: the pasteboard works as QtPasteboard does.
    void ownerUnreachable();

private:
    void noteChange();
    void onTransferred(const SelectionTransfer& transfer);
    // The stand-in once the owner is known unreachable, else null; waits until it is known.
    Pasteboard* standIn() const;
    // Another program's `selection`, every flavour: through Qt's clipboard where Qt draws on
    // this X server, else (Qt on Wayland, or offscreen) on a connection of the pasteboard's own,
    // as Qt's clipboard is then the compositor's or none.
    PasteboardItem foreign(X11Selection selection) const;
    bool qtReadsThisServer() const;

    class NoticeWatch;

    X11SelectionOwner m_owner;
    QByteArray m_display;
    // Reads other programs' selections on a worker of its own, made at the first read.
    std::unique_ptr<SerialWorker> m_reads;
    std::shared_ptr<X11SelectionReader> m_reader;
    // foreign()'s own connection, where Qt's clipboard is not this server's.
    mutable std::unique_ptr<X11SelectionReader> m_directReader;
    std::unique_ptr<NoticeWatch> m_notices;
    mutable bool m_ownerKnown = false;
    mutable std::unique_ptr<Pasteboard> m_standIn;
    bool m_hasTarget = false;
    qint64 m_changeCount = 0;
    qint64 m_deliveryCount = 0;
    qint64 m_targetDeliveryCount = 0;
    bool m_bridgedToWayland = false;
    bool m_compositorKeepsCopy = false;
    // What the compositor did with the last write: asked what it offers, read it.
    quint64 m_writeGeneration = 0;
    bool m_writeAsked = false;
    bool m_writeRead = false;
};

} // namespace penwick
