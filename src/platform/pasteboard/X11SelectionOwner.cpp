#include "platform/pasteboard/X11SelectionOwner.h"

#include <QHash>
#include <QMetaObject>
#include <QStringList>

#include <xcb/res.h>
#include <xcb/xcb.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <type_traits>

namespace penwick {

namespace {

using SteadyClock = std::chrono::steady_clock;
// A requestor that stops taking chunks of an INCR transfer for this long has given up.
constexpr auto TransferStall = std::chrono::seconds(5);
// How long the program's exit waits for a clipboard manager to take the clipboard over.
constexpr auto HandoffWait = std::chrono::milliseconds(1000);
// The server's clock counts whole milliseconds; once this long has passed since another program
// took a selection, the server's time is surely later than that program's.
constexpr auto ClockTick = std::chrono::milliseconds(3);
constexpr auto ClockPoll = std::chrono::microseconds(250);
// How long a caller waits for the owner's connection to come up; a server that has not answered
// by then counts as unreachable for the rest of the run.
constexpr auto ConnectWait = std::chrono::seconds(5);

// X timestamps wrap around every 49.7 days.
bool isLater(xcb_timestamp_t time, xcb_timestamp_t than) {
    return int32_t(time - than) > 0;
}

template <typename T> struct FreeReply {
    void operator()(T* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply<T>>;

constexpr int indexOf(X11Selection selection) {
    return selection == X11Selection::clipboard ? 0 : 1;
}

} // namespace

class X11SelectionOwner::Worker {
public:
    // Connects on the owner's thread: the constructor returns at once.
    Worker(X11SelectionOwner* owner, const QByteArray& display);
    ~Worker();

    // Waits until the connection is up or has failed (at most ConnectWait).
    bool connected() const;
    // Set before the connection counts as up, never changed.
    xcb_window_t window() const { return connected() ? m_window : XCB_NONE; }

    // Runs `job` on the owner's thread and waits for its result; without the thread, the
    // result's default. A job asked for while the connection comes up waits for it.
    template <typename F> auto call(F job) -> std::invoke_result_t<F> {
        using R = std::invoke_result_t<F>;
        if (!connected()) {
            if constexpr (std::is_void_v<R>)
                return;
            else
                return R{};
        }
        auto task = std::make_shared<std::packaged_task<R()>>(std::move(job));
        auto future = task->get_future();
        {
            const std::lock_guard lock(m_jobsMutex);
            if (!m_running) {
                if constexpr (std::is_void_v<R>)
                    return;
                else
                    return R{};
            }
            m_jobs.push_back([task] { (*task)(); });
        }
        wake();
        return future.get();
    }

    // The mirror the owner's methods read without waiting.
    quint64 generation(X11Selection selection) const { return m_generations[indexOf(selection)]; }
    bool owns(X11Selection selection) const {
        const std::lock_guard lock(m_mirrorMutex);
        return m_mirror[indexOf(selection)].owned;
    }
    PasteboardItem content(X11Selection selection) const {
        const std::lock_guard lock(m_mirrorMutex);
        const Mirror& mirror = m_mirror[indexOf(selection)];
        return mirror.owned ? mirror.item : PasteboardItem();
    }

    // On the owner's thread.
    bool own(X11Selection selection, const PasteboardItem& item);
    void release(X11Selection selection, bool whoeverOwnsIt);
    bool ownsNow(X11Selection selection);
    void setTarget(std::optional<PasteTarget> target);
    bool isOwnedBy(X11Selection selection, const PasteTarget& target);
    // Asks a running clipboard manager to take the clipboard over; `done` is set once it did.
    void handOffToManager(std::promise<void>& done);
    void cancelHandoff() { m_handoff = nullptr; }

private:
    struct Mirror {
        bool owned = false;
        PasteboardItem item;
    };
    struct Selection {
        xcb_atom_t atom = XCB_NONE;
        X11Selection which = X11Selection::clipboard;
        int reclaims = 0;
        // When another program last took the selection from the program: its time, and when the
        // program heard of it.
        xcb_timestamp_t takenAt = XCB_CURRENT_TIME;
        SteadyClock::time_point takenHeard;
    };
    // One INCR transfer: the rest of `data` goes in chunks as the requestor deletes the property.
    struct Incr {
        xcb_window_t requestor = XCB_NONE;
        xcb_atom_t property = XCB_NONE;
        xcb_atom_t type = XCB_NONE;
        QByteArray data;
        qsizetype offset = 0;
        SelectionTransfer report;
        SteadyClock::time_point lastActivity;
    };
    struct Served {
        QString mimeType;
        QByteArray data;
        xcb_atom_t type = XCB_NONE;
    };

    enum class State { connecting, connected, unreachable };

    // The owner's thread: connects, then serves until stopped.
    void start(const QByteArray& display);
    // Connects to `display` and sets up the window and atoms; false when the server cannot be
    // reached (nothing is left open then).
    bool connect(const QByteArray& display);
    void run();
    void wake();
    void runJobs();
    void drainEvents();
    void handle(const xcb_generic_event_t* event);
    void onRequest(const xcb_selection_request_event_t* request);
    void onClear(const xcb_selection_clear_event_t* clear);
    void onPropertyDeleted(xcb_window_t window, xcb_atom_t property);
    void dropStalledTransfers();
    void startIncr(const xcb_selection_request_event_t* request, xcb_atom_t property, Served served,
                   SelectionTransfer report);
    void stopWatching(xcb_window_t requestor);
    void sendNotify(const xcb_selection_request_event_t* request, xcb_atom_t property);
    void report(const SelectionTransfer& transfer);

    Selection* selectionFor(xcb_atom_t atom);
    bool setOwner(Selection& selection);
    // The server's time now, read from the notice of an empty change to a property of the
    // program's window; other events read meanwhile are handled later, in order.
    xcb_timestamp_t serverTime();
    void waitPastLastTaking(const Selection& selection);
    xcb_window_t ownerOf(xcb_atom_t selection);
    bool isTargetWindow(xcb_window_t window);
    bool isClientOf(xcb_window_t window, const PasteTarget& target, xcb_window_t leader);
    // The process of the client that made `window`, from the X-Resource extension; 0 when the
    // server cannot tell (no extension, or a client from another machine).
    quint32 processOfClient(xcb_window_t window);
    quint32 cardinal(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);
    // The first 32-bit value of a property asked for with a length of one.
    quint32 cardinalReply(xcb_get_property_cookie_t cookie);
    xcb_atom_t atom(const QString& name);
    // Interns each of `names` into its field in one batch.
    template <std::size_t N>
    void internAtoms(const std::array<QString, N>& names, const std::array<xcb_atom_t*, N>& fields);
    QString nameOf(xcb_atom_t atom);
    QList<xcb_atom_t> targetsOf(const PasteboardItem& item);
    std::optional<Served> serve(const PasteboardItem& item, xcb_atom_t target);
    void setMirror(X11Selection selection, bool owned, const PasteboardItem& item);

    X11SelectionOwner* m_owner;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_NONE;
    xcb_window_t m_window = XCB_NONE;
    quint32 m_clientMask = 0;
    bool m_hasResources = false;
    xcb_timestamp_t m_lastTime = XCB_CURRENT_TIME;
    std::array<Selection, 2> m_selections;
    std::deque<Incr> m_incr;
    std::deque<Reply<xcb_generic_event_t>> m_deferred;
    std::optional<PasteTarget> m_target;
    xcb_window_t m_targetLeader = XCB_NONE;
    QHash<QString, xcb_atom_t> m_atoms;
    QHash<xcb_atom_t, QString> m_names;
    std::promise<void>* m_handoff = nullptr;

    xcb_atom_t m_targetsAtom = XCB_NONE, m_timestampAtom = XCB_NONE, m_incrAtom = XCB_NONE,
               m_utf8Atom = XCB_NONE, m_textAtom = XCB_NONE, m_plainUtf8Atom = XCB_NONE,
               m_plainAtom = XCB_NONE, m_leaderAtom = XCB_NONE, m_pidAtom = XCB_NONE,
               m_managerAtom = XCB_NONE, m_saveTargetsAtom = XCB_NONE, m_timeAtom = XCB_NONE;

    mutable std::mutex m_mirrorMutex;
    std::array<Mirror, 2> m_mirror;

    mutable std::mutex m_stateMutex;
    mutable std::condition_variable m_stateKnown;
    mutable State m_state = State::connecting;

    std::mutex m_jobsMutex;
    std::deque<std::function<void()>> m_jobs;
    bool m_running = false;
    std::atomic<bool> m_stop = false;
    // Each selection's ownerships so far: what a request was answered from.
    std::array<std::atomic<quint64>, 2> m_generations{};
    int m_wake = -1;
    std::thread m_thread;
};

X11SelectionOwner::Worker::Worker(X11SelectionOwner* owner, const QByteArray& display)
    : m_owner(owner) {
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Until the connection is known, jobs wait for it (see call()).
    m_running = true;
    m_thread = std::thread([this, display] { start(display); });
}

void X11SelectionOwner::Worker::start(const QByteArray& display) {
    bool up = connect(display);
    {
        const std::lock_guard lock(m_stateMutex);
        if (m_state == State::connecting) {
            m_state = up ? State::connected : State::unreachable;
        } else if (up) {
            // The callers stopped waiting: they have been told the server cannot be reached.
            xcb_disconnect(std::exchange(m_connection, nullptr));
            up = false;
        }
    }
    m_stateKnown.notify_all();
    X11SelectionOwner* owner = m_owner;
    QMetaObject::invokeMethod(
        owner, [owner, up] { emit owner->connectionKnown(up); }, Qt::QueuedConnection);
    if (up) {
        run();
        return;
    }
    const std::lock_guard lock(m_jobsMutex);
    m_running = false;
}

bool X11SelectionOwner::Worker::connected() const {
    std::unique_lock lock(m_stateMutex);
    if (!m_stateKnown.wait_for(lock, ConnectWait, [this] { return m_state != State::connecting; }))
        m_state = State::unreachable;
    return m_state == State::connected;
}

bool X11SelectionOwner::Worker::connect(const QByteArray& display) {
    int screenNumber = 0;
    xcb_connection_t* connection =
        xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    const xcb_setup_t* setup = xcb_get_setup(connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem <= 0) {
        xcb_disconnect(connection);
        return false;
    }
    m_connection = connection;
    m_root = screens.data->root;
    // Every client's ids share the bits outside the resource mask: the client's part.
    m_clientMask = ~setup->resource_id_mask;

    m_window = xcb_generate_id(m_connection);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, m_root, -10, -10, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    const QByteArray title = "Penwick clipboard";
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NAME,
                        XCB_ATOM_STRING, 8, title.size(), title.constData());
    const char wmClass[] = "penwick\0Penwick";
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_CLASS,
                        XCB_ATOM_STRING, 8, sizeof wmClass, wmClass);

