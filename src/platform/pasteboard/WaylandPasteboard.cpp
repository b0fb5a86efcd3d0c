#include "platform/pasteboard/WaylandPasteboard.h"

#include "platform/pasteboard/X11SelectionWatch.h"

#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <QPointer>

#include <wayland-client.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace penwick {

namespace {

const QStringList PlainAliases = {QStringLiteral("text/plain;charset=utf-8"),
                                  QStringLiteral("UTF8_STRING"), QStringLiteral("TEXT"),
                                  QStringLiteral("STRING")};

// What a program asks for by `mime`, among what `item` holds.
std::optional<QByteArray> answerFor(const PasteboardItem& item, const QString& mime) {
    if (const auto data = item.data(mime))
        return data;
    if (PlainAliases.contains(mime))
        return item.data(PasteboardType::Plain);
    return std::nullopt;
}

// Targets an X11 bridge lists that are no content.
bool isContent(const QString& mime) {
    static const QStringList notContent = {QStringLiteral("TARGETS"), QStringLiteral("TIMESTAMP"),
                                           QStringLiteral("MULTIPLE"),
                                           QStringLiteral("SAVE_TARGETS")};
    return !notContent.contains(mime) && !mime.startsWith(QLatin1String("chromium/x-"));
}

void writeAll(int fd, QByteArray data) {
    const char* at = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, at, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        at += n;
        left -= n;
    }
    ::close(fd);
}

} // namespace

QStringList WaylandPasteboard::offeredTypes(const PasteboardItem& item) {
    QStringList types = item.types();
    if (item.contains(PasteboardType::Plain)) {
        for (const QString& alias : PlainAliases) {
            if (!types.contains(alias))
                types.append(alias);
        }
    }
    return types;
}

