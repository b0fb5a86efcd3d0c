#pragma once

// Snippet expansion over the in-memory seams: a virtual clock, a model store with templates, and
// a fake target application whose text field receives what the user types and what the
// expander posts, and whose keys the key observation sees in the order the target gets them.

#include "crossapp/CrossApplicationPlatform.h"
#include "editor/core/RichTextCodec.h"
#include "expansion/ExpansionAssembly.h"
#include "expansion/SnippetService.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"
#include "platform/input/InMemoryKeyGrabber.h"
#include "platform/input/ManualInputObserver.h"
#include "platform/input/RecordingKeyInjector.h"
#include "platform/pasteboard/InMemoryPasteboard.h"
#include "platform/store/ModelContainer.h"
#include "settings/RecordingAnalytics.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace penwick {
class ModelContainer;
class ModelContext;
class Template;
class TemplateCategory;
class TemplateStore;
} // namespace penwick

namespace penwick::test {

// In SnippetModelSupport.cpp: the model's headers and the settings' cannot share a unit.
std::unique_ptr<ModelContainer> makeContainer();
ModelContext& mainContext(ModelContainer& container);
std::shared_ptr<TemplateCategory> makeCategory(ModelContext& context);
std::shared_ptr<Template> makeTemplate(ModelContext& context,
                                       const std::shared_ptr<TemplateCategory>& category,
                                       const QString& title, const QString& body,
                                       std::optional<QString> keyword,
                                       std::optional<QString> orgId);
// `count` templates ("Reply <n>") saved at once, with `keyword(n)` and `body(n)`.
void makeTemplates(ModelContext& context, const std::shared_ptr<TemplateCategory>& category,
                   int count, const std::function<QString(int)>& keyword,
                   const std::function<QString(int)>& body);
void setKeyword(ModelContext& context, Template& item, std::optional<QString> keyword);
// Gives `item` the web editor's HTML as its rich form, leaving its body as it was stored.
void setRichBodyHTML(ModelContext& context, Template& item, const QString& html);
QString bodyOf(const Template& item);
qint64 usageCountOf(const Template& item);
PersistentIdentifier idOf(const Template& item);
std::shared_ptr<TemplateStore> makeTemplateStore(ModelContext& context,
                                                 std::optional<QString> orgId,
                                                 UserDefaults& defaults,
                                                 NotificationCenter& notifications);
inline const QString templateDidChange = QStringLiteral("com.vantu.penwick.templateDidChange");

inline InputEvent keyEvent(const QString& character) {
    InputEvent event;
    if (character == u"\b") {
        event.virtualKey = VirtualKey::Delete;
        event.keysym = 0xff08;
    } else if (character == u"\r") {
        event.virtualKey = VirtualKey::Return;
        event.keysym = 0xff0d;
    } else {
        event.keysym = character.at(0).unicode();
        event.virtualKey = KeyTable::virtualKeyForKeysym(event.keysym).value_or(-1);
        event.text = character;
    }
    return event;
}

inline InputEvent chordEvent(int virtualKey, InputModifiers modifiers = {}) {
    InputEvent event;
    event.virtualKey = virtualKey;
    event.keysym = KeyTable::keysymForVirtualKey(virtualKey).value_or(0);
    event.modifiers = modifiers;
    return event;
}

class SnippetTest : public ::testing::Test {
protected:
    SnippetTest() : container(makeContainer()) {
        platform = CrossApplicationPlatform::inMemory();
        platform.makeInputObserver = [this](const QString&) {
            auto made = std::make_unique<ManualInputObserver>();
            observer = made.get();
            return made;
        };
        services = std::make_unique<ExpansionServices>(
            makeExpansionServices({platform, defaults, scheduler, codec, defaultHtmlConverters(),
                                   nullptr, nullptr, &notifications, nullptr, &analytics.service}));
        category = makeCategory(context());
        injector().setOnTap([this](const RecordingKeyInjector::Tap& tap) { onTap(tap); });
        injector().setOnMarker([this](const InputEvent& marker) {
            if (observer)
                observer->deliver(marker);
        });
        injector().setOnRelease([this](const QList<TypedKey>& keys) {
            for (const TypedKey& key : keys) {
                const QString typed = characterOf(key.keysym);
                apply(typed);
                observer->deliver(keyEvent(typed));
            }
        });
    }

    static QString characterOf(quint32 keysym) {
        if (keysym == 0xff08)
            return QStringLiteral("\b");
        if (keysym == 0xff0d)
            return QStringLiteral("\r");
        // Unicode keysyms sit above 0x1000000; Latin-1 ones are the characters themselves.
        if ((keysym & 0xff000000) == 0x01000000)
            return QString::fromUcs4(std::u32string(1, char32_t(keysym & 0xffffff)).c_str(), 1);
        return QString(QChar(char16_t(keysym)));
    }