    // All requests go out before the first reply is read: one round trip instead of one each.
    const std::array<xcb_atom_t*, 13> fields{
        &m_targetsAtom,     &m_timestampAtom,      &m_incrAtom,   &m_utf8Atom, &m_textAtom,
        &m_plainUtf8Atom,   &m_plainAtom,          &m_leaderAtom, &m_pidAtom,  &m_managerAtom,
        &m_saveTargetsAtom, &m_selections[0].atom, &m_timeAtom};
    internAtoms({QStringLiteral("TARGETS"), QStringLiteral("TIMESTAMP"), QStringLiteral("INCR"),
                 QStringLiteral("UTF8_STRING"), QStringLiteral("TEXT"),
                 QStringLiteral("text/plain;charset=utf-8"), PasteboardType::Plain,
                 QStringLiteral("WM_CLIENT_LEADER"), QStringLiteral("_NET_WM_PID"),
                 QStringLiteral("CLIPBOARD_MANAGER"), QStringLiteral("SAVE_TARGETS"),
                 QStringLiteral("CLIPBOARD"), QStringLiteral("_PENWICK_SERVER_TIME")},
                fields);
    const uint32_t pid = uint32_t(::getpid());
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, m_pidAtom, XCB_ATOM_CARDINAL,
                        32, 1, &pid);
    m_selections[0].which = X11Selection::clipboard;
    m_selections[1] = {XCB_ATOM_PRIMARY, X11Selection::primary};
    const xcb_query_extension_reply_t* resources =
        xcb_get_extension_data(m_connection, &xcb_res_id);
    m_hasResources = resources && resources->present;
    xcb_flush(m_connection);
    return true;
}

