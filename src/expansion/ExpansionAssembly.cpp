#include "expansion/ExpansionAssembly.h"

#include "crossapp/CrossApplicationPlatform.h"
#include "editor/core/EditorClipboard.h"
#include "editor/core/RichTextCodec.h"
#include "editor/interchange/HTMLSerializer.h"
#include "editor/interchange/HTMLTreeConverter.h"
#include "expansion/SnippetService.h"
#include "fetch/ImageFetchService.h"
#include "foundation/NotificationCenter.h"
#include "hotkeys/PWHotkeyManager.h"
#include "hotkeys/PWHotkeyStore.h"
#include "logging/AnalyticsService.h"
#include "platform/input/InputMethodBridge.h"
#include "platform/input/KeyGrabber.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/windows/SwayWindows.h"
#include "settings/ActivationTracker.h"
#include "templates/TemplateStore.h"

#include <QPointer>

#include <QCoreApplication>

namespace penwick {

ExpansionServices::ExpansionServices() = default;
ExpansionServices::~ExpansionServices() {
    // The snippet service gives its panel grabs back and stops observing first; the manager
    // gives its grabs back to the grabber before that goes.
    snippetService.reset();
    hotkeyManager.reset();
    hotkeyStore.reset();
}
ExpansionServices::ExpansionServices(ExpansionServices&&) noexcept = default;
ExpansionServices& ExpansionServices::operator=(ExpansionServices&&) noexcept = default;

// The product's own HTML, the same the editor copies and pastes.
PasteConverters defaultHtmlConverters() {
    PasteConverters converters;
    // What goes to another program leaves the text's size to it.
    converters.write = [](const AttributedText& text, const DocumentAnnotations& annotations) {
        return HTMLSerializer::serialize(text, annotations, false);
    };
    converters.read = [](const QString& html) { return HTMLTreeConverter::convert(html); };
    converters.plainBody = &TemplateStore::plainBody;
    return converters;
}

PasteConverters pasteConverters(const RichTextCodec& codec, PasteConverters html) {
    if (!html.plainBody)
        html.plainBody = &TemplateStore::plainBody;
    html.readRtf = [&codec](const QByteArray& data) { return codec.readRtf(data); };
    html.readRtfd = [&codec](const QByteArray& data) { return codec.readRtfd(data); };
    html.writeRtfd = [&codec](const AttributedText& text) { return codec.writeRtfd(text); };
    html.writeRtfForPaste = [&codec](const AttributedText& text) {
        return codec.writeRtfForPaste(text);
    };
    return html;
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
    paste.converters =
        pasteConverters(dependencies.codec, dependencies.html.read && dependencies.html.write
                                                ? dependencies.html
                                                : defaultHtmlConverters());
    paste.defaults = &dependencies.defaults;
    paste.scheduler = &dependencies.scheduler;
    paste.sound = dependencies.sound;
    paste.crossApplicationInput = platform.allowsCrossApplicationInput();
    services.pasteService = std::make_unique<PasteService>(std::move(paste));

    services.panelKeyGrabber =
        platform.makePanelKeyGrabber ? platform.makePanelKeyGrabber() : platform.makeKeyGrabber();
    NotificationCenter* notifications = dependencies.notifications;
    if (!notifications) {
        services.ownNotifications = std::make_unique<NotificationCenter>();
        notifications = services.ownNotifications.get();
    }
    SnippetService::Collaborators snippet;
    snippet.defaults = &dependencies.defaults;
    snippet.scheduler = &dependencies.scheduler;
    snippet.notifications = notifications;
    snippet.makeObserver = platform.makeInputObserver;
    snippet.frontmost = platform.frontmost.get();
    snippet.crossApplicationInput = platform.allowsCrossApplicationInput();
    snippet.expander.pasteboard = platform.pasteboard.get();
    snippet.expander.injector = platform.injector.get();
    snippet.expander.panelKeys = services.panelKeyGrabber.get();
    snippet.expander.panel.accessibility = platform.accessibility.get();
    snippet.expander.panel.frontmost = platform.frontmost.get();
    snippet.expander.panel.scheduler = &dependencies.scheduler;
    if (InputMethodBridge* bridge = platform.inputMethod.get()) {
        snippet.expander.panel.caret =
            [bridge = QPointer<InputMethodBridge>(bridge)]() -> std::optional<QRect> {
            const std::optional<QRect> caret =
                bridge && bridge->hasFocusedField() ? bridge->caret() : std::nullopt;
            return caret ? std::optional<QRect>(caretOnScreen(*caret)) : std::nullopt;
        };
    }
    snippet.expander.pasteService = services.pasteService.get();
    snippet.expander.activationTracker = dependencies.activation;
    snippet.expander.analyticsService = dependencies.analytics;
    services.snippetService = std::make_shared<SnippetService>(std::move(snippet));
    TextCaptureService::Collaborators capture;
    capture.pasteboard = platform.pasteboard.get();
    capture.injector = platform.injector.get();
    capture.frontmost = platform.frontmost.get();
    capture.accessibility = platform.accessibility.get();
    capture.hotkeys = services.hotkeyGrabber.get();
    capture.codec = &dependencies.codec;
    capture.scheduler = &dependencies.scheduler;
    capture.crossApplicationInput = platform.allowsCrossApplicationInput();
    if (InputMethodBridge* bridge = platform.inputMethod.get()) {
        capture.inputMethodField = [bridge = QPointer<InputMethodBridge>(bridge),
                                    x11 = platform.session.allowsCrossApplicationInput()]()
            -> std::optional<TextCaptureService::InputMethodField> {
            // The helper panel may have taken the focus already: the field it opened over is
            // the one the engine saw last.
            if (!bridge || !bridge->lastFieldIsTheEngines(x11))
                return std::nullopt;
            return TextCaptureService::InputMethodField{bridge->selectedText()};
        };
    }
    capture.ownProcessId = QCoreApplication::applicationPid();
    if (ImageFetchService* fetch = dependencies.imageFetch) {
        capture.fetchImage = [fetch](QString address) {
            return fetch->fetchDataURL(std::move(address));
        };
    }
    services.captureReader =
        std::make_unique<SerialWorker>(QStringLiteral("capture-reader"), dependencies.scheduler);
    capture.reader = services.captureReader.get();
    services.textCapture = std::make_unique<TextCaptureService>(std::move(capture));
    return services;
}

} // namespace penwick
