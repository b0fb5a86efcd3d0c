#pragma once

#include "expansion/PasteService.h"
#include "expansion/TextCaptureService.h"
#include "foundation/SerialWorker.h"

#include <memory>

namespace penwick {

class CrossApplicationPlatform;
class ImageFetchService;
class KeyGrabber;
class NotificationCenter;
class SnippetService;
class PWHotkeyManager;
class PWHotkeyStore;
class RichTextCodec;
class Scheduler;
class UserDefaults;

// The services of text expansion and cross-application text, built from their collaborators.
// The app shell builds them once from the session's CrossApplicationPlatform; tests build them
// the same way over CrossApplicationPlatform::inMemory().
struct ExpansionServices {
    // The grab connection the hotkeys use; before the manager, which gives its grabs back to it.
    std::unique_ptr<KeyGrabber> hotkeyGrabber;
    std::unique_ptr<PWHotkeyStore> hotkeyStore;
    std::unique_ptr<PWHotkeyManager> hotkeyManager;
    std::unique_ptr<PasteService> pasteService;
    // The grab connection of the suggestion panel's keys, taken only while it shows.
    std::unique_ptr<KeyGrabber> panelKeyGrabber;
    // Used when no notification centre is handed in.
    std::unique_ptr<NotificationCenter> ownNotifications;
    // Snippet expansion: stopped until the shell starts it (signed in, preference on). Shared
    // so the settings and the template store can hold it weakly.
    std::shared_ptr<SnippetService> snippetService;
    // Reads a capture's copy into rich text off the main thread; before the capture service.
    std::unique_ptr<SerialWorker> captureReader;
    std::unique_ptr<TextCaptureService> textCapture;

    ExpansionServices();
    ~ExpansionServices();
    ExpansionServices(ExpansionServices&&) noexcept;
    ExpansionServices& operator=(ExpansionServices&&) noexcept;
};

struct ExpansionDependencies {
    CrossApplicationPlatform& platform;
    UserDefaults& defaults;
    Scheduler& scheduler;
    const RichTextCodec& codec;
    // The program's HTML converters; defaultHtmlConverters() when none are given.
    PasteHtmlConverters html;
    // The paste feedback sound, once the sound service exists.
    PasteFeedbackSound* sound = nullptr;
    // Embeds the https images of captured HTML; without it they stay addresses.
    ImageFetchService* imageFetch = nullptr;
    // Where "com.vantu.penwick.templateDidChange" is posted; a private centre when absent.
    NotificationCenter* notifications = nullptr;
};

// HTML through Qt's rich-text document: what the assembly uses until the program's own HTML
// serializer and tree converter are handed in. Reading never loads images or other resources
// the HTML refers to.
PasteHtmlConverters defaultHtmlConverters();

// Builds the store (which loads "PWHotkeyBindings"), the hotkey manager over a grabber of its own
// (stopped until started), the paste service, the text capture service and the snippet service
// (stopped until started, its keyword store not yet configured).
ExpansionServices makeExpansionServices(ExpansionDependencies dependencies);

} // namespace penwick