// The Wayland side, on its own thread: every Wayland call is made there.
class WaylandPasteboard::Connection final {
public:
    explicit Connection(const QByteArray& name) {
        m_display = wl_display_connect(name.isEmpty() ? nullptr : name.constData());
        if (!m_display)
            return;
        m_registry = wl_display_get_registry(m_display);
        wl_registry_add_listener(m_registry, &RegistryListener, this);
        wl_display_roundtrip(m_display);
        if (!m_manager || !m_seat) {
            disconnect();
            return;
        }
        m_device = zwlr_data_control_manager_v1_get_data_device(m_manager, m_seat);
        zwlr_data_control_device_v1_add_listener(m_device, &DeviceListener, this);
        // The selection that is there now.
        wl_display_roundtrip(m_display);
        if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
            disconnect();
            return;
        }
        m_thread = std::thread([this] { run(); });
    }

    ~Connection() {
        if (m_thread.joinable()) {
            m_stopping = true;
            wake();
            m_thread.join();
        }
        for (Writer& writer : m_writers)
            writer.thread.join();
        disconnect();
        for (const int fd : m_wake) {
            if (fd >= 0)
                ::close(fd);
        }
    }

    bool isAvailable() const { return m_thread.joinable(); }
    bool hasPrimary() const { return m_deviceVersion >= 2; }
    void setOwner(WaylandPasteboard* owner) { m_owner = owner; }

    // Runs `command` on the Wayland thread.
    void post(std::function<void()> command) {
        {
            std::lock_guard lock(m_lock);
            m_commands.push_back(std::move(command));
        }
        wake();
    }

    void offer(bool primary, const PasteboardItem& item) {
        {
            std::lock_guard lock(m_lock);
            (primary ? m_ownPrimary : m_ownClipboard) = item;
        }
        ++m_changes;
        const qint64 write = ++m_writes;
        post([this, primary, item, write] {
            zwlr_data_control_source_v1* source =
                zwlr_data_control_manager_v1_create_data_source(m_manager);
            zwlr_data_control_source_v1_add_listener(source, &SourceListener, this);
            for (const QString& type : offeredTypes(item))
                zwlr_data_control_source_v1_offer(source, type.toUtf8().constData());
            std::lock_guard lock(m_lock);
            zwlr_data_control_source_v1*& current = primary ? m_primarySource : m_clipboardSource;
            if (current) {
                m_sourceItems.erase(current);
                zwlr_data_control_source_v1_destroy(current);
            }
            current = source;
            m_sourceItems[source] = item;
            if (primary)
                zwlr_data_control_device_v1_set_primary_selection(m_device, source);
            else
                zwlr_data_control_device_v1_set_selection(m_device, source);
            askTaken(write);
        });
    }

    void withdraw(bool primary) {
        {
            std::lock_guard lock(m_lock);
            (primary ? m_ownPrimary : m_ownClipboard).reset();
        }
        ++m_changes;
        const qint64 write = ++m_writes;
        post([this, primary, write] {
            std::lock_guard lock(m_lock);
            zwlr_data_control_source_v1*& current = primary ? m_primarySource : m_clipboardSource;
            if (!current) {
                askTaken(write);
                return;
            }
            m_sourceItems.erase(current);
            zwlr_data_control_source_v1_destroy(current);
            current = nullptr;
            if (primary)
                zwlr_data_control_device_v1_set_primary_selection(m_device, nullptr);
            else
                zwlr_data_control_device_v1_set_selection(m_device, nullptr);
            askTaken(write);
        });
    }

    // Whether the compositor has handled every write so far: the focused program then has the
    // new selection's offer in its queue before any key sent after this.
    bool writesTaken() const { return m_writesTaken.load() >= m_writes.load(); }

    std::optional<PasteboardItem> own(bool primary) const {
        std::lock_guard lock(m_lock);
        return primary ? m_ownPrimary : m_ownClipboard;
    }

    QStringList offeredNow(bool primary) const {
        std::lock_guard lock(m_lock);
        return primary ? m_primaryTypes : m_selectionTypes;
    }

    // Another program's content, every flavour it offers, read through pipes.
    PasteboardItem read(bool primary) {
        auto asked = std::make_shared<std::promise<std::vector<std::pair<QString, int>>>>();
        std::future<std::vector<std::pair<QString, int>>> pipes = asked->get_future();
        post([this, primary, asked] {
            std::vector<std::pair<QString, int>> fds;
            zwlr_data_control_offer_v1* offer = nullptr;
            QStringList types;
            {
                std::lock_guard lock(m_lock);
                offer = primary ? m_primaryOffer : m_selectionOffer;
                types = primary ? m_primaryTypes : m_selectionTypes;
            }
            for (const QString& type : std::as_const(types)) {
                if (!offer || !isContent(type))
                    continue;
                int ends[2];
                if (::pipe2(ends, O_CLOEXEC) != 0)
                    break;
                zwlr_data_control_offer_v1_receive(offer, type.toUtf8().constData(), ends[1]);
                ::close(ends[1]);
                fds.emplace_back(type, ends[0]);
            }
            wl_display_flush(m_display);
            asked->set_value(std::move(fds));
        });
        if (pipes.wait_for(std::chrono::milliseconds(ReadLimitMs)) != std::future_status::ready)
            return {};
        PasteboardItem item;
        qsizetype total = 0;
        for (const auto& [type, fd] : pipes.get()) {
            QByteArray data;
            bool complete = readFlavour(fd, data, MaxContentsBytes - total);
            ::close(fd);
            if (!complete)
                continue;
            total += data.size();
            // The plain-text aliases are one flavour here, the first that came.
            const QString name = PlainAliases.contains(type) ? PasteboardType::Plain : type;
            if (!item.contains(name))
                item.set(name, data);
        }
        return item;
    }

    qint64 changes() const { return m_changes.load(); }
    qint64 deliveries() const { return m_deliveries.load(); }
    bool ownsSelection(bool primary) const { return own(primary).has_value(); }

