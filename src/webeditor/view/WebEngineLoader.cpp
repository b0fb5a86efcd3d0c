#include "webeditor/view/WebEngineLoader.h"

#include "foundation/ProgramModules.h"
#include "logging/Log.h"
#include "webeditor/core/WebEngineModule.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QPluginLoader>

// Qt's own hooks for the context every shareable context shares with; QGuiApplication makes it
// at start when Qt::AA_ShareOpenGLContexts is set, which would put the GL driver on every start.
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace penwick::WebEngineLoader {

namespace {

// What QGuiApplication does at start for Qt::AA_ShareOpenGLContexts, done before the engine's
// first use instead: the windows made since draw without GL, and the engine's views share with
// this context.
void shareGLContexts() {
    if (qt_gl_global_share_context())
        return;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    auto* context = new QOpenGLContext();
    context->setFormat(QSurfaceFormat::defaultFormat());
    if (context->create()) {
        qt_gl_set_global_share_context(context);
    } else {
        // The engine then draws without the GPU.
        Log::warning(Log::Category::editor, QStringLiteral("No shared GL context for the editor"));
        delete context;
    }
}

WebEngineModule* open() {
    const QString path = ProgramModules::find(ModuleName);
    if (path.isEmpty()) {
        Log::error(Log::Category::editor, QStringLiteral("Web engine module not found"),
                   {{QStringLiteral("folders"), ProgramModules::folders().join(QLatin1Char(':'))}});
        return nullptr;
    }
    shareGLContexts();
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
    static WebEngineModule* const opened = open();
    return opened;
}

} // namespace penwick::WebEngineLoader