quint32 X11SelectionOwner::Worker::processOfClient(xcb_window_t window) {
    if (!m_hasResources || !window)
        return 0;
    // The server knows the process of a local client, whatever its windows say of themselves.
    xcb_res_client_id_spec_t asked{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    const Reply<xcb_res_query_client_ids_reply_t> reply(xcb_res_query_client_ids_reply(
        m_connection, xcb_res_query_client_ids(m_connection, 1, &asked), nullptr));
    if (!reply)
        return 0;
    for (auto ids = xcb_res_query_client_ids_ids_iterator(reply.get()); ids.rem > 0;
         xcb_res_client_id_value_next(&ids)) {
        if ((ids.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
            xcb_res_client_id_value_value_length(ids.data) >= 1)
            return *xcb_res_client_id_value_value(ids.data);
    }
    return 0;
}

X11SelectionOwner::Worker::~Worker() {
    if (m_thread.joinable()) {
        m_stop = true;
        wake();
        m_thread.join();
    }
    if (m_wake >= 0)
        ::close(m_wake);
    if (m_connection) {
        xcb_destroy_window(m_connection, m_window);
        xcb_flush(m_connection);
        xcb_disconnect(m_connection);
    }
}

void X11SelectionOwner::Worker::wake() {
    const uint64_t one = 1;
    if (m_wake >= 0) [[maybe_unused]]
        auto written = ::write(m_wake, &one, sizeof one);
}

void X11SelectionOwner::Worker::run() {
    const int fd = xcb_get_file_descriptor(m_connection);
    while (!m_stop) {
        runJobs();
        drainEvents();
        dropStalledTransfers();
        xcb_flush(m_connection);
        if (xcb_connection_has_error(m_connection))
            break;
        std::array<pollfd, 2> fds{{{fd, POLLIN, 0}, {m_wake, POLLIN, 0}}};
        ::poll(fds.data(), fds.size(), 1000);
        if (fds[1].revents & POLLIN) {
            uint64_t count = 0;
            [[maybe_unused]] auto read = ::read(m_wake, &count, sizeof count);
        }
    }
    // Jobs that came too late still run, against a connection that answers nothing.
    {
        const std::lock_guard lock(m_jobsMutex);
        m_running = false;
    }
    runJobs();
}

void X11SelectionOwner::Worker::runJobs() {
    for (;;) {
        std::function<void()> job;
        {
            const std::lock_guard lock(m_jobsMutex);
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job();
        xcb_flush(m_connection);
    }
}

void X11SelectionOwner::Worker::drainEvents() {
    while (!m_deferred.empty()) {
        const Reply<xcb_generic_event_t> event = std::move(m_deferred.front());
        m_deferred.pop_front();
        handle(event.get());
    }
    // Events read while a handler waited for a reply are queued and come out here too.
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        handle(event);
        std::free(event);
    }
}

void X11SelectionOwner::Worker::handle(const xcb_generic_event_t* event) {
    switch (event->response_type & ~0x80) {
    case XCB_SELECTION_REQUEST:
        onRequest(reinterpret_cast<const xcb_selection_request_event_t*>(event));
        break;
    case XCB_SELECTION_CLEAR:
        onClear(reinterpret_cast<const xcb_selection_clear_event_t*>(event));
        break;
    case XCB_PROPERTY_NOTIFY: {
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        m_lastTime = notify->time;
        if (notify->state == XCB_PROPERTY_DELETE)
            onPropertyDeleted(notify->window, notify->atom);
        break;
    }
    case XCB_SELECTION_NOTIFY: {
        const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
        if (notify->selection == m_managerAtom && m_handoff) {
            m_handoff->set_value();
            m_handoff = nullptr;
        }
        break;
    }
    default:
        break; // errors of requests to requestors that went away, among others
    }
}

X11SelectionOwner::Worker::Selection* X11SelectionOwner::Worker::selectionFor(xcb_atom_t atom) {
    for (Selection& selection : m_selections) {
        if (selection.atom == atom)
            return &selection;
    }
    return nullptr;
}

void X11SelectionOwner::Worker::setMirror(X11Selection selection, bool owned,
                                          const PasteboardItem& item) {
    const std::lock_guard lock(m_mirrorMutex);
    m_mirror[indexOf(selection)] = {owned, owned ? item : PasteboardItem()};
}

xcb_window_t X11SelectionOwner::Worker::ownerOf(xcb_atom_t selection) {
    const Reply<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, selection), nullptr));
    return reply ? reply->owner : XCB_NONE;
}

