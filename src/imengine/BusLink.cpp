#include "imengine/BusLink.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace penwick::imengine {

namespace P = InputMethodProtocol;

namespace {

const char* const EngineIntrospection = R"xml(<node>
  <interface name="com.vantu.penwick.Engine1">
    <method name="Observe"><arg type="b" direction="in"/></method>
    <method name="SetPanelKeys"><arg type="au" direction="in"/></method>
    <method name="Hold"><arg type="u" direction="in"/></method>
    <method name="Release"><arg type="u" direction="in"/><arg type="a(uu)" direction="in"/></method>
    <method name="Tap"><arg type="u" direction="in"/><arg type="a(uu)" direction="in"/></method>
    <method name="Erase"><arg type="u" direction="in"/><arg type="u" direction="in"/></method>
    <method name="Commit"><arg type="u" direction="in"/><arg type="s" direction="in"/></method>
  </interface>
</node>)xml";

std::string realPath(const std::string& path) {
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved))
        return {};
    return resolved;
}

std::string executableOf(guint32 pid) {
    return realPath("/proc/" + std::to_string(pid) + "/exe");
}

std::vector<KeyEvent> keysOf(GVariant* array) {
    std::vector<KeyEvent> keys;
    GVariantIter iter;
    g_variant_iter_init(&iter, array);
    guint32 keyval = 0;
    guint32 state = 0;
    while (g_variant_iter_next(&iter, "(uu)", &keyval, &state))
        keys.push_back({keyval, 0, state, false});
    return keys;
}

} // namespace

BusLink::BusLink(std::string layout, std::string penwickProgram)
    : m_layout(std::move(layout)), m_penwickProgram(realPath(penwickProgram)),
      m_cancel(g_cancellable_new()) {}

BusLink::~BusLink() {
    g_cancellable_cancel(m_cancel);
    if (m_retry)
        g_source_remove(m_retry);
    if (m_watch)
        g_bus_unwatch_name(m_watch);
    if (m_bus && m_object)
        g_dbus_connection_unregister_object(m_bus, m_object);
    g_clear_object(&m_bus);
    g_clear_object(&m_cancel);
}

void BusLink::start() {
    g_bus_get(G_BUS_TYPE_SESSION, m_cancel, &BusLink::onBus, this);
}

void BusLink::onBus(GObject*, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_finish(result, &error);
    if (!bus) {
        if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
            g_warning("Penwick engine: no session bus: %s", error->message);
        g_error_free(error);
        return;
    }
    auto* self = static_cast<BusLink*>(data);
    self->m_bus = bus;
    static const GDBusInterfaceVTable vtable = {&BusLink::onMethod, nullptr, nullptr, {}};
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(EngineIntrospection, nullptr);
    self->m_object = g_dbus_connection_register_object(bus, P::EnginePath, node->interfaces[0],
                                                       &vtable, self, nullptr, &error);
    g_dbus_node_info_unref(node);
    if (!self->m_object) {
        g_warning("Penwick engine: cannot serve its object: %s", error->message);
        g_error_free(error);
        return;
    }
    self->m_watch =
        g_bus_watch_name_on_connection(bus, P::PenwickService, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                       &BusLink::onAppeared, &BusLink::onVanished, self, nullptr);
}

void BusLink::onAppeared(GDBusConnection*, const gchar*, const gchar* owner, gpointer data) {
    auto* self = static_cast<BusLink*>(data);
    self->m_penwick.clear();
    self->m_verified.clear();
    self->checkPeer(owner);
}

void BusLink::onVanished(GDBusConnection*, const gchar*, gpointer data) {
    auto* self = static_cast<BusLink*>(data);
    self->m_candidate.clear();
    self->m_verified.clear();
    if (self->m_penwick.empty())
        return;
    self->m_penwick.clear();
    if (self->m_core)
        self->m_core->disconnect();
}

