#include "platform/pasteboard/X11SelectionReader.h"

#include <QHash>
#include <QString>
#include <QStringDecoder>

#include <xcb/xcb.h>

#include <poll.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

namespace penwick {

namespace {

using SteadyClock = std::chrono::steady_clock;

template <typename T> struct FreeReply {
    void operator()(T* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply<T>>;

// The plain text types an owner may offer, the best first, and whether each is Latin-1.
struct PlainType {
    const char* name;
    bool latin1;
};
constexpr PlainType plainTypes[] = {{"UTF8_STRING", false},
                                    {"text/plain;charset=utf-8", false},
                                    {"STRING", true},
                                    {"text/plain", false}};

QByteArray utf8Text(const QByteArray& bytes, bool latin1) {
    if (latin1)
        return QString::fromLatin1(bytes).toUtf8();
    return bytes;
}

// HTML that browsers wrote in UTF-16 (with a byte-order mark, or NULs between ASCII bytes).
QByteArray utf8Html(const QByteArray& bytes) {
    const bool bom = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    if (!bom && !(bytes.size() >= 2 && bytes[1] == '\0'))
        return bytes;
    QStringDecoder decoder(bytes.startsWith("\xFE\xFF") ? QStringDecoder::Utf16BE
                                                        : QStringDecoder::Utf16LE);
    QString text = decoder.decode(bytes);
    text.remove(QChar::ByteOrderMark);
    return text.toUtf8();
}

} // namespace

class X11SelectionReader::Connection {
public:
    explicit Connection(const QByteArray& display) {
        m_connection = xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        if (!screen)
            return;
        m_window = xcb_generate_id(m_connection);
        // The owner's INCR chunks are announced as changes of the window's property.
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, XCB_CW_EVENT_MASK,
                          &mask);
        m_property = atom("PENWICK_SELECTION_READ");
        m_targets = atom("TARGETS");
        m_incr = atom("INCR");
        m_ok = m_property && m_targets && m_incr;
    }
    ~Connection() {
        if (m_connection)
            xcb_disconnect(m_connection);
    }

    bool ok() const { return m_ok && !xcb_connection_has_error(m_connection); }

    PasteboardItem read(xcb_atom_t selection, const QStringList& types,
                        SteadyClock::time_point deadline, qsizetype maxBytes) {
        PasteboardItem item;
        discardEvents();
        const auto offered = fetch(selection, m_targets, deadline, maxBytes);
        // Most owners type the list ATOM, some after the target itself.
        if (!offered || (offered->type != XCB_ATOM_ATOM && offered->type != m_targets))
            return item;
        const QHash<QString, xcb_atom_t> names = namesOf(offered->data);
        qsizetype total = 0;
        for (const QString& type : types.isEmpty() ? everyFlavour(names) : types) {
            xcb_atom_t target = XCB_NONE;
            bool latin1 = false;
            if (type == QLatin1String("text/plain")) {
                for (const PlainType& plain : plainTypes) {
                    if (const auto it = names.constFind(QLatin1String(plain.name));
                        it != names.cend()) {
                        target = *it;
                        latin1 = plain.latin1;
                        break;
                    }
                }
            } else {
                target = names.value(type, XCB_NONE);
            }
            if (target == XCB_NONE)
                continue;
            const auto data = fetch(selection, target, deadline, maxBytes - total);
            if (!data)
                continue;
            QByteArray bytes = data->data;
            if (type == QLatin1String("text/plain"))
                bytes = utf8Text(bytes, latin1);
            else if (type == QLatin1String("text/html"))
                bytes = utf8Html(bytes);
            total += bytes.size();
            item.set(type, std::move(bytes));
        }
        return item;
    }

    xcb_atom_t atom(const char* name) {
        const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name),
            nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_NONE);
    }

private:
    struct Data {
        QByteArray data;
        xcb_atom_t type = XCB_NONE;
    };