xcb_timestamp_t X11SelectionOwner::Worker::serverTime() {
    xcb_change_property(m_connection, XCB_PROP_MODE_APPEND, m_window, m_timeAtom, XCB_ATOM_INTEGER,
                        32, 0, nullptr);
    xcb_flush(m_connection);
    while (xcb_generic_event_t* event = xcb_wait_for_event(m_connection)) {
        Reply<xcb_generic_event_t> owned(event);
        if ((event->response_type & ~0x80) == XCB_PROPERTY_NOTIFY) {
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (notify->window == m_window && notify->atom == m_timeAtom)
                return notify->time;
        }
        m_deferred.push_back(std::move(owned));
    }
    return XCB_CURRENT_TIME;
}

void X11SelectionOwner::Worker::waitPastLastTaking(const Selection& selection) {
    // A program that took the selection in the same millisecond as the program takes it from it
    // would not hear that it lost it: Qt drops a SelectionClear whose time is not later than its
    // own taking, and goes on holding its copy and reading the clipboard through stale formats.
    if (selection.takenAt == XCB_CURRENT_TIME ||
        SteadyClock::now() - selection.takenHeard > ClockTick)
        return;
    const auto giveUp = SteadyClock::now() + 2 * ClockTick;
    for (;;) {
        const xcb_timestamp_t now = serverTime();
        if (now == XCB_CURRENT_TIME || isLater(now, selection.takenAt) ||
            SteadyClock::now() > giveUp)
            return;
        std::this_thread::sleep_for(ClockPoll);
    }
}

