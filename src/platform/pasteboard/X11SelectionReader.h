#pragma once

#include "platform/pasteboard/PasteboardItem.h"
#include "platform/pasteboard/X11SelectionOwner.h"

#include <QByteArray>
#include <QStringList>

#include <chrono>
#include <memory>

namespace penwick {

// Reads another program's selection on a connection of its own, blocking only the thread that
// calls it: for a worker, so that an owner slow to answer (or one that never does) holds up
// nobody else. Each read asks the owner which flavours it offers and fetches those of `types`
// it has (large ones by INCR), every one before `maxWait` runs out; what came by then is the
// answer. Flavours come back under their MIME types, text as UTF-8: "text/plain" is read from
// UTF8_STRING (else the plain text types the owner names), and HTML in UTF-16 is recoded.
//
// One thread at a time. The connection is made at the first read and kept.
class X11SelectionReader {
public:
    // `display`: DISPLAY when empty.
    explicit X11SelectionReader(QByteArray display = {});
    ~X11SelectionReader();
    X11SelectionReader(const X11SelectionReader&) = delete;
    X11SelectionReader& operator=(const X11SelectionReader&) = delete;

    // Empty when nobody owns `selection`, the server cannot be reached, or nothing came in time.
    // Flavours beyond `maxBytes` in all are left out. No `types`: every flavour it offers under
    // a MIME type.
    PasteboardItem read(X11Selection selection, const QStringList& types,
                        std::chrono::milliseconds maxWait, qsizetype maxBytes);

private:
    class Connection;
    QByteArray m_display;
    std::unique_ptr<Connection> m_connection;
};

} // namespace penwick