void BusLink::checkPeer(const std::string& owner) {
    m_candidate = owner;
    struct Check {
        BusLink* self;
        std::string owner;
    };
    g_dbus_connection_call(
        m_bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetConnectionCredentials", g_variant_new("(s)", owner.c_str()), G_VARIANT_TYPE("(a{sv})"),
        G_DBUS_CALL_FLAGS_NONE, -1, m_cancel,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Check> check(static_cast<Check*>(data));
            GError* error = nullptr;
            GVariant* reply =
                g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            if (!reply) {
                if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
                    g_warning("Penwick engine: cannot check who owns Penwick's name: %s",
                              error->message);
                g_error_free(error);
                return;
            }
            BusLink* self = check->self;
            guint32 uid = G_MAXUINT32;
            guint32 pid = 0;
            GVariant* credentials = g_variant_get_child_value(reply, 0);
            g_variant_lookup(credentials, "UnixUserID", "u", &uid);
            g_variant_lookup(credentials, "ProcessID", "u", &pid);
            g_variant_unref(credentials);
            g_variant_unref(reply);
            if (self->m_candidate != check->owner)
                return; // another owner came since
            const std::string program = pid ? executableOf(pid) : std::string();
            if (uid != ::getuid() || program.empty() || program != self->m_penwickProgram) {
                g_warning("Penwick engine: the owner of Penwick's name is not this user's "
                          "Penwick (uid %u, program %s) — telling it nothing",
                          uid, program.empty() ? "unknown" : program.c_str());
                return;
            }
            self->m_verified = check->owner;
            self->sayHello(check->owner);
        },
        new Check{this, owner});
}

void BusLink::sayHello(const std::string& owner, int attempt) {
    struct Hello {
        BusLink* self;
        std::string owner;
        int attempt;
    };
    g_dbus_connection_call(
        m_bus, owner.c_str(), P::PenwickPath, P::PenwickInterface, P::Hello,
        g_variant_new("(su)", m_layout.c_str(), P::Version), nullptr,
        G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, m_cancel,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Hello> hello(static_cast<Hello*>(data));
            GError* error = nullptr;
            GVariant* reply =
                g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            if (!reply) {
                const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
                // A Penwick that has taken its name may not serve the object yet: asked again
                // for a while. One that refuses is not asked again.
                const bool early =
                    g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT) ||
                    g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD);
                BusLink* self = hello->self;
                if (!cancelled && early && hello->attempt < HelloAttempts &&
                    self->m_candidate == hello->owner) {
                    self->m_retry = g_timeout_add(
                        HelloRetryMs,
                        [](gpointer data) -> gboolean {
                            std::unique_ptr<Hello> again(static_cast<Hello*>(data));
                            again->self->m_retry = 0;
                            if (again->self->m_candidate == again->owner)
                                again->self->sayHello(again->owner, again->attempt + 1);
                            return G_SOURCE_REMOVE;
                        },
                        new Hello{self, hello->owner, hello->attempt});
                } else if (!cancelled) {
                    g_warning("Penwick engine: Penwick did not accept it: %s", error->message);
                    if (self->m_verified == hello->owner)
                        self->m_verified.clear();
                }
                g_error_free(error);
                return;
            }
            g_variant_unref(reply);
            BusLink* self = hello->self;
            if (self->m_candidate != hello->owner || self->m_penwick == hello->owner)
                return;
            self->accept(hello->owner);
        },
        new Hello{this, owner, attempt});
}

void BusLink::accept(const std::string& owner) {
    m_penwick = owner;
    // What Penwick missed: the field that has the focus now.
    if (m_focus.focused)
        focus(m_focus.context, true, m_focus.client, m_focus.purpose, m_focus.hints,
              m_focus.capabilities);
}

void BusLink::send(const char* method, GVariant* body) {
    g_variant_ref_sink(body);
    if (!m_bus || m_penwick.empty()) {
        g_variant_unref(body);
        return;
    }
    // Addressed to Penwick alone, in order, with no answer to wait for.
    GDBusMessage* message = g_dbus_message_new_method_call(m_penwick.c_str(), P::PenwickPath,
                                                           P::PenwickInterface, method);
    g_dbus_message_set_body(message, body);
    g_dbus_message_set_flags(message, GDBusMessageFlags(G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED |
                                                        G_DBUS_MESSAGE_FLAGS_NO_AUTO_START));
    g_dbus_connection_send_message(m_bus, message, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr,
                                   nullptr);
    g_object_unref(message);
    g_variant_unref(body);
}