bool X11SelectionOwner::Worker::setOwner(Selection& selection) {
    waitPastLastTaking(selection);
    // The current time, not an event's: taking a selection back must beat the time at which a
    // manager took it.
    xcb_set_selection_owner(m_connection, m_window, selection.atom, XCB_CURRENT_TIME);
    return ownerOf(selection.atom) == m_window;
}

bool X11SelectionOwner::Worker::own(X11Selection which, const PasteboardItem& item) {
    // A loss already on the wire is heard first, so that its time counts below.
    drainEvents();
    Selection& selection = m_selections[indexOf(which)];
    ++m_generations[indexOf(which)];
    // The content is in place before the server sends anyone here.
    setMirror(which, true, item);
    selection.reclaims = 0;
    if (setOwner(selection))
        return true;
    setMirror(which, false, {});
    return false;
}

void X11SelectionOwner::Worker::release(X11Selection which, bool whoeverOwnsIt) {
    const Selection& selection = m_selections[indexOf(which)];
    const bool owned = owns(which);
    setMirror(which, false, {});
    if (whoeverOwnsIt || (owned && ownerOf(selection.atom) == m_window))
        xcb_set_selection_owner(m_connection, XCB_NONE, selection.atom, XCB_CURRENT_TIME);
}

bool X11SelectionOwner::Worker::ownsNow(X11Selection which) {
    // The server sends the reply after every event it sent before, a SelectionClear among them.
    ownerOf(m_selections[indexOf(which)].atom);
    drainEvents();
    return owns(which);
}

quint32 X11SelectionOwner::Worker::cardinal(xcb_window_t window, xcb_atom_t property,
                                            xcb_atom_t type) {
    return cardinalReply(xcb_get_property(m_connection, 0, window, property, type, 0, 1));
}

quint32 X11SelectionOwner::Worker::cardinalReply(xcb_get_property_cookie_t cookie) {
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(m_connection, cookie, nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return 0;
    return *static_cast<const quint32*>(xcb_get_property_value(reply.get()));
}

void X11SelectionOwner::Worker::setTarget(std::optional<PasteTarget> target) {
    m_target = target;
    m_targetLeader = XCB_NONE;
    if (!target || !target->windowId)
        return;
    m_targetLeader = cardinal(target->windowId, m_leaderAtom, XCB_ATOM_WINDOW);
    if (!m_target->processId)
        m_target->processId = cardinal(target->windowId, m_pidAtom, XCB_ATOM_CARDINAL);
}

bool X11SelectionOwner::Worker::isClientOf(xcb_window_t window, const PasteTarget& target,
                                           xcb_window_t leader) {
    if (!window)
        return false;
    if (target.windowId && (window & m_clientMask) == (target.windowId & m_clientMask))
        return true;
    if (leader && cardinal(window, m_leaderAtom, XCB_ATOM_WINDOW) == leader)
        return true;
    if (target.processId <= 0)
        return false;
    // A program may fetch through a connection of its own that names nothing (Alacritty does).
    return qint64(cardinal(window, m_pidAtom, XCB_ATOM_CARDINAL)) == target.processId ||
           qint64(processOfClient(window)) == target.processId;
}

bool X11SelectionOwner::Worker::isTargetWindow(xcb_window_t window) {
    return m_target && isClientOf(window, *m_target, m_targetLeader);
}

bool X11SelectionOwner::Worker::isOwnedBy(X11Selection which, const PasteTarget& target) {
    const xcb_window_t owner = ownerOf(m_selections[indexOf(which)].atom);
    if (owner == XCB_NONE || owner == m_window)
        return false;
    if (target.windowId && (owner & m_clientMask) == (target.windowId & m_clientMask))
        return true;
    // The rest of what isClientOf() asks goes out at once: one round trip, not one a question.
    const auto ask = [this](bool needed, xcb_window_t window, xcb_atom_t property,
                            xcb_atom_t type) -> std::optional<xcb_get_property_cookie_t> {
        if (!needed)
            return std::nullopt;
        return xcb_get_property(m_connection, 0, window, property, type, 0, 1);
    };
    const auto targetLeader = ask(target.windowId, target.windowId, m_leaderAtom, XCB_ATOM_WINDOW);
    const auto ownerLeader = ask(target.windowId, owner, m_leaderAtom, XCB_ATOM_WINDOW);
    const auto ownerPid = ask(target.processId > 0, owner, m_pidAtom, XCB_ATOM_CARDINAL);
    const quint32 leader = targetLeader ? cardinalReply(*targetLeader) : 0;
    const quint32 ownersLeader = ownerLeader ? cardinalReply(*ownerLeader) : 0;
    const quint32 ownersPid = ownerPid ? cardinalReply(*ownerPid) : 0;
    if (leader && ownersLeader == leader)
        return true;
    if (target.processId <= 0)
        return false;
    return qint64(ownersPid) == target.processId ||
           qint64(processOfClient(owner)) == target.processId;
}

xcb_atom_t X11SelectionOwner::Worker::atom(const QString& name) {
    if (const auto it = m_atoms.constFind(name); it != m_atoms.cend())
        return *it;
    const QByteArray bytes = name.toUtf8();
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, bytes.size(), bytes.constData()), nullptr));
    const xcb_atom_t value = reply ? reply->atom : XCB_NONE;
    if (value != XCB_NONE) {
        m_atoms.insert(name, value);
        m_names.insert(value, name);
    }
    return value;
}

