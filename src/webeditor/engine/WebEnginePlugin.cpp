#include "webeditor/engine/WebEnginePlugin.h"

#include "logging/Log.h"
#include "webeditor/core/WebEngineRendering.h"
#include "webeditor/engine/WebEditorScheme.h"
#include "webeditor/engine/WebEngineEditorPage.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>

namespace penwick {

namespace {

// The renderer of the context the engine's views would share, read in a context of its own so the
// shared one is never made current here; none without GL.
std::optional<QString> sharedGLRenderer() {
    QOpenGLContext* shared = QOpenGLContext::globalShareContext();
    if (!shared || !shared->isValid())
        return std::nullopt;
    QOffscreenSurface surface;
    surface.setFormat(shared->format());
    surface.create();
    QOpenGLContext probe;
    probe.setFormat(shared->format());
    if (!probe.create() || !probe.makeCurrent(&surface))
        return std::nullopt;
    const auto* renderer =
        reinterpret_cast<const char*>(probe.functions()->glGetString(GL_RENDERER));
    const QString name = renderer ? QString::fromLatin1(renderer) : QString();
    probe.doneCurrent();
    return name;
}

// Before the first view: Qt Quick's renderer is fixed when its first window is made.
void chooseRendering() {
    static bool done = false;
    if (done)
        return;
    done = true;
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const std::optional<QString> renderer =
        WebEngineRendering::gpuDisabled(flags) ? std::nullopt : sharedGLRenderer();
    const bool software = WebEngineRendering::composeInSoftware(flags, renderer);
    if (software)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    Log::info(
        Log::Category::editor, QStringLiteral("Web editor rendering chosen"),
        {{QStringLiteral("compose"), software ? QStringLiteral("software") : QStringLiteral("gl")},
         {QStringLiteral("renderer"), renderer.value_or(QStringLiteral("none"))}});
}

} // namespace

std::unique_ptr<EditorPage> WebEnginePlugin::makePage(Opener openExternally) {
    // Late, but before the engine's first object: the scheme and the flags are read then.
    registerWebEditorScheme();
    chooseRendering();
    return std::make_unique<WebEngineEditorPage>(std::move(openExternally));
}

} // namespace penwick
