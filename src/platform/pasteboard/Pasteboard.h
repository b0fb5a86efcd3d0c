#pragma once

#include "foundation/Scheduler.h"
#include "foundation/Task.h"
#include "platform/pasteboard/PasteboardItem.h"

#include <QObject>

namespace penwick {

// The general pasteboard (the CLIPBOARD selection on X11). Writing replaces all of it at once;
// reading returns every flavour, which is also how callers save it to put it back later.
//
// While the program's own data is on it, the program owns the selection and answers other
// programs' requests for it; each request answered is a delivery. A paste posted into another
// program has landed when that program fetched the data, which deliveries make visible.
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
    // How many requests of other programs for the program's own content were answered.
    virtual qint64 deliveryCount() const = 0;

    // Resumes when another program has fetched the program's content more than `sinceCount`
    // times in all (true), or after `maxWait` (false), whichever comes first.
    Task<bool> waitForDelivery(Scheduler& scheduler, qint64 sinceCount, Duration maxWait);
    // Resumes when the change count has passed `sinceCount` (true), or after `maxWait` (false),
    // whichever comes first: how a caller learns that another program's copy has landed.
    Task<bool> waitForChange(Scheduler& scheduler, qint64 sinceCount, Duration maxWait);

signals:
    // The content changed, by the program or by another one.
    void changed();
    // Another program fetched flavour `type` of the program's own content.
    void delivered(const QString& type);
};

} // namespace penwick