template <std::size_t N>
void X11SelectionOwner::Worker::internAtoms(const std::array<QString, N>& names,
                                            const std::array<xcb_atom_t*, N>& fields) {
    std::array<xcb_intern_atom_cookie_t, N> cookies;
    for (std::size_t i = 0; i < N; ++i) {
        const QByteArray bytes = names[i].toUtf8();
        cookies[i] = xcb_intern_atom(m_connection, 0, bytes.size(), bytes.constData());
    }
    for (std::size_t i = 0; i < N; ++i) {
        const Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(m_connection, cookies[i], nullptr));
        *fields[i] = reply ? reply->atom : XCB_NONE;
        if (*fields[i] != XCB_NONE) {
            m_atoms.insert(names[i], *fields[i]);
            m_names.insert(*fields[i], names[i]);
        }
    }
}

QString X11SelectionOwner::Worker::nameOf(xcb_atom_t value) {
    if (const auto it = m_names.constFind(value); it != m_names.cend())
        return *it;
    const Reply<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, value), nullptr));
    if (!reply)
        return {};
    const QString name = QString::fromUtf8(xcb_get_atom_name_name(reply.get()),
                                           xcb_get_atom_name_name_length(reply.get()));
    m_names.insert(value, name);
    m_atoms.insert(name, value);
    return name;
}

QList<xcb_atom_t> X11SelectionOwner::Worker::targetsOf(const PasteboardItem& item) {
    QList<xcb_atom_t> targets{m_targetsAtom, m_timestampAtom};
    for (const QString& type : item.types()) {
        if (type == PasteboardType::Plain)
            targets << m_utf8Atom << m_plainUtf8Atom << m_plainAtom << XCB_ATOM_STRING
                    << m_textAtom;
        else if (const xcb_atom_t value = atom(type))
            targets << value;
    }
    return targets;
}

std::optional<X11SelectionOwner::Worker::Served>
X11SelectionOwner::Worker::serve(const PasteboardItem& item, xcb_atom_t target) {
    // The names text goes by on X11 all take the plain flavour, which holds UTF-8; STRING is
    // Latin-1 by definition.
    if (target == m_utf8Atom || target == m_textAtom || target == m_plainUtf8Atom ||
        target == m_plainAtom || target == XCB_ATOM_STRING) {
        const auto plain = item.data(PasteboardType::Plain);
        if (!plain)
            return std::nullopt;
        if (target == XCB_ATOM_STRING)
            return Served{PasteboardType::Plain, QString::fromUtf8(*plain).toLatin1(),
                          XCB_ATOM_STRING};
        return Served{PasteboardType::Plain, *plain, target == m_textAtom ? m_utf8Atom : target};
    }
    const QString name = nameOf(target);
    if (name.isEmpty())
        return std::nullopt;
    if (const auto bytes = item.data(name))
        return Served{name, *bytes, target};
    return std::nullopt;
}

