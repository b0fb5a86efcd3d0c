#include "expansion/ExpansionAssembly.h"

#include "editor/core/EditorClipboard.h"
#include "expansion/CrossApplicationPlatform.h"
#include "expansion/PWHotkeyManager.h"
#include "expansion/PWHotkeyStore.h"
#include "platform/input/KeyGrabber.h"
#include "platform/text/DocumentTextStorage.h"

#include <QTextDocument>

namespace penwick {

ExpansionServices::ExpansionServices() = default;
ExpansionServices::~ExpansionServices() {
    // The manager gives its grabs back to the grabber: it goes first.
    hotkeyManager.reset();
    hotkeyStore.reset();
}
ExpansionServices::ExpansionServices(ExpansionServices&&) noexcept = default;
ExpansionServices& ExpansionServices::operator=(ExpansionServices&&) noexcept = default;

namespace {

// HTML from other programs must not make the program read files or anything else it names.
class DetachedHtmlDocument final : public QTextDocument {
protected:
    QVariant loadResource(int type, const QUrl& name) override {
        Q_UNUSED(type)
        Q_UNUSED(name)
        return {};
    }
};

} // namespace

PasteHtmlConverters defaultHtmlConverters() {
    PasteHtmlConverters converters;
    converters.write = [](const AttributedText& text, const DocumentAnnotations&) {
        return htmlOf(text);
    };
    converters.read = [](const QString& html) -> std::optional<AttributedText> {
        DetachedHtmlDocument document;
        document.setHtml(html);
        DocumentTextStorage storage(&document);
        AttributedText text = storage.attributedText();
        if (text.length() < 1)
            return std::nullopt;
        return text;
    };
    return converters;
}

ExpansionServices makeExpansionServices(ExpansionDependencies dependencies) {
    CrossApplicationPlatform& platform = dependencies.platform;
    ExpansionServices services;
    services.hotkeyGrabber = platform.makeKeyGrabber();
    services.hotkeyStore = std::make_unique<PWHotkeyStore>(dependencies.defaults);
    services.hotkeyManager =
        std::make_unique<PWHotkeyManager>(*services.hotkeyStore, *services.hotkeyGrabber);

    PasteService::Collaborators paste;
    paste.pasteboard = platform.pasteboard.get();
    paste.injector = platform.injector.get();
    paste.frontmost = platform.frontmost.get();
    paste.codec = &dependencies.codec;
    paste.html = dependencies.html.read && dependencies.html.write ? dependencies.html
                                                                   : defaultHtmlConverters();
    paste.defaults = &dependencies.defaults;
    paste.scheduler = &dependencies.scheduler;
    paste.sound = dependencies.sound;
    paste.crossApplicationInput = platform.allowsCrossApplicationInput();
    services.pasteService = std::make_unique<PasteService>(std::move(paste));
    return services;
}

} // namespace penwick
