#pragma once

#include "imengine/EngineCore.h"

#include <gio/gio.h>

#include <string>

namespace penwick::imengine {

// The engine's side of its conversation with Penwick on the user's session bus (GDBus, on the
// engine's main loop). It watches Penwick's name, checks that its owner is this user's Penwick
// (the same user, the program installed beside the engine) before it tells it anything, and
// serves Penwick's commands to the core, answering nobody else. Every call it makes is
// asynchronous: the engine never waits on the bus.
class BusLink final : public PenwickLink {
public:
    // A Penwick that took its name a moment before it serves its object is asked again.
    static constexpr int HelloAttempts = 20;
    static constexpr unsigned HelloRetryMs = 250;

    // `layout` names the keyboard layout this engine passes keys through with.
    BusLink(std::string layout, std::string penwickProgram);
    ~BusLink() override;
    BusLink(const BusLink&) = delete;
    BusLink& operator=(const BusLink&) = delete;

    void setCore(EngineCore* core) { m_core = core; }
    // Connects to the session bus and starts watching for Penwick.
    void start();
    bool isConnected() const { return !m_penwick.empty(); }

    void key(uint64_t context, const KeyEvent& key, const std::string& text,
             InputMethodProtocol::KeyTaken taken) override;
    void marker(InputMethodProtocol::Destination destination) override;
    void done(uint32_t serial, bool ok, const std::string& reason) override;
    void focus(uint64_t context, bool focused, const std::string& client, unsigned purpose,
               unsigned hints, unsigned capabilities);
    void caret(uint64_t context, int x, int y, int width, int height);
    void surrounding(uint64_t context, const std::string& text, unsigned cursor, unsigned anchor);

private:
    static void onBus(GObject* source, GAsyncResult* result, gpointer self);
    static void onAppeared(GDBusConnection* connection, const gchar* name, const gchar* owner,
                           gpointer self);
    static void onVanished(GDBusConnection* connection, const gchar* name, gpointer self);
    static void onMethod(GDBusConnection* connection, const gchar* sender, const gchar* path,
                         const gchar* interface, const gchar* method, GVariant* parameters,
                         GDBusMethodInvocation* invocation, gpointer self);
    void checkPeer(const std::string& owner);
    void sayHello(const std::string& owner, int attempt = 0);
    // Penwick at `owner` took the engine: it is told what it drives from now on.
    void accept(const std::string& owner);
    void send(const char* method, GVariant* body);
    void handle(const std::string& method, GVariant* parameters);

    std::string m_layout;
    std::string m_penwickProgram;
    EngineCore* m_core = nullptr;
    GDBusConnection* m_bus = nullptr;
    guint m_watch = 0;
    guint m_object = 0;
    // The owner being checked, the one whose credentials passed, and the one accepted (each
    // empty while there is none).
    std::string m_candidate;
    std::string m_verified;
    std::string m_penwick;
    // The focus last told, to tell it again to a Penwick that comes later.
    struct FocusState {
        uint64_t context = 0;
        bool focused = false;
        std::string client;
        unsigned purpose = 0, hints = 0, capabilities = 0;
    } m_focus;
    GCancellable* m_cancel = nullptr;
    guint m_retry = 0;
};

} // namespace penwick::imengine