void X11SelectionOwner::Worker::sendNotify(const xcb_selection_request_event_t* request,
                                           xcb_atom_t property) {
    // SendEvent copies 32 bytes, more than the notify structure holds.
    std::array<char, 32> buffer{};
    auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(buffer.data());
    notify->response_type = XCB_SELECTION_NOTIFY;
    notify->time = request->time;
    notify->requestor = request->requestor;
    notify->selection = request->selection;
    notify->target = request->target;
    notify->property = property;
    xcb_send_event(m_connection, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, buffer.data());
}

void X11SelectionOwner::Worker::report(const SelectionTransfer& transfer) {
    X11SelectionOwner* owner = m_owner;
    // Queued to the owner's thread; dropped there once the owner is gone.
    QMetaObject::invokeMethod(
        owner, [owner, transfer] { emit owner->transferred(transfer); }, Qt::QueuedConnection);
}

void X11SelectionOwner::Worker::onRequest(const xcb_selection_request_event_t* request) {
    if (request->time != XCB_CURRENT_TIME)
        m_lastTime = request->time;
    Selection* selection = selectionFor(request->selection);
    // An obsolete requestor names no property: the target's name stands in.
    const xcb_atom_t property = request->property == XCB_NONE ? request->target : request->property;
    const PasteboardItem item = selection ? content(selection->which) : PasteboardItem();
    if (!selection || request->owner != m_window || !owns(selection->which)) {
        sendNotify(request, XCB_NONE);
        return;
    }
    const quint64 generation = m_generations[indexOf(selection->which)];
    if (request->target == m_targetsAtom) {
        const QList<xcb_atom_t> targets = targetsOf(item);
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request->requestor, property,
                            XCB_ATOM_ATOM, 32, uint32_t(targets.size()), targets.constData());
        sendNotify(request, property);
        X11SelectionOwner* owner = m_owner;
        const X11Selection which = selection->which;
        QMetaObject::invokeMethod(
            owner, [owner, which, generation] { emit owner->targetsAsked(which, generation); },
            Qt::QueuedConnection);
        return;
    }
    if (request->target == m_timestampAtom) {
        const uint32_t time = m_lastTime;
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request->requestor, property,
                            XCB_ATOM_INTEGER, 32, 1, &time);
        sendNotify(request, property);
        return;
    }
    auto served = serve(item, request->target);
    if (!served) {
        sendNotify(request, XCB_NONE);
        return;
    }
    SelectionTransfer transfer{selection->which,    served->mimeType,
                               request->requestor,  isTargetWindow(request->requestor),
                               served->data.size(), generation};
    if (served->data.size() > IncrThreshold) {
        startIncr(request, property, std::move(*served), transfer);
        return;
    }
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request->requestor, property,
                        served->type, 8, uint32_t(served->data.size()), served->data.constData());
    sendNotify(request, property);
    report(transfer);
}

void X11SelectionOwner::Worker::startIncr(const xcb_selection_request_event_t* request,
                                          xcb_atom_t property, Served served,
                                          SelectionTransfer report) {
    // The requestor's deletions of the property ask for each next chunk.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_connection, request->requestor, XCB_CW_EVENT_MASK, &mask);
    const uint32_t size = uint32_t(served.data.size());
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request->requestor, property,
                        m_incrAtom, 32, 1, &size);
    sendNotify(request, property);
    m_incr.push_back({request->requestor, property, served.type, std::move(served.data), 0,
                      std::move(report), SteadyClock::now()});
}

void X11SelectionOwner::Worker::onPropertyDeleted(xcb_window_t window, xcb_atom_t property) {
    for (auto it = m_incr.begin(); it != m_incr.end(); ++it) {
        if (it->requestor != window || it->property != property)
            continue;
        const qsizetype length = std::min(IncrChunk, it->data.size() - it->offset);
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, property, it->type, 8,
                            uint32_t(length), it->data.constData() + it->offset);
        it->offset += length;
        it->lastActivity = SteadyClock::now();
        if (length == 0) {
            // The empty chunk ends the transfer.
            const SelectionTransfer done = it->report;
            m_incr.erase(it);
            stopWatching(window);
            report(done);
        }
        return;
    }
}