    ModelContext& context() { return mainContext(*container); }
    SnippetService& service() { return *services->snippetService; }
    SnippetMatcher& matcher() { return service().store().matcher; }
    InMemoryPasteboard& pasteboard() {
        return static_cast<InMemoryPasteboard&>(*platform.pasteboard);
    }
    RecordingKeyInjector& injector() {
        return static_cast<RecordingKeyInjector&>(*platform.injector);
    }
    InMemoryKeyGrabber& panelKeys() {
        return static_cast<InMemoryKeyGrabber&>(*services->panelKeyGrabber);
    }

    std::shared_ptr<Template> addTemplate(const QString& title, const QString& body,
                                          std::optional<QString> keyword,
                                          std::optional<QString> orgId = std::nullopt) {
        return makeTemplate(context(), category, title, body, std::move(keyword), std::move(orgId));
    }

    // Configures the store for the personal workspace and starts the service.
    void startService() {
        service().store().configure(&context(), std::nullopt, {});
        service().start();
        ASSERT_TRUE(service().isRunning());
        ASSERT_NE(observer, nullptr);
    }

    // The user types `text` into the target, one key at a time, each key handled before the
    // next unless `handleEachKey` is false. "\b" is a backspace, "\r" Return. While the
    // expansion holds the keyboard the keys reach only the observation.
    void type(const QString& text, bool handleEachKey = true) {
        for (const QChar c : text) {
            const QString key(c);
            if (!injector().holdsUserKeys())
                apply(key);
            observer->deliver(keyEvent(key));
            if (handleEachKey)
                scheduler.runPending();
        }
    }
    void press(int virtualKey, InputModifiers modifiers = {}) {
        // The observation sees a key as the server receives it, before the grab hands it over;
        // a chord the grab does not hold goes on to the target instead.
        observer->deliver(chordEvent(virtualKey, modifiers));
        if (!panelKeys().press({virtualKey, modifiers}) && virtualKey == VirtualKey::Tab &&
            !modifiers)
            apply(QStringLiteral("\t"));
        scheduler.runPending();
    }
    // Lets the expansion run to its end on the virtual clock.
    void settle() { scheduler.advance(std::chrono::seconds(4)); }

    // The target's field: what a key does to it. A key replaces what is selected (the last
    // `selected` characters), a Backspace only deletes it.
    void apply(const QString& key) {
        const qsizetype replaced = std::exchange(selected, 0);
        targetText.chop(std::min(replaced, targetText.size()));
        if (key == u"\b")
            targetText.chop(replaced > 0 ? 0 : 1);
        else if (key != u"\r")
            targetText += key;
    }
    // What the expander posts reaches the target, and the observation sees it too.
    void onTap(const RecordingKeyInjector::Tap& tap) {
        for (int n = 0; n < tap.count; ++n) {
            if (tap.chord.virtualKey == VirtualKey::Delete) {
                apply(QStringLiteral("\b"));
                observer->deliver(keyEvent(QStringLiteral("\b")));
            } else if (tap.chord == KeyChord{VirtualKey::LeftArrow, InputModifier::Shift}) {
                selected = std::min(selected + 1, targetText.size());
                observer->deliver(chordEvent(VirtualKey::LeftArrow, InputModifier::Shift));
            } else if (tap.chord.virtualKey == VirtualKey::V &&
                       (tap.chord.modifiers & InputModifier::Command)) {
                observer->deliver(chordEvent(VirtualKey::V, tap.chord.modifiers));
                if (targetFetchesPaste) {
                    apply(pasteboard().string().value_or(QString()));
                    pasteboard().fetch(PasteboardType::Plain);
                }
            } else if (const auto c = KeyTable::characterForVirtualKey(tap.chord.virtualKey)) {
                QString typed(*c);
                if (tap.chord.modifiers & InputModifier::Shift)
                    typed = typed.toUpper();
                apply(typed);
                observer->deliver(keyEvent(typed));
            }
        }
    }

    LogCapture log;
    VirtualScheduler scheduler;
    UserDefaults defaults;
    NotificationCenter notifications;
    // Records the expansions' analytics events.
    test::RecordingAnalytics analytics;
    PlatformRichTextCodec codec;
    std::unique_ptr<ModelContainer> container;
    CrossApplicationPlatform platform;
    ManualInputObserver* observer = nullptr;
    std::unique_ptr<ExpansionServices> services;
    std::shared_ptr<TemplateCategory> category;
    QString targetText;
    // Characters at the end of targetText selected with Shift+Left.
    qsizetype selected = 0;
    bool targetFetchesPaste = true;
};

} // namespace penwick::test
