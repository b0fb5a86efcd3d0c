#include "webeditor/view/WebEditorAssembly.h"

#include "crossapp/PasteService.h"
#include "fetch/ImageFetchService.h"
#include "logging/Log.h"
#include "webeditor/core/EditorPage.h"
#include "webeditor/core/WebEditorHost.h"
#include "webeditor/core/WebEngineModule.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

namespace penwick::WebEditorAssembly {

std::unique_ptr<WebEditorHost> makeHost(Scheduler& scheduler, WebEngineModule* module) {
    if (!module)
        return nullptr;
    auto factory = [module] {
        return module->makePage([](const QUrl& url) {
            if (!QDesktopServices::openUrl(url)) {
                Log::warning(Log::Category::editor, QStringLiteral("Link could not be opened"),
                             {{QStringLiteral("scheme"), url.scheme()}});
            }
        });
    };
    return std::make_unique<WebEditorHost>(factory, scheduler);
}

WebEditorCollaborators makeCollaborators(Scheduler& scheduler, const RichTextCodec& codec,
                                         PasteService* pasteService) {
    WebEditorCollaborators c;
    c.scheduler = &scheduler;
    c.codec = &codec;
    c.pasteboardData = []() -> std::unique_ptr<QMimeData> {
        const QMimeData* source = QGuiApplication::clipboard()->mimeData();
        if (!source || source->formats().isEmpty()) {
            return nullptr;
        }
        auto copy = std::make_unique<QMimeData>();
        for (const QString& format : source->formats()) {
            copy->setData(format, source->data(format));
        }
        return copy;
    };
    if (pasteService) {
        QPointer<PasteService> service(pasteService);
        c.copyEditorContent = [service](const QString& html, const QString& text) {
            if (service) {
                service->writeEditorCopy(html, text);
            }
        };
    }
    c.fetchImageDataURL = [](QString address) {
        return ImageFetchService::shared().fetchDataURL(std::move(address));
    };
    return c;
}

} // namespace penwick::WebEditorAssembly
