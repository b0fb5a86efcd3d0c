#pragma once

// A template library over an in-memory store on the virtual clock, for the template editor.

#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"
#include "model/Template.h"
#include "model/TemplateCategory.h"
#include "model/WorkspaceManager.h"
#include "platform/store/ModelContainer.h"
#include "platform/store/ModelContext.h"
#include "support/LogCapture.h"
#include "templates/TemplateStore.h"
#include "ui/editor/TemplateEditorLayer.h"
#include "webeditor/core/FakeEditorPage.h"
#include "webeditor/core/WebEditorHost.h"
#include "webeditor/core/WebEditorLifecycle.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <chrono>
#include <memory>

namespace penwick::test {

class EditorTest : public ::testing::Test {
protected:
    EditorTest()
        : m_clockOverride(m_clock),
          m_container(std::make_unique<ModelContainer>(WorkspaceManager::modelSchema(),
                                                       ModelConfiguration::inMemory())) {
        m_store = std::make_shared<TemplateStore>(m_container->mainContext(), std::nullopt,
                                                  m_defaults, m_notifications);
    }

    // Waits that editors cancelled on their way out finish on the clock's next turn.
    ~EditorTest() override { m_clock.runPending(); }

    TemplateStore& store() { return *m_store; }

    std::shared_ptr<TemplateCategory> collection(const QString& name) {
        return store().addCategory(name, QStringLiteral("34C759"), QStringLiteral("2EAD4F")).record;
    }

    // A stored template with body "Body of <title>".
    std::shared_ptr<Template> stored(const std::shared_ptr<TemplateCategory>& category,
                                     const QString& title,
                                     const std::optional<QString>& keyword = std::nullopt) {
        TemplateContent content;
        content.body = QStringLiteral("Body of ") + title;
        return store().addTemplate(category, title, content, keyword).record;
    }

    // Every later write of the library fails as a full disk would.
    void failWrites() {
        for (const char* table : {"Template", "TemplateCategory", "TemplateVersion"}) {
            for (const char* op : {"INSERT", "UPDATE", "DELETE"}) {
                m_container->database().exec(
                    QStringLiteral("CREATE TRIGGER \"fail_%1_%2\" BEFORE %2 ON \"%1\" BEGIN "
                                   "SELECT RAISE(ABORT, 'database or disk is full'); END")
                        .arg(QLatin1String(table), QLatin1String(op)));
            }
        }
    }
    void allowWrites() {
        for (const char* table : {"Template", "TemplateCategory", "TemplateVersion"}) {
            for (const char* op : {"INSERT", "UPDATE", "DELETE"}) {
                m_container->database().exec(QStringLiteral("DROP TRIGGER \"fail_%1_%2\"")
                                                 .arg(QLatin1String(table), QLatin1String(op)));
            }
        }
    }

    LogCapture m_log;
    VirtualScheduler m_clock;
    ModelClock::Override m_clockOverride;
    std::unique_ptr<ModelContainer> m_container;
    UserDefaults m_defaults;
    NotificationCenter m_notifications;
    std::shared_ptr<TemplateStore> m_store;
};

// The main window's editor layer over that library, with a scripted page for the web engine and a
// stored template "Letter" ("Body of Letter") in "Work". The engine's keeper is the shell's, with
// the main window showing.
class EditorLayerTest : public EditorTest {
protected:
    EditorLayerTest()
        : m_web(
              [this] {
                  ++m_hostAsked;
                  return std::make_unique<WebEditorHost>(
                      [this] {
                          auto made = std::make_unique<FakeEditorPage>();
                          m_page = made.get();
                          return made;
                      },
                      m_clock, std::chrono::seconds(20));
              },
              m_clock) {
        m_host.resize(1000, 700);
        auto work = collection(QStringLiteral("Work"));
        m_item = stored(work, QStringLiteral("Letter"));
        store().fetchCategories();
        m_web.setWindowVisible(true);
    }
    ~EditorLayerTest() override { m_layer.reset(); }

    // The layer as the main window builds it: with the web engine preferred, the page starts
    // loading a moment later.
    void makeLayer() {
        m_layer = std::make_unique<TemplateEditorLayer>(
            TemplateEditorLayer::Services{[this] { return m_store; }, &m_clock, &m_clock,
                                          &m_defaults, [this] { return m_web.host(); },
                                          [this](bool wanted) { m_web.setEditorsWanted(wanted); }},
            &m_host);
    }
    TemplateEditorView& editor() { return *m_layer->editor(); }

    QWidget m_host;
    FakeEditorPage* m_page = nullptr;
    WebEditorLifecycle m_web;
    int m_hostAsked = 0;
    std::unique_ptr<TemplateEditorLayer> m_layer;
    std::shared_ptr<Template> m_item;
};

} // namespace penwick::test