private:
    static bool readFlavour(int fd, QByteArray& data, qsizetype room) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(ReadLimitMs);
        char buffer[65536];
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd p{fd, POLLIN, 0};
            const int ready = ::poll(&p, 1, int(left.count()));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                return false;
            const ssize_t n = ::read(fd, buffer, sizeof(buffer));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return false;
            if (n == 0)
                return true;
            if (data.size() + n > room)
                return false;
            data.append(buffer, n);
        }
    }

    void wake() {
        const char byte = 1;
        if (m_wake[1] >= 0)
            (void)!::write(m_wake[1], &byte, 1);
    }

    void disconnect() {
        if (!m_display)
            return;
        {
            std::lock_guard lock(m_lock);
            for (auto& [offer, types] : m_offers)
                zwlr_data_control_offer_v1_destroy(offer);
            m_offers.clear();
            m_selectionOffer = m_primaryOffer = nullptr;
            for (auto& [source, item] : m_sourceItems)
                zwlr_data_control_source_v1_destroy(source);
            m_sourceItems.clear();
            m_clipboardSource = m_primarySource = nullptr;
        }
        for (const auto& [sync, write] : m_syncs)
            wl_callback_destroy(sync);
        m_syncs.clear();
        if (m_device)
            zwlr_data_control_device_v1_destroy(m_device);
        if (m_manager)
            zwlr_data_control_manager_v1_destroy(m_manager);
        if (m_seat)
            wl_seat_destroy(m_seat);
        if (m_registry)
            wl_registry_destroy(m_registry);
        wl_display_disconnect(m_display);
        m_device = nullptr;
        m_manager = nullptr;
        m_seat = nullptr;
        m_registry = nullptr;
        m_display = nullptr;
    }

    void run() {
        const int fd = wl_display_get_fd(m_display);
        while (!m_stopping) {
            std::deque<std::function<void()>> commands;
            {
                std::lock_guard lock(m_lock);
                commands.swap(m_commands);
            }
            for (auto& command : commands)
                command();
            while (wl_display_prepare_read(m_display) != 0)
                wl_display_dispatch_pending(m_display);
            wl_display_flush(m_display);
            pollfd fds[2] = {{fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            const int ready = ::poll(fds, 2, -1);
            if (ready > 0 && (fds[0].revents & POLLIN)) {
                wl_display_read_events(m_display);
            } else {
                wl_display_cancel_read(m_display);
            }
            if (fds[0].revents & (POLLERR | POLLHUP))
                break;
            if (fds[1].revents & POLLIN) {
                char drain[64];
                while (::read(m_wake[0], drain, sizeof(drain)) > 0) {
                }
            }
            if (wl_display_dispatch_pending(m_display) < 0)
                break;
        }
    }

    void notifyChanged() {
        ++m_changes;
        QMetaObject::invokeMethod(
            m_owner,
            [owner = m_owner] {
                if (owner)
                    emit owner->changed();
            },
            Qt::QueuedConnection);
    }

    static void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                         uint32_t version) {
        auto* self = static_cast<Connection*>(data);
        if (!std::strcmp(interface, wl_seat_interface.name) && !self->m_seat) {
            self->m_seat = static_cast<wl_seat*>(
                wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 1u)));
        } else if (!std::strcmp(interface, zwlr_data_control_manager_v1_interface.name)) {
            self->m_deviceVersion = std::min(version, 2u);
            self->m_manager = static_cast<zwlr_data_control_manager_v1*>(wl_registry_bind(
                registry, name, &zwlr_data_control_manager_v1_interface, self->m_deviceVersion));
        }
    }
    static void onGlobalRemove(void*, wl_registry*, uint32_t) {}

    static void onDataOffer(void* data, zwlr_data_control_device_v1*,
                            zwlr_data_control_offer_v1* offer) {
        auto* self = static_cast<Connection*>(data);
        zwlr_data_control_offer_v1_add_listener(offer, &OfferListener, self);
        std::lock_guard lock(self->m_lock);
        self->m_offers[offer] = {};
    }
    void choose(bool primary, zwlr_data_control_offer_v1* offer) {
        {
            std::lock_guard lock(m_lock);
            zwlr_data_control_offer_v1*& current = primary ? m_primaryOffer : m_selectionOffer;
            zwlr_data_control_offer_v1* other = primary ? m_selectionOffer : m_primaryOffer;
            if (current && current != offer && current != other) {
                m_offers.erase(current);
                zwlr_data_control_offer_v1_destroy(current);
            }
            current = offer;
            (primary ? m_primaryTypes : m_selectionTypes) =
                offer && m_offers.count(offer) ? m_offers[offer] : QStringList();
        }
        notifyChanged();
    }
    static void onSelection(void* data, zwlr_data_control_device_v1*,
                            zwlr_data_control_offer_v1* offer) {
        static_cast<Connection*>(data)->choose(false, offer);
    }
    static void onPrimarySelection(void* data, zwlr_data_control_device_v1*,
                                   zwlr_data_control_offer_v1* offer) {
        static_cast<Connection*>(data)->choose(true, offer);
    }
    static void onFinished(void* data, zwlr_data_control_device_v1* device) {
        auto* self = static_cast<Connection*>(data);
        zwlr_data_control_device_v1_destroy(device);
        self->m_device = nullptr;
        self->m_stopping = true;
    }
    static void onOffer(void* data, zwlr_data_control_offer_v1* offer, const char* mime) {
        auto* self = static_cast<Connection*>(data);
        std::lock_guard lock(self->m_lock);
        self->m_offers[offer].append(QString::fromUtf8(mime));
    }
    static void onSend(void* data, zwlr_data_control_source_v1* source, const char* mime, int fd) {
        auto* self = static_cast<Connection*>(data);
        std::optional<QByteArray> answer;
        {
            std::lock_guard lock(self->m_lock);
            const auto found = self->m_sourceItems.find(source);
            if (found != self->m_sourceItems.end())
                answer = answerFor(found->second, QString::fromUtf8(mime));
        }
        if (!answer) {
            ::close(fd);
            return;
        }
        const QString type = QString::fromUtf8(mime);
        // A slow reader must not stall the connection: each answer is written by a thread of
        // its own, and counts once all of it is out.
        self->reapWriters();
        auto done = std::make_shared<std::atomic<bool>>(false);
        self->m_writers.push_back({std::thread([self, fd, bytes = *answer, type, done] {
                                       writeAll(fd, bytes);
                                       done->store(true);
                                       ++self->m_deliveries;
                                       QMetaObject::invokeMethod(
                                           self->m_owner,
                                           [owner = self->m_owner, type] {
                                               if (!owner)
                                                   return;
                                               emit owner->delivered(type);
                                               emit owner->targetDelivered(type);
                                           },
                                           Qt::QueuedConnection);
                                   }),
                                   done});
    }
    void reapWriters() {
        for (auto it = m_writers.begin(); it != m_writers.end();) {
            if (it->done->load()) {
                it->thread.join();
                it = m_writers.erase(it);
            } else {
                ++it;
            }
        }
    }
    static void onCancelled(void* data, zwlr_data_control_source_v1* source) {
        auto* self = static_cast<Connection*>(data);
        {
            std::lock_guard lock(self->m_lock);
            self->m_sourceItems.erase(source);
            if (self->m_clipboardSource == source) {
                self->m_clipboardSource = nullptr;
                self->m_ownClipboard.reset();
            }
            if (self->m_primarySource == source) {
                self->m_primarySource = nullptr;
                self->m_ownPrimary.reset();
            }
        }
        zwlr_data_control_source_v1_destroy(source);
        self->notifyChanged();
    }

    // The compositor answers a sync once it has handled every request before it: write
    // `write` is taken then. Answers come in order. Called on the Wayland thread, which owns
    // m_syncs.
    void askTaken(qint64 write) {
        wl_callback* sync = wl_display_sync(m_display);
        wl_callback_add_listener(sync, &SyncListener, this);
        m_syncs.emplace_back(sync, write);
    }
    static void onSyncDone(void* data, wl_callback* sync, uint32_t) {
        auto* self = static_cast<Connection*>(data);
        while (!self->m_syncs.empty()) {
            const auto [callback, write] = self->m_syncs.front();
            self->m_syncs.pop_front();
            wl_callback_destroy(callback);
            self->m_writesTaken = std::max(self->m_writesTaken.load(), write);
            if (callback == sync)
                break;
        }
    }

    static constexpr wl_callback_listener SyncListener = {&onSyncDone};
    static constexpr wl_registry_listener RegistryListener = {&onGlobal, &onGlobalRemove};
    static constexpr zwlr_data_control_device_v1_listener DeviceListener = {
        &onDataOffer, &onSelection, &onFinished, &onPrimarySelection};
    static constexpr zwlr_data_control_offer_v1_listener OfferListener = {&onOffer};
    static constexpr zwlr_data_control_source_v1_listener SourceListener = {&onSend, &onCancelled};

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    wl_seat* m_seat = nullptr;
    zwlr_data_control_manager_v1* m_manager = nullptr;
    zwlr_data_control_device_v1* m_device = nullptr;
    uint32_t m_deviceVersion = 0;
    std::thread m_thread;
    struct Writer {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    // Touched on the Wayland thread only, and by the destructor after it ended.
    std::vector<Writer> m_writers;
    std::atomic<bool> m_stopping{false};
    int m_wake[2] = {-1, -1};
    QPointer<WaylandPasteboard> m_owner;

    mutable std::mutex m_lock;
    std::deque<std::function<void()>> m_commands;
    std::map<zwlr_data_control_offer_v1*, QStringList> m_offers;
    zwlr_data_control_offer_v1* m_selectionOffer = nullptr;
    zwlr_data_control_offer_v1* m_primaryOffer = nullptr;
    QStringList m_selectionTypes;
    QStringList m_primaryTypes;
    std::map<zwlr_data_control_source_v1*, PasteboardItem> m_sourceItems;
    zwlr_data_control_source_v1* m_clipboardSource = nullptr;
    zwlr_data_control_source_v1* m_primarySource = nullptr;
    std::optional<PasteboardItem> m_ownClipboard;
    std::optional<PasteboardItem> m_ownPrimary;
    std::atomic<qint64> m_changes{0};
    std::atomic<qint64> m_writes{0};
    std::atomic<qint64> m_writesTaken{0};
    std::deque<std::pair<wl_callback*, qint64>> m_syncs;
    std::atomic<qint64> m_deliveries{0};
};

