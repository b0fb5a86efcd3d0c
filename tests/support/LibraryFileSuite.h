#pragma once

// The library in a store file for the suites of the screens over it on a real X display: seeded
// with the default collections, opened and closed as the program does at each start, so that a
// restart is a new store over the same file; and the window the screens show in, the library
// screen filling it as the main window has it. A suite closes what it adds to the window in
// closeWindows(), before the window and the store go.

#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "model/TemplateCategory.h"
#include "model/WorkspaceManager.h"
#include "platform/store/ModelContainer.h"
#include "platform/store/ModelContext.h"
#include "support/X11TestUtil.h"
#include "templates/TemplateStore.h"
#include "ui/templates/TemplatesScreen.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace penwick::test {

class LibraryFileSuite : public ::testing::Test {
protected:
    // `shots`: where the suite writes its screenshots for a look.
    explicit LibraryFileSuite(QString shots) : m_shots(std::move(shots)) {}

    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display";
        openSeeded();
    }
    void TearDown() override { close(); }

    // What the suite put in the window, closed before it.
    virtual void closeWindows() {}
    void close() {
        closeWindows();
        m_window.reset();
        closeStore();
    }
    // Closes the window and the store and opens a new store over the same file, as a restart
    // does.
    void restart() {
        close();
        open();
    }

    // A new window of `size`, for the screens to show in.
    QWidget& newWindow(QSize size = {1100, 760}) {
        m_window = std::make_unique<QWidget>();
        m_window->resize(size);
        return *m_window;
    }
    // A new window with the library screen filling it, on `scheduler`; `copied` hears each
    // template copied from it.
    TemplatesScreen& newLibraryWindow(Scheduler& scheduler,
                                      std::function<void(const Template&)> copied = {}) {
        auto* layout = new QVBoxLayout(&newWindow());
        layout->setContentsMargins(0, 0, 0, 0);
        if (!copied)
            copied = [](const Template&) {};
        m_screen = new TemplatesScreen({m_store, &scheduler, &m_defaults, &m_notifications, nullptr,
                                        std::move(copied), [] { return 0.5; }},
                                       m_window.get());
        layout->addWidget(m_screen);
        return *m_screen;
    }
    // Shows the window, waits for the server to show it and makes it the active one.
    void showWindow() {
        m_window->show();
        EXPECT_TRUE(waitUntil([this] { return m_window->windowHandle()->isExposed(); }));
        m_window->activateWindow();
    }

    // A store over the file, and the default content in it.
    void openSeeded() {
        open();
        m_store->seedDefaultContent();
        m_store->save();
        m_store->fetchCategories();
    }
    // A store over the file as it is.
    void open() {
        m_container = std::make_unique<ModelContainer>(WorkspaceManager::modelSchema(),
                                                       ModelConfiguration::file(m_path));
        m_store = std::make_shared<TemplateStore>(m_container->mainContext(), std::nullopt,
                                                  m_defaults, m_notifications);
    }
    void closeStore() {
        m_store.reset();
        m_container.reset();
    }

    // The screenshots' folder, made if it is not there.
    QString shotsDir() const {
        QDir().mkpath(m_shots);
        return m_shots;
    }

    // The collection called `name`, if the library has one.
    std::shared_ptr<TemplateCategory> named(const QString& name) const {
        for (const auto& category : m_store->categories()) {
            if (category->name() == name)
                return category;
        }
        return nullptr;
    }

    const QString m_shots;
    QTemporaryDir m_dir;
    QString m_path = m_dir.filePath(QStringLiteral("penwick.store"));
    UserDefaults m_defaults;
    NotificationCenter m_notifications;
    std::unique_ptr<ModelContainer> m_container;
    std::shared_ptr<TemplateStore> m_store;
    std::unique_ptr<QWidget> m_window;
    TemplatesScreen* m_screen = nullptr;
};

} // namespace penwick::test
