/* A throwaway IBus engine for the Wayland sessions' own tests: it shows that an engine the
 * session's daemon runs gets the keys typed into a program and can replace what was typed.
 * ";sg" followed by a space becomes "Best regards, A" (the space is taken); keys typed while it
 * waits to expand come after the text. It prints what it sees, one line each, to stdout or to
 * --log FILE:
 *   registered | named        its component is known to the daemon
 *   focus-in <capabilities>   a program's field took the focus (IBusCapabilite, hex)
 *   key <name>                a key pressed
 *   expanded surrounding|backspaces
 * --name NAME: the engine's name ("penwick-test"); its component is "org.penwick.test.NAME".
 * --ibus: started by the daemon from a component description, so it takes the component's bus
 * name; otherwise it registers its component itself.
 *
 * Calls into the daemon are asynchronous: the daemon asks the engine's factory for the engine
 * while it handles some of them, and a synchronous call would wait on that forever.
 *
 * A program that offers its text (surrounding text: GTK and Qt fields) applies keys only once
 * the daemon has answered for them, so when the space arrives the keyword may not be in the
 * field yet, and a commit made then lands before the keys still on their way. The engine waits
 * until the program's text shows the keyword before the caret, then deletes it through the
 * program and commits. A program that does not offer its text gets BackSpaces forwarded, and the
 * commit after them. */
#include <ibus.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#define KEYWORD ";sg"
#define KEYWORD_LENGTH 3
#define EXPANSION "Best regards, A"

static FILE* report;

static void say(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    vfprintf(report, format, arguments);
    va_end(arguments);
    fputc('\n', report);
    fflush(report);
}

typedef struct {
    IBusEngine parent;
    GString* typed;   /* since the last reset, as the engine saw the keys */
    GString* held;    /* typed while an expansion waits */
    gboolean waiting; /* for the program's text to show the keyword */
} TestEngine;

typedef struct {
    IBusEngineClass parent;
} TestEngineClass;

G_DEFINE_TYPE(TestEngine, test_engine, IBUS_TYPE_ENGINE)

static void commit(IBusEngine* engine) {
    TestEngine* self = (TestEngine*)engine;
    GString* text = g_string_new(EXPANSION);
    g_string_append(text, self->held->str);
    g_string_truncate(self->held, 0);
    ibus_engine_commit_text(engine, ibus_text_new_from_string(text->str));
    g_string_free(text, TRUE);
}

static gboolean commit_later(gpointer engine) {
    commit(IBUS_ENGINE(engine));
    say("expanded backspaces");
    return G_SOURCE_REMOVE;
}

/* Whether the program's text, as it last told it, has the keyword just before the caret. */
static gboolean keyword_before_caret(IBusEngine* engine) {
    IBusText* text = NULL;
    guint cursor = 0;
    guint anchor = 0;
    ibus_engine_get_surrounding_text(engine, &text, &cursor, &anchor);
    gchar* before = g_utf8_substring(text->text, 0, cursor);
    const gboolean found = g_str_has_suffix(before, KEYWORD);
    g_free(before);
    g_object_unref(text);
    return found;
}

/* Run from the main loop, never from inside the daemon's call that brought the text: deleting
 * there replaces the text that call still holds. */
static gboolean expand_if_caught_up(gpointer data) {
    IBusEngine* engine = IBUS_ENGINE(data);
    TestEngine* self = (TestEngine*)engine;
    if (self->waiting && keyword_before_caret(engine)) {
        self->waiting = FALSE;
        ibus_engine_delete_surrounding_text(engine, -KEYWORD_LENGTH, KEYWORD_LENGTH);
        commit(engine);
        say("expanded surrounding");
    }
    g_object_unref(engine);
    return G_SOURCE_REMOVE;
}

static void expand(IBusEngine* engine) {
    TestEngine* self = (TestEngine*)engine;
    if (engine->client_capabilities & IBUS_CAP_SURROUNDING_TEXT) {
        self->waiting = TRUE;
        g_idle_add(expand_if_caught_up, g_object_ref(engine));
        return;
    }
    for (int i = 0; i < KEYWORD_LENGTH; ++i) {
        ibus_engine_forward_key_event(engine, IBUS_KEY_BackSpace, 14, 0);
        ibus_engine_forward_key_event(engine, IBUS_KEY_BackSpace, 14, IBUS_RELEASE_MASK);
    }
    /* Forwarded keys reach the program after a commit sent at once would. */
    g_timeout_add(200, commit_later, engine);
}

