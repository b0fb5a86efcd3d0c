#pragma once

#include "platform/accessibility/AccessibilityReader.h"
#include "platform/accessibility/BrowserTabReader.h"

#include <atomic>
#include <memory>

namespace penwick {

class Scheduler;
class SerialWorker;

// The focused element through AT-SPI 2 (libatspi), the accessibility bus of Linux desktops.
//
// libatspi is not thread-safe and its calls block on the other program, so every call runs on
// one worker thread of its own, with a main context of its own, and each D-Bus call is bounded
// by a time-out (a hung application costs a query, not the program). Every D-Bus connection
// libatspi opens (the accessibility bus, and the direct one to each application that offers
// it) is watched from that context alone, never from the main thread's: applications come and
// go all day, and a connection closed on one thread while another handles it aborts libdbus.
// The search of an application's tree is bounded too.
//
// Applications describe themselves on the bus only when assistive technologies are enabled for
// the session (GNOME's and KDE's accessibility switch, or org.a11y.Status.IsEnabled).
// enableForOtherApplications() sets that switch, as a screen reader does.
//
// It also reads a browser's front page (BrowserTabReader) on the same thread: the showing web
// document of the application's active window, whose address is its "DocURL" or "URI" document
// attribute (engines differ). A call that fails or times out ends the query at once, so a
// browser that does not answer holds the thread for one call time-out.
class AtspiReader final : public AccessibilityReader, public BrowserTabReader {
public:
    // How long one D-Bus call to another application may take.
    static constexpr int CallTimeoutMs = 800;
    // Elements visited in one search before it gives up.
    static constexpr int MaxVisitedElements = 4000;
    // Elements a look for a selection away from the focus visits: a dialog's or a field's
    // window, not a whole web page (that one cannot tell, and is taken at its word).
    static constexpr int MaxSelectionSearchElements = 500;

    explicit AtspiReader(Scheduler& home);
    ~AtspiReader() override;

    bool isAvailable() const override { return m_available.load(); }
    Task<std::optional<FocusedElement>>
    focusedElement(std::optional<qint64> processHint = std::nullopt) override;
    Task<FocusSearch> searchFocus(std::optional<qint64> processHint) override;
    Task<bool> keepFocusedElement(std::optional<qint64> processHint = std::nullopt) override;
    Task<std::optional<FocusedElement>> describeKeptElement() override;
    Task<std::optional<bool>> showsSelected(qint64 processId, QString text) override;

    // Connects to the accessibility bus now; false when there is none.
    Task<bool> prepare();
    // Asks the session to turn assistive technologies on (org.a11y.Status.IsEnabled), so
    // applications started or listening from now on describe themselves on the bus. False when
    // the session bus refused.
    Task<bool> enableForOtherApplications();

    Task<AccessibilitySwitch> accessibilitySwitch() override;
    Task<BrowserPage> frontPage(qint64 processId,
                                std::chrono::steady_clock::time_point deadline) override;
    Task<bool> enableAccessibility() override { return enableForOtherApplications(); }

    struct State;

private:
    std::shared_ptr<State> m_state;
    std::unique_ptr<SerialWorker> m_worker;
    std::atomic<bool> m_available{true};
};

} // namespace penwick
