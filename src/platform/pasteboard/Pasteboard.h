#pragma once

#include "foundation/Scheduler.h"
#include "foundation/Task.h"
#include "platform/pasteboard/PasteboardItem.h"
#include "platform/pasteboard/X11SelectionOwner.h"

#include <QObject>

namespace penwick {

// The general pasteboard (the CLIPBOARD selection on X11). Writing replaces all of it at once;
// reading returns every flavour, which is also how callers save it to put it back later.
//
// While the program's own data is on it, the program owns the selection and answers other
// programs' requests for it; each request answered is a delivery. A paste posted into another
// program has landed when that program, the paste target, fetched the data: only its requests
// are target deliveries (a clipboard manager fetches every new content first).
//
// X11 also has PRIMARY, the selection the xterm family pastes with Shift+Insert and where a
// terminal's selected text is; without it (Wayland, memory) the PRIMARY methods do nothing.
class Pasteboard : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Grows by at least one with every change of content, the program's own writes included.
    virtual qint64 changeCount() const = 0;
    // Every flavour of the content now; empty when the pasteboard is. Reading another
    // program's content asks that program for each flavour.
    virtual PasteboardItem contents() const = 0;
    virtual QStringList types() const = 0;
    virtual std::optional<QByteArray> data(const QString& type) const = 0;
    std::optional<QString> string() const;

    // Clears the pasteboard and puts `item` on it.
    virtual void write(const PasteboardItem& item) = 0;
    virtual void clear() = 0;

    // Whether the content is the program's own (written by write()).
    virtual bool ownsContents() const = 0;
    // Whether the display server has handled the program's writes so far. A Wayland
    // compositor takes a write a moment after it is made: a paste key sent before that may
    // paste what was there before.
    virtual bool writesTaken() const { return true; }
    // How many requests of other programs for the program's own content were answered.
    virtual qint64 deliveryCount() const = 0;

    // The paste target: its fetches of CLIPBOARD or PRIMARY are target deliveries. Without one
    // (and where the requestor cannot be told) every delivery is.
    virtual void setPasteTarget(std::optional<PasteTarget> target) { Q_UNUSED(target); }
    virtual qint64 targetDeliveryCount() const { return deliveryCount(); }

    virtual bool hasPrimary() const { return false; }
    virtual PasteboardItem primaryContents() const { return {}; }
    virtual void writePrimary(const PasteboardItem& item) { Q_UNUSED(item); }
    // Leaves PRIMARY to nobody when the program's content is on it.
    virtual void releasePrimary() {}
    virtual bool ownsPrimary() const { return false; }
    // Whether PRIMARY belongs to `target`'s program now (it has text selected there).
    virtual bool primaryIsHeldBy(const PasteTarget& target) const {
        Q_UNUSED(target);
        return false;
    }
    // Another program's PRIMARY, the flavours of `types` it offers ("text/plain" in whatever
    // text type it has), read without holding up the main thread: a program slow to answer, or
    // one that never does, costs the read (empty after `maxWait`), nothing else. With `heldBy`,
    // only when that program holds it (empty otherwise), which is asked off the main thread too.
    virtual Task<PasteboardItem> readPrimary(Scheduler& scheduler, QStringList types,
                                             Duration maxWait,
                                             std::optional<PasteTarget> heldBy = std::nullopt);
    // Whether CLIPBOARD belongs to `target`'s program now (it copied, or took its own paste).
    virtual bool clipboardIsHeldBy(const PasteTarget& target) const {
        Q_UNUSED(target);
        return false;
    }

    // Resumes when another program has fetched the program's content more than `sinceCount`
    // times in all (true), or after `maxWait` (false), whichever comes first.
    Task<bool> waitForDelivery(Scheduler& scheduler, qint64 sinceCount, Duration maxWait);
    // The same for target deliveries.
    Task<bool> waitForTargetDelivery(Scheduler& scheduler, qint64 sinceCount, Duration maxWait);
    // Resumes when the change count has passed `sinceCount` (true), or after `maxWait` (false),
    // whichever comes first: how a caller learns that another program's copy has landed.
    Task<bool> waitForChange(Scheduler& scheduler, qint64 sinceCount, Duration maxWait);

    // Before a paste key goes to an X11 program: resumes once X11's `selection` has a new owner
    // since the program's last write of it (true), or after `maxWait` (false). Only where another
    // program carries the writes to X11 (the compositor's XWayland bridge, which takes the
    // selection a moment after the Wayland one changed); elsewhere at once.
    Task<bool> waitForX11Owner(Scheduler& scheduler, X11Selection selection, Duration maxWait);
    // Whether another program carries the writes to X11, as above.
    bool bridgedToX11() const { return m_bridgedToX11; }

signals:
    // The content changed, by the program or by another one.
    void changed();
    // Another program fetched flavour `type` of the program's own content.
    void delivered(const QString& type);
    // The paste target fetched flavour `type` (after delivered()).
    void targetDelivered(const QString& type);
    // X11 named a new owner of a selection the pasteboard's writes reach X11 through.
    void x11OwnerChanged();

protected:
    // For a pasteboard whose writes reach X11 programs through another program's bridge: each
    // write of `selection` is told, and each new owner X11 names for it.
    void setBridgedToX11(bool bridged) { m_bridgedToX11 = bridged; }
    void noteX11Write(X11Selection selection);
    void noteX11Owner(X11Selection selection);

private:
    bool m_bridgedToX11 = false;
    qint64 m_x11Owners[2] = {0, 0};
    qint64 m_x11OwnersAtWrite[2] = {0, 0};
};

} // namespace penwick
