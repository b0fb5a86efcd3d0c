// libatspi and GLib first: GLib's headers use names that Qt defines as macros (signals).
#include "platform/accessibility/AtspiApi.h"

#include "platform/accessibility/AtspiReader.h"

#include "foundation/SerialWorker.h"
#include "platform/log/SystemLog.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <vector>

namespace penwick {

namespace {

SystemLogger logger() {
    return SystemLogger(QStringLiteral("com.vantu.penwick"), QStringLiteral("accessibility"));
}

// Owns one reference of a GObject (atspi accessibles, interfaces, state sets).
template <typename T> class Ref {
public:
    Ref() = default;
    explicit Ref(T* object) : m_object(object) {}
    ~Ref() { reset(); }
    Ref(Ref&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    Ref& operator=(Ref&& other) noexcept {
        if (this != &other) {
            reset();
            m_object = std::exchange(other.m_object, nullptr);
        }
        return *this;
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    T* get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    T* release() { return std::exchange(m_object, nullptr); }
    void reset() {
        if (m_object)
            atspi().g_object_unref(m_object);
        m_object = nullptr;
    }

private:
    T* m_object = nullptr;
};

// A GError out-parameter that frees what it receives; ok() after a call says it succeeded.
class ErrorSink {
public:
    ~ErrorSink() { g_clear_error(&m_error); }
    GError** out() {
        g_clear_error(&m_error);
        return &m_error;
    }
    bool ok() const { return m_error == nullptr; }

private:
    GError* m_error = nullptr;
};

bool hasState(AtspiAccessible* node, AtspiStateType state) {
    Ref<AtspiStateSet> states(atspi().atspi_accessible_get_state_set(node));
    return states && atspi().atspi_state_set_contains(states.get(), state);
}

bool isWindowLike(AtspiRole role) {
    return role == ATSPI_ROLE_FRAME || role == ATSPI_ROLE_WINDOW ||
           role == ATSPI_ROLE_APPLICATION || role == ATSPI_ROLE_DIALOG ||
           role == ATSPI_ROLE_DESKTOP_FRAME || role == ATSPI_ROLE_INVALID;
}

std::optional<QRect> toRect(AtspiRect* rect) {
    if (!rect)
        return std::nullopt;
    const QRect out(rect->x, rect->y, rect->width, rect->height);
    g_free(rect);
    if (out.width() <= 0 && out.height() <= 0)
        return std::nullopt;
    return out;
}

// libatspi's state (its connections, its caches) is the whole process's: one thread at a time
// drives it, the worker of whichever reader is querying.
std::mutex& libatspiLock() {
    static std::mutex lock;
    return lock;
}

// The main context of the thread that drives libatspi now; none on every other thread.
thread_local GMainContext* t_libatspiContext = nullptr;
// The context libatspi's connections are attached to (guarded by libatspiLock()).
GMainContext* g_libatspiHome = nullptr;
// How many of libatspi's connection set-ups were kept off the default context.
std::atomic<int> g_keptOffDefaultContext{0};

// Marks the calling thread as the one that drives libatspi, with its own `context`, for as long
// as it lives: every query holds one.
class LibatspiScope {
public:
    explicit LibatspiScope(GMainContext* context) : m_lock(libatspiLock()) {
        t_libatspiContext = context;
        // Another reader's worker drove it last: its connections move to this thread's context.
        if (g_libatspiHome && g_libatspiHome != context && atspi().atspi_is_initialized()) {
            atspi().atspi_set_main_context(context);
            g_libatspiHome = context;
        }
    }
    ~LibatspiScope() { t_libatspiContext = nullptr; }
    LibatspiScope(const LibatspiScope&) = delete;
    LibatspiScope& operator=(const LibatspiScope&) = delete;

private:
    std::lock_guard<std::mutex> m_lock;
};

} // namespace

// libatspi attaches two kinds of its D-Bus connections to GLib's default main context whatever
// main context it was given: the accessibility bus in atspi_init(), and the direct connection it
// opens to every application that offers one (GTK 3 and LibreOffice do). In this program that
// context is the main thread's, which Qt's event loop runs, so the main thread would handle
// those connections' watches while the worker uses them, and closes them when the application
// quits: libdbus then aborts the program ("watch != NULL" in dbus_watch_handle). Its calls to
// this function go through the dynamic linker, which finds the program's definitions first, so
// this one receives them: on the thread that drives libatspi the connection goes to that thread's
// own context instead. Calls from any other thread (a GTK module's own bridge) pass through
// unchanged, to the library's own definition.
extern "C" void atspi_dbus_connection_setup_with_g_main(DBusConnection* connection,
                                                        GMainContext* context) {
    const AtspiApi* library = AtspiApi::find();
    if (t_libatspiContext && (!context || context == g_main_context_default())) {
        context = t_libatspiContext;
        g_keptOffDefaultContext.fetch_add(1);
    }
    if (library)
        library->atspi_dbus_connection_setup_with_g_main(connection, context);
}

struct AtspiReader::State {
    bool initialized = false;
    bool connected = false;
    GMainContext* context = g_main_context_new();
    // The element keepFocusedElement() found; only on the worker thread.
    Ref<AtspiAccessible> kept;

    ~State() { g_main_context_unref(context); }

    bool ensureConnected() {
        if (initialized)
            return connected;
        initialized = true;
        if (!AtspiApi::find()) {
            logger().write(LogType::error, QStringLiteral("The accessibility library is missing: "
                                                          "the focus of other applications "
                                                          "cannot be read"));
            return false;
        }
        if (!atspi().atspi_is_initialized()) {
            if (!atspi().atspi_get_a11y_bus()) {
                logger().write(LogType::info, QStringLiteral("No accessibility bus: the focus of "
                                                             "other applications cannot be read"));
                return false;
            }
            // Messages for libatspi go to a context of this thread, which it runs before each
            // query: never to the main thread's.
            atspi().atspi_set_main_context(context);
            g_libatspiHome = context;
            const int keptBefore = g_keptOffDefaultContext.load();
            const int status = atspi().atspi_init(); // 0 started, 1 already running, else no bus
            if (status != 0 && status != 1) {
                logger().write(LogType::info, QStringLiteral("No accessibility bus: the focus of "
                                                             "other applications cannot be read"));
                return false;
            }
            if (g_keptOffDefaultContext.load() == keptBefore) {
                // This libatspi binds its connections without passing through the definition
                // above: beside Qt's event loop it would take the program down sooner or later.
                atspi().atspi_exit();
                g_libatspiHome = nullptr;
                logger().write(LogType::error,
                               QStringLiteral("The accessibility library cannot be kept on its "
                                              "own thread: the focus of other applications is "
                                              "not read"));
                return false;
            }
        }
        atspi().atspi_set_timeout(CallTimeoutMs, 15000);
        Ref<AtspiAccessible> desktop(atspi().atspi_get_desktop(0));
        ErrorSink error;
        connected = desktop &&
                    atspi().atspi_accessible_get_child_count(desktop.get(), error.out()) >= 0 &&
                    error.ok();
        if (!connected)
            logger().write(LogType::info, QStringLiteral("The accessibility bus does not answer"));
        return connected;
    }

    void runPendingMessages() {
        while (context && g_main_context_iteration(context, FALSE)) {
        }
    }

    // The focused element at or below `node`, as a new reference; windows themselves are not
    // the element, even when they carry the focused state.
    AtspiAccessible* findFocused(AtspiAccessible* node, int depth, int& budget) {
        if (--budget < 0 || depth > 64)
            return nullptr;
        if (hasState(node, ATSPI_STATE_DEFUNCT))
            return nullptr;
        ErrorSink error;
        const AtspiRole role = atspi().atspi_accessible_get_role(node, error.out());
        if (!error.ok())
            return nullptr;
        if (!isWindowLike(role) && hasState(node, ATSPI_STATE_FOCUSED))
            return AtspiAccessible_cast((atspi().g_object_ref)(node));
        const int count = atspi().atspi_accessible_get_child_count(node, error.out());
        for (int i = 0; error.ok() && i < count && budget > 0; ++i) {
            Ref<AtspiAccessible> child(
                atspi().atspi_accessible_get_child_at_index(node, i, error.out()));
            if (!child)
                continue;
            if (AtspiAccessible* found = findFocused(child.get(), depth + 1, budget))
                return found;
        }
        return nullptr;
    }

    // The application of process `processId` on the bus, as a new reference.
    AtspiAccessible* applicationOf(qint64 processId) {
        Ref<AtspiAccessible> desktop(atspi().atspi_get_desktop(0));
        if (!desktop)
            return nullptr;
        ErrorSink error;
        const int count = atspi().atspi_accessible_get_child_count(desktop.get(), error.out());
        for (int i = 0; error.ok() && i < count; ++i) {
            Ref<AtspiAccessible> app(
                atspi().atspi_accessible_get_child_at_index(desktop.get(), i, error.out()));
            if (!app)
                continue;
            ErrorSink pidError;
            if (atspi().atspi_accessible_get_process_id(app.get(), pidError.out()) == processId &&
                pidError.ok())
                return app.release();
        }
        return nullptr;
    }

    // Whether an element at or below `node` has `wanted` (spaces aside) selected; absent once
    // the budget runs out or a call fails.
    std::optional<bool> hasSelected(AtspiAccessible* node, const QString& wanted, int depth,
                                    int& budget) {
        if (--budget < 0 || depth > 64)
            return std::nullopt;
        if (hasState(node, ATSPI_STATE_DEFUNCT))
            return false;
        ErrorSink error;
        if (Ref<AtspiText> text{atspi().atspi_accessible_get_text_iface(node)}) {
            const int selections = atspi().atspi_text_get_n_selections(text.get(), error.out());
            for (int i = 0; error.ok() && i < selections; ++i) {
                AtspiRange* range = atspi().atspi_text_get_selection(text.get(), i, error.out());
                if (!range)
                    continue;
                QString selected;
                if (range->end_offset > range->start_offset) {
                    if (gchar* chars = atspi().atspi_text_get_text(
                            text.get(), range->start_offset, range->end_offset, error.out())) {
                        selected = QString::fromUtf8(chars);
                        g_free(chars);
                    }
                }
                g_free(range);
                if (!selected.isEmpty() && selected.simplified() == wanted)
                    return true;
            }
        }
        const int count = atspi().atspi_accessible_get_child_count(node, error.out());
        if (!error.ok())
            return std::nullopt;
        bool complete = true;
        for (int i = 0; i < count; ++i) {
            Ref<AtspiAccessible> child(
                atspi().atspi_accessible_get_child_at_index(node, i, error.out()));
            if (!child)
                continue;
            const std::optional<bool> found = hasSelected(child.get(), wanted, depth + 1, budget);
            if (found.value_or(false))
                return true;
            complete = complete && found.has_value();
            if (budget < 0)
                return std::nullopt;
        }
        return complete ? std::optional<bool>(false) : std::nullopt;
    }

    static AtspiAccessible* AtspiAccessible_cast(gpointer object) {
        return static_cast<AtspiAccessible*>(object);
    }

    AtspiAccessible* searchApplication(AtspiAccessible* app, bool activeWindowsOnly, int& budget) {
        ErrorSink error;
        const int count = atspi().atspi_accessible_get_child_count(app, error.out());
        std::vector<Ref<AtspiAccessible>> windows;
        for (int i = 0; error.ok() && i < count; ++i) {
            Ref<AtspiAccessible> window(
                atspi().atspi_accessible_get_child_at_index(app, i, error.out()));
            if (window)
                windows.push_back(std::move(window));
        }
        // The active window first: it holds the keyboard focus.
        std::stable_partition(windows.begin(), windows.end(), [](const Ref<AtspiAccessible>& w) {
            return hasState(w.get(), ATSPI_STATE_ACTIVE);
        });
        for (const Ref<AtspiAccessible>& window : windows) {
            if (activeWindowsOnly && !hasState(window.get(), ATSPI_STATE_ACTIVE))
                break;
            if (AtspiAccessible* found = matchFocused(window.get()))
                return found;
            if (AtspiAccessible* found = findFocused(window.get(), 1, budget))
                return found;
        }
        return nullptr;
    }

    // `hintedFound`: whether an application of the hinted process is on the bus.
    AtspiAccessible* findFocusedElement(std::optional<qint64> processHint, bool& hintedFound) {
        // Until the list of applications is read, the question stays open.
        hintedFound = true;
        Ref<AtspiAccessible> desktop(atspi().atspi_get_desktop(0));
        if (!desktop)
            return nullptr;
        ErrorSink error;
        const int count = atspi().atspi_accessible_get_child_count(desktop.get(), error.out());
        std::vector<Ref<AtspiAccessible>> apps;
        std::vector<Ref<AtspiAccessible>> hinted;
        bool unknownProcess = false;
        for (int i = 0; error.ok() && i < count; ++i) {
            Ref<AtspiAccessible> app(
                atspi().atspi_accessible_get_child_at_index(desktop.get(), i, error.out()));
            if (!app)
                continue;
            // Focus and selection change all the time: read them fresh.
            atspi().atspi_accessible_clear_cache(app.get());
            ErrorSink pidError;
            const qint64 pid = atspi().atspi_accessible_get_process_id(app.get(), pidError.out());
            unknownProcess = unknownProcess || !pidError.ok();
            (processHint && pidError.ok() && pid == *processHint ? hinted : apps)
                .push_back(std::move(app));
        }
        // Absent only from a list read whole, every application's process known.
        hintedFound = !hinted.empty() || !error.ok() || unknownProcess;
        int budget = MaxVisitedElements;
        for (const Ref<AtspiAccessible>& app : hinted) {
            if (AtspiAccessible* found = searchApplication(app.get(), false, budget))
                return found;
        }
        // Without a known process, only an active window can hold the keyboard focus.
        for (const Ref<AtspiAccessible>& app : apps) {
            if (AtspiAccessible* found = searchApplication(app.get(), true, budget))
                return found;
        }
        return nullptr;
    }

    // The showing web document at or below `node`, as a new reference. A document is not
    // searched further: frames inside it are its own. Sets `failed` when a call fails.
    AtspiAccessible* findShowingDocument(AtspiAccessible* node, int depth, int& budget,
                                         QString& failed) {
        if (--budget < 0 || depth > 64 || !failed.isEmpty())
            return nullptr;
        if (std::chrono::steady_clock::now() > pageDeadline) {
            failed = QStringLiteral("time limit");
            return nullptr;
        }
        ErrorSink error;
        const AtspiRole role = atspi().atspi_accessible_get_role(node, error.out());
        if (!error.ok()) {
            failed = QStringLiteral("role");
            return nullptr;
        }
        if (role == ATSPI_ROLE_DOCUMENT_WEB)
            return hasState(node, ATSPI_STATE_SHOWING)
                       ? AtspiAccessible_cast((atspi().g_object_ref)(node))
                       : nullptr;
        const int count = atspi().atspi_accessible_get_child_count(node, error.out());
        if (!error.ok()) {
            failed = QStringLiteral("children");
            return nullptr;
        }
        for (int i = 0; i < count && budget > 0; ++i) {
            Ref<AtspiAccessible> child(
                atspi().atspi_accessible_get_child_at_index(node, i, error.out()));
            if (!error.ok()) {
                failed = QStringLiteral("child");
                return nullptr;
            }
            if (!child)
                continue;
            if (AtspiAccessible* found =
                    findShowingDocument(child.get(), depth + 1, budget, failed))
                return found;
            if (!failed.isEmpty())
                return nullptr;
        }
        return nullptr;
    }

    // The first element below `root` (in tree order) in `state` whose role is one of `roles`, or
    // with `exceptRoles` none of them, found in one call through root's Collection interface (a
    // walk costs a call per element, each answered on the program's main thread). Absent when
    // root has no such interface or the call failed (`failed` says so when it was the call);
    // an empty reference when nothing matches.
    std::optional<Ref<AtspiAccessible>> firstMatch(AtspiAccessible* root, AtspiStateType state,
                                                   std::initializer_list<AtspiRole> roles,
                                                   bool exceptRoles, QString& failed) {
        Ref<AtspiCollection> collection{atspi().atspi_accessible_get_collection_iface(root)};
        if (!collection)
            return std::nullopt;
        GArray* stateList = g_array_new(FALSE, FALSE, sizeof(AtspiStateType));
        Ref<AtspiStateSet> states(atspi().atspi_state_set_new(stateList));
        g_array_free(stateList, TRUE);
        atspi().atspi_state_set_add(states.get(), state);
        GArray* roleList = g_array_new(FALSE, FALSE, sizeof(AtspiRole));
        for (AtspiRole role : roles)
            g_array_append_val(roleList, role);
        Ref<AtspiMatchRule> rule(atspi().atspi_match_rule_new(
            states.get(), ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_NONE,
            roleList, exceptRoles ? ATSPI_Collection_MATCH_NONE : ATSPI_Collection_MATCH_ANY,
            nullptr, ATSPI_Collection_MATCH_NONE, FALSE));
        g_array_free(roleList, TRUE);
        ErrorSink error;
        GArray* matches = atspi().atspi_collection_get_matches(
            collection.get(), rule.get(), ATSPI_Collection_SORT_ORDER_CANONICAL, 1, TRUE,
            error.out());
        Ref<AtspiAccessible> found;
        if (matches) {
            for (guint i = 0; i < matches->len; ++i) {
                AtspiAccessible* item = g_array_index(matches, AtspiAccessible*, i);
                if (!found && item)
                    found = Ref<AtspiAccessible>(item);
                else if (item)
                    atspi().g_object_unref(item);
            }
            g_array_free(matches, TRUE);
        }
        if (!error.ok() && !found) {
            failed = QStringLiteral("matches");
            return std::nullopt;
        }
        return found;
    }

    // The showing web document below `frame` in one call, as a new reference; none when the
    // call found none or could not be made (`failed` says so when it was the call): the caller
    // walks the tree instead.
    AtspiAccessible* matchShowingDocument(AtspiAccessible* frame, QString& failed) {
        std::optional<Ref<AtspiAccessible>> found =
            firstMatch(frame, ATSPI_STATE_SHOWING, {ATSPI_ROLE_DOCUMENT_WEB}, false, failed);
        return found ? found->release() : nullptr;
    }

    // The focused element of `window` in one call, as a new reference; none when the call found
    // none or could not be made: a program may leave parts of its tree out of the answer (those
    // that manage their descendants), so only a hit is taken for certain.
    AtspiAccessible* matchFocused(AtspiAccessible* window) {
        QString failed;
        std::optional<Ref<AtspiAccessible>> found =
            firstMatch(window, ATSPI_STATE_FOCUSED,
                       {ATSPI_ROLE_FRAME, ATSPI_ROLE_WINDOW, ATSPI_ROLE_APPLICATION,
                        ATSPI_ROLE_DIALOG, ATSPI_ROLE_DESKTOP_FRAME, ATSPI_ROLE_INVALID},
                       true, failed);
        if (!found || !*found || hasState(found->get(), ATSPI_STATE_DEFUNCT))
            return nullptr;
        return found->release();
    }

    static QString documentAttribute(AtspiAccessible* document, const char* name) {
        QString out;
        if (Ref<AtspiDocument> iface{atspi().atspi_accessible_get_document_iface(document)}) {
            ErrorSink error;
            if (gchar* value = atspi().atspi_document_get_document_attribute_value(
                    iface.get(), const_cast<gchar*>(name), error.out())) {
                out = QString::fromUtf8(value);
                g_free(value);
            }
        }
        return out;
    }

    static QString nameOf(AtspiAccessible* node) {
        QString out;
        ErrorSink error;
        if (gchar* name = atspi().atspi_accessible_get_name(node, error.out())) {
            out = QString::fromUtf8(name);
            g_free(name);
        }
        return out;
    }

    // When the page read in progress gives up.
    std::chrono::steady_clock::time_point pageDeadline;

    BrowserPage readFrontPage(qint64 processId, std::chrono::steady_clock::time_point deadline) {
        using Status = BrowserPage::Status;
        auto failure = [](QString what) {
            return BrowserPage{Status::busError, {}, {}, std::move(what)};
        };
        pageDeadline = deadline;
        if (std::chrono::steady_clock::now() > deadline)
            return failure(QStringLiteral("time limit passed before the read started"));
        if (!ensureConnected())
            return failure(QStringLiteral("no accessibility bus"));
        runPendingMessages();
        Ref<AtspiAccessible> desktop(atspi().atspi_get_desktop(0));
        if (!desktop)
            return failure(QStringLiteral("no desktop"));
        ErrorSink error;
        const int count = atspi().atspi_accessible_get_child_count(desktop.get(), error.out());
        if (!error.ok())
            return failure(QStringLiteral("applications"));
        Ref<AtspiAccessible> app;
        for (int i = 0; i < count && !app; ++i) {
            Ref<AtspiAccessible> candidate(
                atspi().atspi_accessible_get_child_at_index(desktop.get(), i, error.out()));
            if (!candidate)
                continue;
            ErrorSink pidError;
            if (atspi().atspi_accessible_get_process_id(candidate.get(), pidError.out()) ==
                    processId &&
                pidError.ok())
                app = std::move(candidate);
        }
        if (!app)
            return {Status::noApplication, {}, {}, {}};
        // The page changes with every navigation: read it fresh.
        atspi().atspi_accessible_clear_cache(app.get());
        const int windows = atspi().atspi_accessible_get_child_count(app.get(), error.out());
        if (!error.ok())
            return failure(QStringLiteral("windows"));
        std::vector<Ref<AtspiAccessible>> frames;
        for (int i = 0; i < windows; ++i) {
            Ref<AtspiAccessible> window(
                atspi().atspi_accessible_get_child_at_index(app.get(), i, error.out()));
            if (!error.ok())
                return failure(QStringLiteral("window"));
            if (window)
                frames.push_back(std::move(window));
        }
        if (frames.empty())
            return {Status::noWindow, {}, {}, {}};
        // The active window first, then the others that show.
        std::stable_partition(frames.begin(), frames.end(), [](const Ref<AtspiAccessible>& w) {
            return hasState(w.get(), ATSPI_STATE_ACTIVE);
        });
        int budget = MaxVisitedElements;
        for (const Ref<AtspiAccessible>& frame : frames) {
            QString failed;
            // One call where the browser offers it; the walk costs a call per element.
            Ref<AtspiAccessible> document(matchShowingDocument(frame.get(), failed));
            if (!document && failed.isEmpty())
                document =
                    Ref<AtspiAccessible>(findShowingDocument(frame.get(), 1, budget, failed));
            if (!failed.isEmpty())
                return failure(failed);
            if (!document)
                continue;
            BrowserPage page{Status::found, {}, {}, {}};
            page.url = documentAttribute(document.get(), "DocURL");
            if (page.url.isEmpty())
                page.url = documentAttribute(document.get(), "URI");
            page.title = nameOf(document.get());
            if (page.title.isEmpty())
                page.title = nameOf(frame.get());
            return page;
        }
        return {Status::noPage, {}, {}, {}};
    }

    FocusedElement describe(AtspiAccessible* element) {
        FocusedElement out;
        ErrorSink error;
        out.processId = atspi().atspi_accessible_get_process_id(element, error.out());
        if (gchar* role = atspi().atspi_accessible_get_role_name(element, error.out())) {
            out.role = QString::fromUtf8(role);
            g_free(role);
        }
        if (Ref<AtspiComponent> component{atspi().atspi_accessible_get_component_iface(element)}) {
            out.frame = toRect(atspi().atspi_component_get_extents(
                component.get(), ATSPI_COORD_TYPE_SCREEN, error.out()));
        }
        Ref<AtspiText> text{atspi().atspi_accessible_get_text_iface(element)};
        if (!text)
            return out;
        out.hasText = true;
        const int selections = atspi().atspi_text_get_n_selections(text.get(), error.out());
        if (error.ok() && selections > 0) {
            AtspiRange* range = atspi().atspi_text_get_selection(text.get(), 0, error.out());
            if (range && range->end_offset > range->start_offset) {
                const qint64 start = range->start_offset;
                const qint64 end = range->end_offset;
                out.selectedRange = FocusedElement::Range{start, end - start};
                const qint64 readEnd = std::min(end, start + FocusedElement::MaxSelectedText);
                if (gchar* selected = atspi().atspi_text_get_text(text.get(), gint(start),
                                                                  gint(readEnd), error.out())) {
                    out.selectedText = QString::fromUtf8(selected);
                    g_free(selected);
                }
                out.caretBounds = toRect(atspi().atspi_text_get_range_extents(
                    text.get(), gint(start), gint(end), ATSPI_COORD_TYPE_SCREEN, error.out()));
            }
            if (range)
                g_free(range);
        }
        if (out.selectedRange)
            return out;
        const int caret = atspi().atspi_text_get_caret_offset(text.get(), error.out());
        if (!error.ok() || caret < 0)
            return out;
        out.selectedRange = FocusedElement::Range{caret, 0};
        out.selectedText = QString();
        if (gchar* before = atspi().atspi_text_get_text(
                text.get(), std::max(0, caret - FocusedElement::MaxTextBeforeCaret), caret,
                error.out())) {
            out.textBeforeCaret = QString::fromUtf8(before);
            g_free(before);
        }
        // The caret stands at the left edge of the character after it; at the end of the text,
        // at the right edge of the last one.
        if (auto next = toRect(atspi().atspi_text_get_character_extents(
                text.get(), caret, ATSPI_COORD_TYPE_SCREEN, error.out()))) {
            out.caretBounds = QRect(next->x(), next->y(), 0, next->height());
        } else if (caret > 0) {
            if (auto previous = toRect(atspi().atspi_text_get_character_extents(
                    text.get(), caret - 1, ATSPI_COORD_TYPE_SCREEN, error.out()))) {
                out.caretBounds =
                    QRect(previous->x() + previous->width(), previous->y(), 0, previous->height());
            }
        }
        return out;
    }
};

AtspiReader::AtspiReader(Scheduler& home)
    : m_state(std::make_shared<State>()),
      m_worker(std::make_unique<SerialWorker>(QStringLiteral("com.vantu.penwick.accessibility"),
                                              home, SerialWorker::Options{64, {}})) {}

AtspiReader::~AtspiReader() {
    // The kept element goes on the thread that drives libatspi.
    m_worker->post([state = m_state] {
        LibatspiScope scope(state->context);
        state->kept = {};
    });
    // The worker finishes what it holds; the state goes with the last task that uses it.
    m_worker.reset();
}

Task<bool> AtspiReader::prepare() {
    // Named: g++ 12 destroys a temporary in a co_await expression twice.
    auto connect = [state = m_state] {
        LibatspiScope scope(state->context);
        return state->ensureConnected();
    };
    const bool connected = co_await m_worker->run(connect);
    m_available.store(connected);
    co_return connected;
}

Task<std::optional<FocusedElement>> AtspiReader::focusedElement(std::optional<qint64> processHint) {
    Task<FocusSearch> searching = searchFocus(processHint);
    const FocusSearch search = co_await searching;
    co_return search.element;
}

Task<FocusSearch> AtspiReader::searchFocus(std::optional<qint64> processHint) {
    auto query = [state = m_state, processHint]() -> std::pair<bool, FocusSearch> {
        LibatspiScope scope(state->context);
        if (!state->ensureConnected())
            return {false, {}};
        state->runPendingMessages();
        bool hintedFound = false;
        Ref<AtspiAccessible> element(state->findFocusedElement(processHint, hintedFound));
        FocusSearch search;
        search.hintedProcessAbsent = processHint && !hintedFound;
        if (element)
            search.element = state->describe(element.get());
        return {true, std::move(search)};
    };
    auto result = co_await m_worker->run(query);
    m_available.store(result.first);
    co_return std::move(result.second);
}

Task<bool> AtspiReader::keepFocusedElement(std::optional<qint64> processHint) {
    auto query = [state = m_state, processHint]() -> std::pair<bool, bool> {
        LibatspiScope scope(state->context);
        state->kept = {};
        if (!state->ensureConnected())
            return {false, false};
        state->runPendingMessages();
        bool hintedFound = false;
        state->kept = Ref<AtspiAccessible>(state->findFocusedElement(processHint, hintedFound));
        return {true, bool(state->kept)};
    };
    auto result = co_await m_worker->run(query);
    m_available.store(result.first);
    co_return result.second;
}

Task<std::optional<FocusedElement>> AtspiReader::describeKeptElement() {
    auto query = [state = m_state]() -> std::optional<FocusedElement> {
        LibatspiScope scope(state->context);
        if (!state->kept || !state->ensureConnected())
            return std::nullopt;
        state->runPendingMessages();
        // Read fresh: the text changed since it was found.
        atspi().atspi_accessible_clear_cache(state->kept.get());
        return state->describe(state->kept.get());
    };
    co_return co_await m_worker->run(query);
}

Task<std::optional<bool>> AtspiReader::showsSelected(qint64 processId, QString text) {
    auto query = [state = m_state, processId,
                  wanted = text.simplified()]() -> std::pair<bool, std::optional<bool>> {
        LibatspiScope scope(state->context);
        if (!state->ensureConnected())
            return {false, std::nullopt};
        state->runPendingMessages();
        Ref<AtspiAccessible> app(state->applicationOf(processId));
        if (!app)
            return {true, std::nullopt};
        // Selections change all the time: read them fresh.
        atspi().atspi_accessible_clear_cache(app.get());
        int budget = MaxSelectionSearchElements;
        return {true, state->hasSelected(app.get(), wanted, 0, budget)};
    };
    auto result = co_await m_worker->run(query);
    m_available.store(result.first);
    co_return result.second;
}

Task<AccessibilitySwitch> AtspiReader::accessibilitySwitch() {
    auto read = [] {
        ErrorSink error;
        GDBusConnection* bus = atspi().g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out());
        if (!bus)
            return AccessibilitySwitch::noBus;
        GVariant* reply = atspi().g_dbus_connection_call_sync(
            bus, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get",
            g_variant_new("(ss)", "org.a11y.Status", "IsEnabled"), G_VARIANT_TYPE("(v)"),
            G_DBUS_CALL_FLAGS_NONE, CallTimeoutMs, nullptr, error.out());
        atspi().g_object_unref(bus);
        if (!reply)
            return AccessibilitySwitch::noBus;
        GVariant* value = nullptr;
        g_variant_get(reply, "(v)", &value);
        const bool on = value && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) &&
                        g_variant_get_boolean(value);
        if (value)
            g_variant_unref(value);
        g_variant_unref(reply);
        return on ? AccessibilitySwitch::on : AccessibilitySwitch::off;
    };
    co_return co_await m_worker->run(read);
}

Task<BrowserPage> AtspiReader::frontPage(qint64 processId,
                                         std::chrono::steady_clock::time_point deadline) {
    auto query = [state = m_state, processId, deadline] {
        LibatspiScope scope(state->context);
        return state->readFrontPage(processId, deadline);
    };
    co_return co_await m_worker->run(query);
}

Task<bool> AtspiReader::enableForOtherApplications() {
    auto enable = [] {
        ErrorSink error;
        GDBusConnection* bus = atspi().g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out());
        if (!bus)
            return false;
        GVariant* reply = atspi().g_dbus_connection_call_sync(
            bus, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
            g_variant_new("(ssv)", "org.a11y.Status", "IsEnabled", g_variant_new_boolean(TRUE)),
            nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, error.out());
        if (reply)
            g_variant_unref(reply);
        atspi().g_object_unref(bus);
        if (!error.ok())
            logger().write(LogType::info,
                           QStringLiteral("The session refused to turn on accessibility"));
        return error.ok();
    };
    co_return co_await m_worker->run(enable);
}

} // namespace penwick
