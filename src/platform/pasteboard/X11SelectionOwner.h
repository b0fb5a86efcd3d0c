#pragma once

#include "platform/pasteboard/PasteboardItem.h"

#include <QByteArray>
#include <QObject>

#include <memory>
#include <optional>

namespace penwick {

// The two X11 selections the program serves: CLIPBOARD (Ctrl+V) and PRIMARY (the middle button,
// and Shift+Insert in the xterm family).
enum class X11Selection { clipboard, primary };

// The program a paste is for: its window (the one with the focus) and its process. A request
// counts as this program's when its requestor window belongs to the same X client as the window,
// or names the same WM_CLIENT_LEADER or _NET_WM_PID.
struct PasteTarget {
    quint32 windowId = 0;
    qint64 processId = 0;
    friend bool operator==(const PasteTarget&, const PasteTarget&) = default;
};

// One request of another program for the owner's content, answered in full.
struct SelectionTransfer {
    X11Selection selection = X11Selection::clipboard;
    // The flavour served, as a MIME type ("text/plain" for UTF8_STRING, STRING and TEXT).
    QString type;
    quint32 requestor = 0;
    // The paste target's client asked; false for everyone else (clipboard managers).
    bool fromTarget = false;
    qsizetype bytes = 0;
    // The ownership the content was served from (see generation()).
    quint64 generation = 0;
};

// An X11 selection owner of the program's own, on a connection and a thread of its own: it
// answers every SelectionRequest for the content it was given, whatever the main thread is doing
// (Qt's own clipboard code in this process waits for answers with the main thread blocked), and
// reports each answered request with its requestor, so a paste counts as landed only when the
// target fetched it. Large content goes by INCR. While a paste target is set, a selection taken
// from the owner by someone other than the target (a clipboard manager re-owning what it read) is
// taken back at once with the same content, so the target never pastes stale data.
//
// Methods are called from one thread (the main thread); they wait for the owner's thread, which
// answers within a round trip to the server. The connection is made on the owner's thread, so
// the constructor returns at once; a method called before it is up waits for it.
class X11SelectionOwner final : public QObject {
    Q_OBJECT
public:
    // Content above this many bytes goes by INCR, in chunks of IncrChunk bytes: well below the
    // core protocol's largest request, so no server or requestor needs BIG-REQUESTS.
    static constexpr qsizetype IncrThreshold = 192 * 1024;
    static constexpr qsizetype IncrChunk = 64 * 1024;
    // How often a selection is taken back from others during one paste.
    static constexpr int MaxReclaims = 3;

    // Connects to `display` (DISPLAY when empty), on the owner's thread.
    explicit X11SelectionOwner(const QByteArray& display = {}, QObject* parent = nullptr);
    ~X11SelectionOwner() override;

    // Whether the owner reached the X server (waiting until it is known).
    bool isConnected() const;
    // The window the program owns selections with (none without a connection).
    quint32 windowId() const;

    // Serves `item` as `selection` from now on; false when the server did not make the program
    // its owner.
    bool own(X11Selection selection, const PasteboardItem& item);
    // Gives `selection` up if the program owns it, leaving it to nobody.
    void release(X11Selection selection);
    // Leaves `selection` to nobody, whoever owns it.
    void clear(X11Selection selection);
    bool owns(X11Selection selection) const;
    // Which of the program's ownerships of `selection` is the latest (each own() makes one).
    quint64 generation(X11Selection selection) const;
    // owns() once the owner's thread has read all the server sent it until now (one round
    // trip): a selection taken away a moment ago is no longer owned, one taken back still is.
    bool ownsNow(X11Selection selection) const;
    // What the program serves as `selection`; empty when it owns it not.
    PasteboardItem content(X11Selection selection) const;

    // Requests from `target`'s client count as the target's; with none, no request does.
    void setTarget(std::optional<PasteTarget> target);
    // Whether `selection` is owned now by a window of `target`'s client.
    bool isOwnedBy(X11Selection selection, const PasteTarget& target) const;

signals:
    // The connection came up or failed: what isConnected() answers from now on, without waiting.
    void connectionKnown(bool connected);
    // A request for content was answered in full (INCR: its last chunk written).
    void transferred(const SelectionTransfer& transfer);
    // Another program asked what `selection` offers (TARGETS) of ownership `generation`.
    void targetsAsked(penwick::X11Selection selection, quint64 generation);
    // Another program took `selection`, and it was not taken back.
    void lost(X11Selection selection);

private:
    class Worker;
    std::unique_ptr<Worker> m_worker;
};

} // namespace penwick

Q_DECLARE_METATYPE(penwick::SelectionTransfer)
