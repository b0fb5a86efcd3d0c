// Penwick's IBus engine: passes every key of the focused text field on, tells the running
// Penwick what was typed, and types, erases and commits there for it.
//
//   penwick-ibus-engine --ibus       started by ibus-daemon through the installed component
//   penwick-ibus-engine --xml        prints one engine per keyboard layout of the user
//   penwick-ibus-engine --register [--penwick PROGRAM]
//                                    registers its component with the running daemon itself, and
//                                    talks to the Penwick that runs PROGRAM (tests start it so)

#include "imengine/BusLink.h"
#include "imengine/EngineCore.h"
#include "imengine/EngineLayouts.h"
#include "imengine/IBusField.h"

#include <ibus.h>

#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <unistd.h>

namespace {

using namespace penwick::imengine;

constexpr const char* ComponentName = "com.vantu.penwick.InputMethod";

class MainLoopTimers final : public Timers {
public:
    ~MainLoopTimers() override {
        for (const auto& [id, timer] : m_timers)
            g_source_remove(timer.source);
    }
    uint64_t after(int milliseconds, std::function<void()> action) override {
        const uint64_t id = ++m_last;
        auto* call = new Call{this, id};
        const guint source = g_timeout_add_full(
            G_PRIORITY_DEFAULT, guint(milliseconds),
            [](gpointer data) -> gboolean {
                auto* call = static_cast<Call*>(data);
                auto found = call->owner->m_timers.find(call->id);
                if (found != call->owner->m_timers.end()) {
                    std::function<void()> action = std::move(found->second.action);
                    call->owner->m_timers.erase(found);
                    action();
                }
                return G_SOURCE_REMOVE;
            },
            call, [](gpointer data) { delete static_cast<Call*>(data); });
        m_timers[id] = {source, std::move(action)};
        return id;
    }
    void cancel(uint64_t timer) override {
        auto found = m_timers.find(timer);
        if (found == m_timers.end())
            return;
        g_source_remove(found->second.source);
        m_timers.erase(found);
    }

private:
    struct Call {
        MainLoopTimers* owner;
        uint64_t id;
    };
    struct Timer {
        guint source = 0;
        std::function<void()> action;
    };
    std::map<uint64_t, Timer> m_timers;
    uint64_t m_last = 0;
};

std::string ownFolder() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return ".";
    path[n] = '\0';
    std::string text(path);
    return text.substr(0, text.rfind('/'));
}

std::string ownProgram() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    return n > 0 ? std::string(path, size_t(n)) : std::string();
}

LayoutSources layoutSources() {
    LayoutSources sources = LayoutSources::ofThisUser();
    sources.gnomeSources = []() -> std::optional<std::string> {
        GSettingsSchemaSource* schemas = g_settings_schema_source_get_default();
        GSettingsSchema* schema =
            schemas
                ? g_settings_schema_source_lookup(schemas, "org.gnome.desktop.input-sources", TRUE)
                : nullptr;
        if (!schema)
            return std::nullopt;
        g_settings_schema_unref(schema);
        GSettings* settings = g_settings_new("org.gnome.desktop.input-sources");
        GVariant* value = g_settings_get_value(settings, "sources");
        gchar* text = g_variant_print(value, FALSE);
        std::string result(text);
        g_free(text);
        g_variant_unref(value);
        g_object_unref(settings);
        return result;
    };
    return sources;
}

IBusComponent* component(const std::vector<EngineLayout>& layouts) {
    const std::string exec = ownProgram() + " --ibus";
    IBusComponent* component = ibus_component_new_varargs(
        "name", ComponentName, "description", "Penwick snippets and suggestions", "version", "1",
        "license", "Proprietary", "author", "Penwick", "homepage", "", "command-line", exec.c_str(),
        "textdomain", "penwick", nullptr);
    for (const EngineLayout& layout : layouts) {
        const std::string name = layout.engineName();
        const std::string longName = layout.longName();
        ibus_component_add_engine(
            component,
            ibus_engine_desc_new_varargs(
                "name", name.c_str(), "longname", longName.c_str(), "description",
                "Expands Penwick snippets and shows its suggestions as you type", "language",
                "other", "license", "Proprietary", "author", "Penwick", "icon", "com.vantu.penwick",
                "layout", layout.layout.c_str(), "layout_variant", layout.variant.c_str(), "rank",
                0, "symbol", "P", nullptr));
    }
    return component;
}

int printEngines() {
    IBusComponent* engines = component(userLayouts(layoutSources()));
    GString* xml = g_string_new("");
    ibus_component_output_engines(engines, xml, 0);
    fputs(xml->str, stdout);
    g_string_free(xml, TRUE);
    g_object_unref(engines);
    return 0;
}