void X11SelectionOwner::Worker::stopWatching(xcb_window_t requestor) {
    for (const Incr& transfer : m_incr) {
        if (transfer.requestor == requestor)
            return;
    }
    const uint32_t none = XCB_EVENT_MASK_NO_EVENT;
    xcb_change_window_attributes(m_connection, requestor, XCB_CW_EVENT_MASK, &none);
}

void X11SelectionOwner::Worker::dropStalledTransfers() {
    const auto now = SteadyClock::now();
    for (auto it = m_incr.begin(); it != m_incr.end();) {
        if (now - it->lastActivity < TransferStall) {
            ++it;
            continue;
        }
        const xcb_window_t requestor = it->requestor;
        it = m_incr.erase(it);
        stopWatching(requestor);
    }
}

void X11SelectionOwner::Worker::onClear(const xcb_selection_clear_event_t* clear) {
    Selection* selection = selectionFor(clear->selection);
    if (!selection || !owns(selection->which))
        return;
    selection->takenAt = clear->time;
    selection->takenHeard = SteadyClock::now();
    // During a paste a manager that took the selection over must not hand the target its copy
    // (or an older one); the target taking it itself (the user selecting there) wins.
    if (m_target && selection->reclaims < MaxReclaims &&
        !isTargetWindow(ownerOf(selection->atom))) {
        ++selection->reclaims;
        if (setOwner(*selection))
            return;
    }
    setMirror(selection->which, false, {});
    X11SelectionOwner* owner = m_owner;
    const X11Selection which = selection->which;
    QMetaObject::invokeMethod(
        owner, [owner, which] { emit owner->lost(which); }, Qt::QueuedConnection);
}

void X11SelectionOwner::Worker::handOffToManager(std::promise<void>& done) {
    if (!owns(X11Selection::clipboard) || ownerOf(m_managerAtom) == XCB_NONE) {
        done.set_value();
        return;
    }
    // The manager fetches every flavour from this window, then answers.
    m_handoff = &done;
    xcb_convert_selection(m_connection, m_window, m_managerAtom, m_saveTargetsAtom, XCB_NONE,
                          XCB_CURRENT_TIME);
}

X11SelectionOwner::X11SelectionOwner(const QByteArray& display, QObject* parent)
    : QObject(parent), m_worker(std::make_unique<Worker>(this, display)) {
    qRegisterMetaType<SelectionTransfer>();
}

X11SelectionOwner::~X11SelectionOwner() {
    if (m_worker->connected()) {
        // What the user has on the clipboard outlives the program where a manager takes it.
        std::promise<void> handedOver;
        auto answered = handedOver.get_future();
        m_worker->call([this, &handedOver] { m_worker->handOffToManager(handedOver); });
        answered.wait_for(HandoffWait);
        // An answer that comes after the wait finds nothing to set.
        m_worker->call([this] { m_worker->cancelHandoff(); });
    }
    m_worker.reset();
}

bool X11SelectionOwner::isConnected() const {
    return m_worker->connected();
}

quint32 X11SelectionOwner::windowId() const {
    return m_worker->window();
}

bool X11SelectionOwner::own(X11Selection selection, const PasteboardItem& item) {
    if (!isConnected())
        return false;
    return m_worker->call([this, selection, item] { return m_worker->own(selection, item); });
}

void X11SelectionOwner::release(X11Selection selection) {
    if (isConnected())
        m_worker->call([this, selection] { m_worker->release(selection, false); });
}

void X11SelectionOwner::clear(X11Selection selection) {
    if (isConnected())
        m_worker->call([this, selection] { m_worker->release(selection, true); });
}

bool X11SelectionOwner::owns(X11Selection selection) const {
    return m_worker->owns(selection);
}

quint64 X11SelectionOwner::generation(X11Selection selection) const {
    return m_worker->generation(selection);
}

PasteboardItem X11SelectionOwner::content(X11Selection selection) const {
    return m_worker->content(selection);
}

bool X11SelectionOwner::ownsNow(X11Selection selection) const {
    if (!isConnected())
        return false;
    return m_worker->call([this, selection] { return m_worker->ownsNow(selection); });
}

void X11SelectionOwner::setTarget(std::optional<PasteTarget> target) {
    if (isConnected())
        m_worker->call([this, target] { m_worker->setTarget(target); });
}

bool X11SelectionOwner::isOwnedBy(X11Selection selection, const PasteTarget& target) const {
    if (!isConnected())
        return false;
    return m_worker->call(
        [this, selection, target] { return m_worker->isOwnedBy(selection, target); });
}

} // namespace penwick