    void discardEvents() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection))
            std::free(event);
    }

    // The first event `matches` takes, before `deadline`.
    Reply<xcb_generic_event_t>
    waitFor(const std::function<bool(const xcb_generic_event_t&)>& matches,
            SteadyClock::time_point deadline) {
        xcb_flush(m_connection);
        const int fd = xcb_get_file_descriptor(m_connection);
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                Reply<xcb_generic_event_t> owned(event);
                if (matches(*owned))
                    return owned;
            }
            if (xcb_connection_has_error(m_connection))
                return nullptr;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now())
                    .count();
            if (left <= 0)
                return nullptr;
            pollfd poll{fd, POLLIN, 0};
            ::poll(&poll, 1, int(left));
        }
    }

    std::optional<Data> takeProperty() {
        const Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(m_connection,
                                   xcb_get_property(m_connection, 1, m_window, m_property,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
                                   nullptr));
        if (!reply)
            return std::nullopt;
        const int length = xcb_get_property_value_length(reply.get());
        return Data{
            QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())), length),
            reply->type};
    }

    // One flavour of `selection`, at most `maxBytes` of it.
    std::optional<Data> fetch(xcb_atom_t selection, xcb_atom_t target,
                              SteadyClock::time_point deadline, qsizetype maxBytes) {
        xcb_delete_property(m_connection, m_window, m_property);
        xcb_convert_selection(m_connection, m_window, selection, target, m_property,
                              XCB_CURRENT_TIME);
        const auto notified = waitFor(
            [&](const xcb_generic_event_t& event) {
                if ((event.response_type & 0x7f) != XCB_SELECTION_NOTIFY)
                    return false;
                const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
                return notify.requestor == m_window && notify.selection == selection &&
                       notify.target == target;
            },
            deadline);
        if (!notified ||
            reinterpret_cast<const xcb_selection_notify_event_t*>(notified.get())->property ==
                XCB_NONE)
            return std::nullopt;
        std::optional<Data> data = takeProperty();
        if (!data || data->type != m_incr)
            return data && data->data.size() <= maxBytes ? data : std::nullopt;
        // INCR: each chunk is a new value of the property, taken (deleted) to ask for the next;
        // an empty one ends the transfer.
        Data whole;
        for (;;) {
            const auto chunkReady = waitFor(
                [&](const xcb_generic_event_t& event) {
                    if ((event.response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                        return false;
                    const auto& notify =
                        reinterpret_cast<const xcb_property_notify_event_t&>(event);
                    return notify.window == m_window && notify.atom == m_property &&
                           notify.state == XCB_PROPERTY_NEW_VALUE;
                },
                deadline);
            if (!chunkReady)
                return std::nullopt;
            const std::optional<Data> chunk = takeProperty();
            if (!chunk)
                return std::nullopt;
            if (chunk->data.isEmpty())
                return whole;
            whole.type = chunk->type;
            whole.data += chunk->data;
            if (whole.data.size() > maxBytes)
                return std::nullopt;
        }
    }

    // The MIME types among the offered targets, the plain text first.
    static QStringList everyFlavour(const QHash<QString, xcb_atom_t>& names) {
        QStringList types{QStringLiteral("text/plain")};
        for (auto it = names.cbegin(); it != names.cend(); ++it)
            if (it.key().contains(u'/') && !it.key().startsWith(QLatin1String("text/plain")))
                types.append(it.key());
        return types;
    }

    QHash<QString, xcb_atom_t> namesOf(const QByteArray& atoms) {
        const auto* values = reinterpret_cast<const xcb_atom_t*>(atoms.constData());
        const qsizetype count = atoms.size() / qsizetype(sizeof(xcb_atom_t));
        std::vector<xcb_get_atom_name_cookie_t> cookies;
        cookies.reserve(std::size_t(count));
        for (qsizetype i = 0; i < count; ++i)
            cookies.push_back(xcb_get_atom_name(m_connection, values[i]));
        QHash<QString, xcb_atom_t> names;
        for (qsizetype i = 0; i < count; ++i) {
            const Reply<xcb_get_atom_name_reply_t> reply(
                xcb_get_atom_name_reply(m_connection, cookies[std::size_t(i)], nullptr));
            if (reply)
                names.insert(QString::fromLatin1(xcb_get_atom_name_name(reply.get()),
                                                 xcb_get_atom_name_name_length(reply.get())),
                             values[i]);
        }
        return names;
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = XCB_NONE;
    xcb_atom_t m_property = XCB_NONE;
    xcb_atom_t m_targets = XCB_NONE;
    xcb_atom_t m_incr = XCB_NONE;
    bool m_ok = false;
};

X11SelectionReader::X11SelectionReader(QByteArray display) : m_display(std::move(display)) {}

X11SelectionReader::~X11SelectionReader() = default;

PasteboardItem X11SelectionReader::read(X11Selection selection, const QStringList& types,
                                        std::chrono::milliseconds maxWait, qsizetype maxBytes) {
    const auto deadline = SteadyClock::now() + maxWait;
    if (!m_connection || !m_connection->ok())
        m_connection = std::make_unique<Connection>(m_display);
    if (!m_connection->ok())
        return {};
    const xcb_atom_t atom = selection == X11Selection::primary ? xcb_atom_t(XCB_ATOM_PRIMARY)
                                                               : m_connection->atom("CLIPBOARD");
    return m_connection->read(atom, types, deadline, maxBytes);
}

} // namespace penwick
