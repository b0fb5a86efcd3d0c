#pragma once

#include "foundation/Task.h"
#include "platform/windows/ApplicationIdentity.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <variant>

namespace penwick {

class BrowserTabReader;
struct BrowserPage;
class FrontmostApplicationSource;
class Scheduler;

enum class BrowserEngine { gecko, chromium, webkit };

struct BrowserDescriptor {
    QString displayName;
    BrowserEngine engine = BrowserEngine::chromium;
};

// The front tab of a browser: its address, host and title, and the channel of its site.
struct BrowserTabSnapshot {
    QString bundleId;
    // The browser's name from the browser table.
    QString appName;
    QUrl url;
    // As the address gives it, decoded, not lower-cased; none without a host.
    std::optional<QString> host;
    // "web." and the host in lower case; none without a host.
    std::optional<QString> channelIdentifier;
    // None when the page has no title.
    std::optional<QString> title;
};

// Why a detection gave no snapshot.
struct BrowserTabDetectionError {
    enum class Kind {
        notInBrowser,
        unsupportedBrowser,
        noFrontWindow,
        automationDenied,
        malformedURL,
        scriptError,
        noFrontmostApp,
    };
    Kind kind = Kind::noFrontmostApp;
    QString bundleId;
    QString appName;
    // malformedURL: the address as read.
    QString raw;
    // scriptError: a code (-1 for a time-out, 0 for a failed call) and what failed.
    int code = 0;
    QString message;

    // The case name followed by its values, as logs show it.
    QString description() const;
};

using BrowserTabDetection = std::variant<BrowserTabSnapshot, BrowserTabDetectionError>;

enum class AutomationWarmUpOutcome { granted, denied, notInBrowser, unknown };
QString outcomeName(AutomationWarmUpOutcome outcome);

// Finds the web site in the front tab of the frontmost browser: the browser is recognised in a
// table keyed by application ids, and its page is read from the accessibility bus. The title is
// never parsed for a host: without an address there is no site.
//
// The accessibility switch stands in for a permission: off, browsers describe no page, so a
// detection is refused as automationDenied. Each detection is given TimeLimitSeconds: a browser
// that does not answer (hung, stopped) yields scriptError at the deadline while the caller's
// thread keeps turning. Main thread only.
class BrowserTabDetector {
public:
    static constexpr double TimeLimitSeconds = 1.0;

    BrowserTabDetector(FrontmostApplicationSource& frontmost, BrowserTabReader& reader,
                       Scheduler& scheduler);

    // Browsers by application id.
    static const QHash<QString, BrowserDescriptor>& browsers();
    // Browsers that show no page to this detector. Every browser in the table shows its pages on
    // the accessibility bus, so none.
    static const QSet<QString>& unsupportedBundleIds();
    // The name shown for an application: the table's, else its WM_CLASS, else its id.
    static QString applicationName(const ApplicationIdentity& application);

    // The front tab of the frontmost application.
    Task<BrowserTabDetection> detect();
    // The front tab of `application`, the frontmost one when a capture began.
    Task<BrowserTabDetection> detect(ApplicationIdentity application);
    // Whether captures in the frontmost browser can be attributed to sites: notInBrowser
    // without a browser in front; denied with the switch off; unknown without a bus; else
    // granted. Reads no page.
    Task<AutomationWarmUpOutcome> warmUpAutomation();

    // Reads of the bus still running, those past their time limit included: a browser that did
    // not answer in time still holds the accessibility thread until its call times out.
    int readsInFlight() const { return *m_inFlight; }

    // The snapshot or error for a page read from the bus.
    static BrowserTabDetection interpret(const QString& bundleId, const QString& appName,
                                         const BrowserPage& page);

private:
    FrontmostApplicationSource& m_frontmost;
    BrowserTabReader& m_reader;
    Scheduler& m_scheduler;
    std::shared_ptr<int> m_inFlight = std::make_shared<int>(0);
};

} // namespace penwick