WaylandPasteboard::WaylandPasteboard(const QByteArray& display, bool watchXWayland, QObject* parent)
    : Pasteboard(parent), m_connection(std::make_shared<Connection>(display)) {
    m_connection->setOwner(this);
    if (!watchXWayland || !isAvailable())
        return;
    m_xwayland = std::make_unique<X11SelectionWatch>();
    if (!m_xwayland->isConnected()) {
        m_xwayland.reset();
        return;
    }
    connect(m_xwayland.get(), &X11SelectionWatch::ownerChanged, this,
            &WaylandPasteboard::noteX11Owner);
    setBridgedToX11(true);
}

WaylandPasteboard::~WaylandPasteboard() = default;

bool WaylandPasteboard::isAvailable() const {
    return m_connection->isAvailable();
}

qint64 WaylandPasteboard::changeCount() const {
    return m_connection->changes();
}

PasteboardItem WaylandPasteboard::contents() const {
    if (const auto own = m_connection->own(false))
        return *own;
    return isAvailable() ? m_connection->read(false) : PasteboardItem();
}

QStringList WaylandPasteboard::types() const {
    if (const auto own = m_connection->own(false))
        return own->types();
    QStringList types;
    for (const QString& type : m_connection->offeredNow(false)) {
        const QString name = PlainAliases.contains(type) ? PasteboardType::Plain : type;
        if (isContent(type) && !types.contains(name))
            types.append(name);
    }
    return types;
}

