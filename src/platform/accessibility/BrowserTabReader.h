#pragma once

#include "foundation/Task.h"

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>

namespace penwick {

// Whether the session's assistive-technology switch (org.a11y.Status "IsEnabled") is on. Off,
// browsers put no page on the accessibility bus; without a bus nothing can be read at all.
enum class AccessibilitySwitch { on, off, noBus };

// The page shown in the active window of a browser, as the browser describes it on the
// accessibility bus.
struct BrowserPage {
    enum class Status {
        // `url` and `title` are what the page's document says (either may be empty).
        found,
        // No application with that process is on the bus.
        noApplication,
        // The application is on the bus but has no window.
        noWindow,
        // A window, but no web document showing in it.
        noPage,
        // A call failed or timed out; `error` says which.
        busError,
    };
    Status status = Status::busError;
    // The document's address as it gives it ("DocURL" or "URI"); never derived from the title.
    QString url;
    // The document's name, else the window's title.
    QString title;
    QString error;
};

// Reads the front page of a browser. Queries go to another program, which may be slow or hung,
// so they never run on the caller's thread: each is a task that resumes on it.
class BrowserTabReader {
public:
    virtual ~BrowserTabReader() = default;

    virtual Task<AccessibilitySwitch> accessibilitySwitch() = 0;
    // The page of the active window of the application with process `processId`. A read that
    // has not ended by `deadline` gives up (busError), and one that could only start after it
    // does not start: a browser that does not answer never makes later reads wait behind a
    // queue of stale ones.
    virtual Task<BrowserPage> frontPage(qint64 processId,
                                        std::chrono::steady_clock::time_point deadline) = 0;
    // Turns the session's switch on; false when the session refused. Browsers already running
    // may need a restart before they describe their pages.
    virtual Task<bool> enableAccessibility() = 0;
};

// Set by hand, for tests and for sessions without an accessibility bus. After hold(), page
// queries wait until release(), like a browser that does not answer.
class InMemoryBrowserTabReader final : public BrowserTabReader {
public:
    explicit InMemoryBrowserTabReader(AccessibilitySwitch state = AccessibilitySwitch::noBus)
        : m_switch(state) {}

    Task<AccessibilitySwitch> accessibilitySwitch() override { co_return m_switch; }
    Task<BrowserPage> frontPage(qint64 processId, std::chrono::steady_clock::time_point) override {
        m_lastProcess = processId;
        ++m_pageQueries;
        if (!m_held) {
            co_return m_page;
        }
        auto gate = m_gate;
        struct Wait {
            std::shared_ptr<Gate> gate;
            bool await_ready() const { return gate->open; }
            void await_suspend(std::coroutine_handle<> h) { gate->waiter = h; }
            void await_resume() const {}
        };
        Wait wait{gate};
        co_await wait;
        co_return m_page;
    }
    Task<bool> enableAccessibility() override {
        ++m_enableRequests;
        if (m_switch == AccessibilitySwitch::noBus) {
            co_return false;
        }
        m_switch = AccessibilitySwitch::on;
        co_return true;
    }

    void setSwitch(AccessibilitySwitch state) { m_switch = state; }
    void setPage(BrowserPage page) { m_page = std::move(page); }
    void hold() {
        m_held = true;
        m_gate = std::make_shared<Gate>();
    }
    void release() {
        m_held = false;
        m_gate->open = true;
        if (auto h = std::exchange(m_gate->waiter, nullptr)) {
            h.resume();
        }
    }
    int pageQueries() const { return m_pageQueries; }
    int enableRequests() const { return m_enableRequests; }
    std::optional<qint64> lastProcess() const { return m_lastProcess; }

private:
    struct Gate {
        bool open = false;
        std::coroutine_handle<> waiter;
    };
    AccessibilitySwitch m_switch;
    BrowserPage m_page;
    bool m_held = false;
    std::shared_ptr<Gate> m_gate = std::make_shared<Gate>();
    int m_pageQueries = 0;
    int m_enableRequests = 0;
    std::optional<qint64> m_lastProcess;
};

} // namespace penwick