struct Engine {
    GMainLoop* loop = nullptr;
    IBusBus* bus = nullptr;
    IBusFactory* factory = nullptr;
    bool registerItself = false;
    std::vector<EngineLayout> layouts;
};

void onDisconnected(IBusBus*, gpointer data) {
    g_main_loop_quit(static_cast<Engine*>(data)->loop);
}

// Each input context's engine object, made so the daemon tells it which program's field has the
// focus (focus-in-id) and not just that one has.
IBusEngine* createEngine(IBusFactory* factory, const gchar* name, gpointer) {
    static unsigned made = 0;
    const std::string path = "/com/vantu/penwick/IBus/Engine/" + std::to_string(++made);
    return IBUS_ENGINE(g_object_new(
        penwickEngineType(), "engine-name", name, "object-path", path.c_str(), "connection",
        ibus_service_get_connection(IBUS_SERVICE(factory)), "has-focus-id", TRUE, nullptr));
}

void onConnected(IBusBus* bus, gpointer data) {
    auto* engine = static_cast<Engine*>(data);
    engine->factory = ibus_factory_new(ibus_bus_get_connection(bus));
    g_signal_connect(engine->factory, "create-engine", G_CALLBACK(createEngine), nullptr);
    for (const EngineLayout& layout : engine->layouts)
        ibus_factory_add_engine(engine->factory, layout.engineName().c_str(), penwickEngineType());
    // Asynchronous: the daemon asks this very process's factory before it answers.
    if (engine->registerItself) {
        ibus_bus_register_component_async(
            bus, component(engine->layouts), -1, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer) {
                GError* error = nullptr;
                if (!ibus_bus_register_component_async_finish(IBUS_BUS(source), result, &error)) {
                    g_warning("Penwick engine: the input method refused its component: %s",
                              error->message);
                    g_error_free(error);
                }
            },
            nullptr);
    } else {
        ibus_bus_request_name_async(
            bus, ComponentName, 0, -1, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer) {
                GError* error = nullptr;
                if (!ibus_bus_request_name_async_finish(IBUS_BUS(source), result, &error)) {
                    g_warning("Penwick engine: cannot take its name on the input method's bus: %s",
                              error ? error->message : "refused");
                    g_clear_error(&error);
                }
            },
            nullptr);
    }
}

} // namespace

int main(int argc, char** argv) {
    bool ibusMode = false;
    bool registerMode = false;
    std::string penwick = ownFolder() + "/penwick-app";
    const auto usage = [&] {
        fprintf(stderr, "usage: %s --ibus | --register [--penwick PROGRAM] | --xml\n", argv[0]);
        return 2;
    };
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--xml"))
            return printEngines();
        if (!std::strcmp(argv[i], "--ibus"))
            ibusMode = true;
        else if (!std::strcmp(argv[i], "--register"))
            registerMode = true;
        else if (!std::strcmp(argv[i], "--penwick") && i + 1 < argc)
            penwick = argv[++i];
        else
            return usage();
    }
    // The daemon starts it with --ibus alone: then it talks only to the Penwick beside it.
    if (ibusMode == registerMode || (ibusMode && penwick != ownFolder() + "/penwick-app"))
        return usage();

    ibus_init();
    Engine engine;
    engine.loop = g_main_loop_new(nullptr, FALSE);
    engine.registerItself = registerMode;
    engine.layouts = userLayouts(layoutSources());

    MainLoopTimers timers;
    BusLink link(engine.layouts.front().engineName(), penwick);
    EngineCore core(link, timers);
    link.setCore(&core);
    setEngineProcess({&link, &core});
    link.start();

    engine.bus = ibus_bus_new_async();
    g_signal_connect(engine.bus, "connected", G_CALLBACK(onConnected), &engine);
    g_signal_connect(engine.bus, "disconnected", G_CALLBACK(onDisconnected), &engine);
    if (ibus_bus_is_connected(engine.bus))
        onConnected(engine.bus, &engine);
    // Started by hand, it gives up on a daemon that never answers.
    if (registerMode) {
        g_timeout_add_seconds(
            10,
            [](gpointer data) -> gboolean {
                auto* engine = static_cast<Engine*>(data);
                if (!ibus_bus_is_connected(engine->bus)) {
                    g_warning("Penwick engine: no input-method daemon answered");
                    g_main_loop_quit(engine->loop);
                }
                return G_SOURCE_REMOVE;
            },
            &engine);
    }
    g_main_loop_run(engine.loop);

    setEngineProcess({});
    g_clear_object(&engine.factory);
    g_object_unref(engine.bus);
    g_main_loop_unref(engine.loop);
    return 0;
}