std::optional<QByteArray> WaylandPasteboard::data(const QString& type) const {
    return contents().data(type);
}

void WaylandPasteboard::write(const PasteboardItem& item) {
    if (!isAvailable())
        return;
    noteX11Write(X11Selection::clipboard);
    m_connection->offer(false, item);
    emit changed();
}

void WaylandPasteboard::clear() {
    if (!isAvailable())
        return;
    m_connection->withdraw(false);
    emit changed();
}

bool WaylandPasteboard::writesTaken() const {
    return !isAvailable() || m_connection->writesTaken();
}

bool WaylandPasteboard::ownsContents() const {
    return m_connection->ownsSelection(false);
}

qint64 WaylandPasteboard::deliveryCount() const {
    return m_connection->deliveries();
}

bool WaylandPasteboard::hasPrimary() const {
    return isAvailable() && m_connection->hasPrimary();
}

PasteboardItem WaylandPasteboard::primaryContents() const {
    if (!hasPrimary())
        return {};
    if (const auto own = m_connection->own(true))
        return *own;
    return m_connection->read(true);
}

void WaylandPasteboard::writePrimary(const PasteboardItem& item) {
    if (!hasPrimary())
        return;
    noteX11Write(X11Selection::primary);
    m_connection->offer(true, item);
}

void WaylandPasteboard::releasePrimary() {
    if (hasPrimary() && ownsPrimary())
        m_connection->withdraw(true);
}

bool WaylandPasteboard::ownsPrimary() const {
    return m_connection->ownsSelection(true);
}

} // namespace penwick