static gboolean process_key_event(IBusEngine* engine, guint keyval, guint keycode, guint state) {
    TestEngine* self = (TestEngine*)engine;
    (void)keycode;
    if (state & IBUS_RELEASE_MASK)
        return FALSE;
    say("key %s", ibus_keyval_name(keyval));
    const gunichar character = ibus_keyval_to_unicode(keyval);
    const gboolean printable = character && !g_unichar_iscntrl(character) &&
                               !(state & (IBUS_CONTROL_MASK | IBUS_MOD1_MASK));
    if (self->waiting && printable) {
        g_string_append_unichar(self->held, character);
        return TRUE;
    }
    if (!printable) {
        g_string_truncate(self->typed, 0);
        return FALSE;
    }
    if (character == ' ' && g_str_has_suffix(self->typed->str, KEYWORD)) {
        g_string_truncate(self->typed, 0);
        expand(engine);
        return TRUE;
    }
    g_string_append_unichar(self->typed, character);
    return FALSE;
}

static void set_surrounding_text(IBusEngine* engine, IBusText* text, guint cursor, guint anchor) {
    IBUS_ENGINE_CLASS(test_engine_parent_class)->set_surrounding_text(engine, text, cursor, anchor);
    if (((TestEngine*)engine)->waiting)
        g_idle_add(expand_if_caught_up, g_object_ref(engine));
}

static void focus_in(IBusEngine* engine) {
    say("focus-in %x", engine->client_capabilities);
    /* Asks the program for its text from now on. */
    ibus_engine_get_surrounding_text(engine, NULL, NULL, NULL);
}

static void focus_out(IBusEngine* engine) {
    TestEngine* self = (TestEngine*)engine;
    g_string_truncate(self->typed, 0);
    self->waiting = FALSE;
}

static void test_engine_init(TestEngine* self) {
    self->typed = g_string_new("");
    self->held = g_string_new("");
}

static void test_engine_class_init(TestEngineClass* type) {
    IBusEngineClass* engine = IBUS_ENGINE_CLASS(type);
    engine->process_key_event = process_key_event;
    engine->set_surrounding_text = set_surrounding_text;
    engine->focus_in = focus_in;
    engine->focus_out = focus_out;
}

static void registered(GObject* bus, GAsyncResult* result, gpointer data) {
    (void)data;
    GError* error = NULL;
    if (ibus_bus_register_component_async_finish(IBUS_BUS(bus), result, &error)) {
        say("registered");
    } else {
        say("error %s", error ? error->message : "the daemon refused the component");
        ibus_quit();
    }
}

static void named(GObject* bus, GAsyncResult* result, gpointer data) {
    (void)data;
    GError* error = NULL;
    if (ibus_bus_request_name_async_finish(IBUS_BUS(bus), result, &error)) {
        say("named");
    } else {
        say("error %s", error ? error->message : "the daemon refused the name");
        ibus_quit();
    }
}

int main(int argc, char** argv) {
    gboolean started_by_daemon = FALSE;
    const char* name = "penwick-test";
    report = stdout;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--ibus"))
            started_by_daemon = TRUE;
        else if (!strcmp(argv[i], "--name") && i + 1 < argc)
            name = argv[++i];
        else if (!strcmp(argv[i], "--log") && i + 1 < argc && !(report = fopen(argv[++i], "a")))
            return 2;
    }
    ibus_init();
    IBusBus* bus = ibus_bus_new();
    if (!ibus_bus_is_connected(bus)) {
        say("error cannot reach the IBus daemon");
        return 1;
    }
    g_signal_connect(bus, "disconnected", G_CALLBACK(ibus_quit), NULL);
    IBusFactory* factory = ibus_factory_new(ibus_bus_get_connection(bus));
    ibus_factory_add_engine(factory, name, test_engine_get_type());
    gchar* component_name = g_strconcat("org.penwick.test.", name, NULL);
    if (started_by_daemon) {
        ibus_bus_request_name_async(bus, component_name, 0, -1, NULL, named, NULL);
    } else {
        IBusComponent* component = ibus_component_new(component_name, "Penwick's test engine", "1",
                                                      "LGPL", "Penwick", "", "", "penwick");
        ibus_component_add_engine(component, ibus_engine_desc_new(name, "Penwick test",
                                                                  "Penwick's test engine", "en",
                                                                  "LGPL", "Penwick", "", "us"));
        ibus_bus_register_component_async(bus, component, -1, NULL, registered, NULL);
    }
    ibus_main();
    g_free(component_name);
    return 0;
}