void BusLink::key(uint64_t context, const KeyEvent& key, const std::string& text,
                  P::KeyTaken taken) {
    send(P::Key, g_variant_new("(tuuubsu)", guint64(context), key.keyval, key.keycode, key.state,
                               gboolean(key.released), text.c_str(), guint32(taken)));
}

void BusLink::marker(P::Destination destination) {
    send(P::Marker, g_variant_new("(u)", guint32(destination)));
}

void BusLink::done(uint32_t serial, bool ok, const std::string& reason) {
    send(P::Done, g_variant_new("(ubs)", serial, gboolean(ok), reason.c_str()));
}

void BusLink::focus(uint64_t context, bool focused, const std::string& client, unsigned purpose,
                    unsigned hints, unsigned capabilities) {
    // Another field's focus going, told after this one's came (two frontends of the input
    // method, each in its own order), leaves the one that has it.
    if (focused || m_focus.context == context)
        m_focus = {context, focused, client, purpose, hints, capabilities};
    send(P::Focus, g_variant_new("(tbsuuu)", guint64(context), gboolean(focused), client.c_str(),
                                 purpose, hints, capabilities));
}

void BusLink::caret(uint64_t context, int x, int y, int width, int height) {
    send(P::Caret, g_variant_new("(tiiii)", guint64(context), x, y, width, height));
}

void BusLink::surrounding(uint64_t context, const std::string& text, unsigned cursor,
                          unsigned anchor) {
    send(P::Surrounding, g_variant_new("(tsuu)", guint64(context), text.c_str(), cursor, anchor));
}

void BusLink::onMethod(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                       const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                       gpointer data) {
    auto* self = static_cast<BusLink*>(data);
    // Penwick accepts the engine and drives it at once: its first commands (observe, the panel's
    // keys) come before its answer to the hello. From the owner whose credentials were checked
    // they are its acceptance.
    if (self->m_penwick.empty() && !self->m_verified.empty() && self->m_verified == sender)
        self->accept(self->m_verified);
    // Only the Penwick it accepted drives the engine.
    if (self->m_penwick.empty() || self->m_penwick != sender) {
        g_dbus_method_invocation_return_dbus_error(invocation,
                                                   "org.freedesktop.DBus.Error.AccessDenied",
                                                   "Only this user's Penwick drives its engine.");
        return;
    }
    self->handle(method, parameters);
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

void BusLink::handle(const std::string& method, GVariant* parameters) {
    if (!m_core)
        return;
    guint32 serial = 0;
    if (method == P::Observe) {
        gboolean on = FALSE;
        g_variant_get(parameters, "(b)", &on);
        m_core->setObserving(on);
    } else if (method == P::SetPanelKeys) {
        GVariant* array = g_variant_get_child_value(parameters, 0);
        gsize count = 0;
        const auto* values =
            static_cast<const guint32*>(g_variant_get_fixed_array(array, &count, sizeof(guint32)));
        m_core->setPanelKeys(std::vector<uint32_t>(values, values + count));
        g_variant_unref(array);
    } else if (method == P::Hold) {
        g_variant_get(parameters, "(u)", &serial);
        m_core->hold(serial);
    } else if (method == P::Release || method == P::Tap) {
        GVariant* array = g_variant_get_child_value(parameters, 1);
        g_variant_get_child(parameters, 0, "u", &serial);
        const std::vector<KeyEvent> keys = keysOf(array);
        g_variant_unref(array);
        if (method == P::Release)
            m_core->release(serial, keys);
        else
            m_core->tap(serial, keys);
    } else if (method == P::Erase) {
        guint32 count = 0;
        g_variant_get(parameters, "(uu)", &serial, &count);
        m_core->erase(serial, count);
    } else if (method == P::Commit) {
        const gchar* text = nullptr;
        g_variant_get(parameters, "(u&s)", &serial, &text);
        m_core->commit(serial, text);
    }
}

} // namespace penwick::imengine
