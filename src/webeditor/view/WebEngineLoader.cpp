#include "webeditor/view/WebEngineLoader.h"

#include "foundation/ProgramModules.h"
#include "foundation/Scheduler.h"
#include "logging/Log.h"
#include "webeditor/core/WebEngineModule.h"
#include "webeditor/core/WebEngineRendering.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibrary>
#include <QOpenGLContext>
#include <QPluginLoader>
#include <QThreadPool>

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>

// Qt's own hooks for the context every shareable context shares with; QGuiApplication makes it
// at start when Qt::AA_ShareOpenGLContexts is set, which would put the GL driver on every start.
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace penwick::WebEngineLoader {

namespace {

void disableEngineGpu() {
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            WebEngineRendering::withGpuDisabled(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")));
}

// What QGuiApplication does at start for Qt::AA_ShareOpenGLContexts, done before the engine's
// first use instead: the windows made since draw without GL, and the engine's views share with
// this context. The engine reads the context's format as it starts, with or without the GPU, so
// there is always one; it is made, which loads the GL driver, only for a GPU.
void shareGLContexts(bool gpu) {
    if (qt_gl_global_share_context())
        return;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    const auto unmade = [] {
        auto* context = new QOpenGLContext();
        context->setFormat(QSurfaceFormat::defaultFormat());
        return context;
    };
    QOpenGLContext* context = unmade();
    if (gpu && !context->create()) {
        Log::warning(Log::Category::editor,
                     QStringLiteral("No shared GL context: the editor draws without the GPU"));
        delete context;
        context = unmade();
        disableEngineGpu();
    }
    qt_gl_set_global_share_context(context);
}

// Asked of the X server over the program's own connection: a cheap round trip, where making a GL
// context to read its renderer would load the driver.
std::optional<bool> serverOffersGpu() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return std::nullopt;
    static constexpr std::array<const char*, 3> extensions = {"DRI3", "DRI2", "NV-GLX"};
    std::array<xcb_query_extension_cookie_t, extensions.size()> cookies;
    for (std::size_t i = 0; i < extensions.size(); ++i)
        cookies[i] = xcb_query_extension(connection, std::strlen(extensions[i]), extensions[i]);
    bool offered = false;
    for (const xcb_query_extension_cookie_t cookie : cookies) {
        xcb_query_extension_reply_t* reply = xcb_query_extension_reply(connection, cookie, nullptr);
        offered = offered || (reply && reply->present);
        std::free(reply);
    }
    return offered;
}

// With no GPU the engine is told so before it starts, and no GL context is made: either would
// load the GL driver and its compiler for a software rasteriser nothing needs.
void prepareEngine() {
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    WebEngineRendering::GpuFacts facts;
    facts.gpuDevice = WebEngineRendering::hasGpuDevice(QStringLiteral("/dev"));
    facts.serverOffersGpu = serverOffersGpu();
    facts.softwareForced = WebEngineRendering::softwareForcedBy(qgetenv("LIBGL_ALWAYS_SOFTWARE"));
    const bool none = WebEngineRendering::noGpu(flags, facts);
    Log::info(
        Log::Category::editor, QStringLiteral("Web editor GPU chosen"),
        {{QStringLiteral("gpu"), none ? QStringLiteral("none") : QStringLiteral("available")}});
    if (none) {
        disableEngineGpu();
        // The engine still asks the platform whether GL may run on its threads, which on X loads
        // the GL driver to read its vendor; with no GL integration the answer is a plain no. Qt
        // reads the setting once, as GL is first wanted: that is asked for here, and the setting
        // taken back, so that programs started from here later inherit nothing of it.
        if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) {
            qputenv("QT_XCB_GL_INTEGRATION", "none");
            QOpenGLContext::supportsThreadedOpenGL();
            qunsetenv("QT_XCB_GL_INTEGRATION");
        }
    }
    shareGLContexts(!none);
}

// The module's path, found at the first call, and the engine prepared for it then: before any
// of its libraries is mapped, as they read the application's settings as they load. Empty when
// the module is missing.
const QString& preparedPath() {
    static const QString path = [] {
        QString found = ProgramModules::find(ModuleName);
        if (!found.isEmpty())
            prepareEngine();
        return found;
    }();
    return path;
}

// Maps the module and its libraries, once, on whichever thread asks first; a caller meanwhile
// waits for it. A failure is left to the plugin loader of open(), which meets it again and says
// why.
void map(const QString& path) {
    static std::once_flag once;
    std::call_once(once, [&path] {
        QLibrary library(path);
        library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        (void)library.load();
    });
}

bool& opened() {
    static bool done = false;
    return done;
}

WebEngineModule* open() {
    opened() = true;
    const QString& path = preparedPath();
    if (path.isEmpty()) {
        Log::error(Log::Category::editor, QStringLiteral("Web engine module not found"),
                   {{QStringLiteral("folders"), ProgramModules::folders().join(QLatin1Char(':'))}});
        return nullptr;
    }
    map(path);
    // Kept for the life of the process: its objects' code lives in it.
    auto* loader = new QPluginLoader(path);
    loader->setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (auto* module = qobject_cast<WebEngineModule*>(loader->instance())) {
        Log::info(Log::Category::editor, QStringLiteral("Web engine module loaded"));
        return module;
    }
    Log::error(Log::Category::editor, QStringLiteral("Web engine module could not be loaded"),
               LogError(QStringLiteral("WebEngineLoader"), 0, loader->errorString()),
               {{QStringLiteral("error"), loader->errorString()}});
    delete loader;
    return nullptr;
}

} // namespace

WebEngineModule* module() {
    static WebEngineModule* const module = open();
    return module;
}

void load(Scheduler& main, std::function<void()> ready) {
    if (opened() || preparedPath().isEmpty() || main.runsWorkersInline()) {
        main.post(std::move(ready));
        return;
    }
    QThreadPool::globalInstance()->start(
        [&main, path = preparedPath(), ready = std::move(ready)]() mutable {
            map(path);
            main.post(std::move(ready));
        });
}

} // namespace penwick::WebEngineLoader
