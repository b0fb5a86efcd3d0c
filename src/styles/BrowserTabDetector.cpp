#include "styles/BrowserTabDetector.h"

#include "foundation/WithTimeout.h"
#include "platform/accessibility/BrowserTabReader.h"
#include "platform/windows/FrontmostApplicationSource.h"

namespace penwick {

namespace {

using Kind = BrowserTabDetectionError::Kind;

QString kindName(Kind kind) {
    switch (kind) {
    case Kind::notInBrowser:
        return QStringLiteral("notInBrowser");
    case Kind::unsupportedBrowser:
        return QStringLiteral("unsupportedBrowser");
    case Kind::noFrontWindow:
        return QStringLiteral("noFrontWindow");
    case Kind::automationDenied:
        return QStringLiteral("automationDenied");
    case Kind::malformedURL:
        return QStringLiteral("malformedURL");
    case Kind::scriptError:
        return QStringLiteral("scriptError");
    case Kind::noFrontmostApp:
        return QStringLiteral("noFrontmostApp");
    }
    return {};
}

BrowserTabDetectionError failure(Kind kind, const QString& bundleId, const QString& appName) {
    BrowserTabDetectionError error;
    error.kind = kind;
    error.bundleId = bundleId;
    error.appName = appName;
    return error;
}

// The bus answer, or the reason there is none.
struct Reading {
    std::optional<AccessibilitySwitch> accessibility;
    std::optional<BrowserPage> page;
};

} // namespace

QString BrowserTabDetectionError::description() const {
    QString out = kindName(kind);
    switch (kind) {
    case Kind::noFrontmostApp:
        return out;
    case Kind::malformedURL:
        return out + QStringLiteral("(bundleId: %1, raw: %2)").arg(bundleId, raw);
    case Kind::scriptError:
        return out + QStringLiteral("(bundleId: %1, code: %2, message: %3)")
                         .arg(bundleId)
                         .arg(code)
                         .arg(message);
    default:
        return out + QStringLiteral("(bundleId: %1, appName: %2)").arg(bundleId, appName);
    }
}

QString outcomeName(AutomationWarmUpOutcome outcome) {
    switch (outcome) {
    case AutomationWarmUpOutcome::granted:
        return QStringLiteral("granted");
    case AutomationWarmUpOutcome::denied:
        return QStringLiteral("denied");
    case AutomationWarmUpOutcome::notInBrowser:
        return QStringLiteral("notInBrowser");
    case AutomationWarmUpOutcome::unknown:
        return QStringLiteral("unknown");
    }
    return {};
}

BrowserTabDetector::BrowserTabDetector(FrontmostApplicationSource& frontmost,
                                       BrowserTabReader& reader, Scheduler& scheduler)
    : m_frontmost(frontmost), m_reader(reader), m_scheduler(scheduler) {}

const QHash<QString, BrowserDescriptor>& BrowserTabDetector::browsers() {
    static const QHash<QString, BrowserDescriptor> table = [] {
        using E = BrowserEngine;
        const std::pair<const char*, BrowserDescriptor> rows[] = {
            {"com.apple.Safari", {QStringLiteral("Safari"), E::webkit}},
            {"com.apple.SafariTechnologyPreview",
             {QStringLiteral("Safari Technology Preview"), E::webkit}},
            {"com.google.Chrome", {QStringLiteral("Chrome"), E::chromium}},
            {"com.google.Chrome.beta", {QStringLiteral("Chrome Beta"), E::chromium}},
            {"com.google.Chrome.dev", {QStringLiteral("Chrome Dev"), E::chromium}},
            {"com.google.Chrome.canary", {QStringLiteral("Chrome Canary"), E::chromium}},
            {"com.microsoft.edgemac", {QStringLiteral("Edge"), E::chromium}},
            {"com.microsoft.edgemac.Beta", {QStringLiteral("Edge Beta"), E::chromium}},
            {"com.brave.Browser", {QStringLiteral("Brave"), E::chromium}},
            {"com.brave.Browser.beta", {QStringLiteral("Brave Beta"), E::chromium}},
            {"com.brave.Browser.nightly", {QStringLiteral("Brave Nightly"), E::chromium}},
            {"company.thebrowser.Browser", {QStringLiteral("Arc"), E::chromium}},
            {"com.vivaldi.Vivaldi", {QStringLiteral("Vivaldi"), E::chromium}},
            {"com.operasoftware.Opera", {QStringLiteral("Opera"), E::chromium}},
            {"com.operasoftware.OperaGX", {QStringLiteral("Opera GX"), E::chromium}},
            {"com.kagi.kagimacOS", {QStringLiteral("Orion"), E::webkit}},
            {"org.mozilla.firefox", {QStringLiteral("Firefox"), E::gecko}},
            {"org.mozilla.firefoxdeveloperedition",
             {QStringLiteral("Firefox Developer Edition"), E::gecko}},
            {"org.mozilla.nightly", {QStringLiteral("Firefox Nightly"), E::gecko}},
            // Programs the application table does not name: their desktop-file ids and
            // WM_CLASS names, as the windows seam reports them.
            {"chromium", {QStringLiteral("Chromium"), E::chromium}},
            {"Chromium", {QStringLiteral("Chromium"), E::chromium}},
            {"chromium-browser", {QStringLiteral("Chromium"), E::chromium}},
            {"Chromium-browser", {QStringLiteral("Chromium"), E::chromium}},
            {"org.chromium.Chromium", {QStringLiteral("Chromium"), E::chromium}},
            {"org.gnome.Epiphany", {QStringLiteral("Web"), E::webkit}},
            {"epiphany", {QStringLiteral("Web"), E::webkit}},
            {"Epiphany", {QStringLiteral("Web"), E::webkit}},
        };
        QHash<QString, BrowserDescriptor> out;
        for (const auto& [id, descriptor] : rows) {
            out.insert(QString::fromLatin1(id), descriptor);
        }
        return out;
    }();
    return table;
}

const QSet<QString>& BrowserTabDetector::unsupportedBundleIds() {
    static const QSet<QString> none;
    return none;
}

QString BrowserTabDetector::applicationName(const ApplicationIdentity& application) {
    const QString id = application.applicationId();
    for (const auto& entry : KnownApplications::entries()) {
        if (entry.applicationId == id) {
            return entry.displayName;
        }
    }
    if (!application.wmClass.isEmpty()) {
        return application.wmClass;
    }
    return id;
}

BrowserTabDetection BrowserTabDetector::interpret(const QString& bundleId, const QString& appName,
                                                  const BrowserPage& page) {
    using Status = BrowserPage::Status;
    switch (page.status) {
    case Status::noApplication:
    case Status::noPage:
        return failure(Kind::unsupportedBrowser, bundleId, appName);
    case Status::noWindow:
        return failure(Kind::noFrontWindow, bundleId, appName);
    case Status::busError: {
        auto error = failure(Kind::scriptError, bundleId, appName);
        error.message = page.error;
        return error;
    }
    case Status::found:
        break;
    }
    const QString raw = page.url.trimmed();
    const QUrl url(raw, QUrl::StrictMode);
    if (raw.isEmpty() || !url.isValid() || url.scheme().isEmpty()) {
        auto error = failure(Kind::malformedURL, bundleId, appName);
        error.raw = raw;
        return error;
    }
    BrowserTabSnapshot snapshot;
    snapshot.bundleId = bundleId;
    snapshot.appName = browsers().value(bundleId).displayName;
    snapshot.url = url;
    const QString host = url.host(QUrl::FullyDecoded);
    if (!host.isEmpty()) {
        snapshot.host = host;
        snapshot.channelIdentifier = QStringLiteral("web.") + host.toLower();
    }
    const QString title = page.title.trimmed();
    if (!title.isEmpty()) {
        snapshot.title = title;
    }
    return snapshot;
}

Task<BrowserTabDetection> BrowserTabDetector::detect() {
    const auto front = m_frontmost.frontmost();
    if (!front) {
        co_return failure(Kind::noFrontmostApp, {}, {});
    }
    co_return co_await detect(*front);
}

Task<BrowserTabDetection> BrowserTabDetector::detect(ApplicationIdentity application) {
    const QString bundleId = application.applicationId();
    if (bundleId.isEmpty()) {
        co_return failure(Kind::noFrontmostApp, {}, {});
    }
    const QString appName = applicationName(application);
    if (unsupportedBundleIds().contains(bundleId)) {
        co_return failure(Kind::unsupportedBrowser, bundleId, appName);
    }
    if (!browsers().contains(bundleId)) {
        co_return failure(Kind::notInBrowser, bundleId, appName);
    }
    BrowserTabReader* reader = &m_reader;
    const qint64 processId = application.processId;
    // The bus runs on the steady clock of the accessibility thread, not on the scheduler's.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(qint64(TimeLimitSeconds * 1000));
    auto read = [reader, processId, deadline, inFlight = m_inFlight]() -> Task<Reading> {
        ++*inFlight;
        struct Done {
            std::shared_ptr<int> count;
            ~Done() { --*count; }
        } done{inFlight};
        Reading reading;
        reading.accessibility = co_await reader->accessibilitySwitch();
        if (*reading.accessibility == AccessibilitySwitch::on) {
            reading.page = co_await reader->frontPage(processId, deadline);
        }
        co_return reading;
    };
    Reading reading;
    try {
        reading = co_await withTimeout(m_scheduler, TimeLimitSeconds, read);
    } catch (const TimeoutError&) {
        auto error = failure(Kind::scriptError, bundleId, appName);
        error.code = -1;
        error.message = QStringLiteral("The browser did not answer within 1 second");
        co_return error;
    }
    switch (*reading.accessibility) {
    case AccessibilitySwitch::off:
        co_return failure(Kind::automationDenied, bundleId, appName);
    case AccessibilitySwitch::noBus: {
        auto error = failure(Kind::scriptError, bundleId, appName);
        error.message = QStringLiteral("No accessibility bus");
        co_return error;
    }
    case AccessibilitySwitch::on:
        break;
    }
    co_return interpret(bundleId, appName, *reading.page);
}

Task<AutomationWarmUpOutcome> BrowserTabDetector::warmUpAutomation() {
    const auto front = m_frontmost.frontmost();
    if (!front || !browsers().contains(front->applicationId())) {
        co_return AutomationWarmUpOutcome::notInBrowser;
    }
    BrowserTabReader* reader = &m_reader;
    auto read = [reader]() -> Task<AccessibilitySwitch> {
        co_return co_await reader->accessibilitySwitch();
    };
    AccessibilitySwitch state = AccessibilitySwitch::noBus;
    try {
        state = co_await withTimeout(m_scheduler, TimeLimitSeconds, read);
    } catch (const TimeoutError&) {
        co_return AutomationWarmUpOutcome::unknown;
    }
    switch (state) {
    case AccessibilitySwitch::on:
        co_return AutomationWarmUpOutcome::granted;
    case AccessibilitySwitch::off:
        co_return AutomationWarmUpOutcome::denied;
    case AccessibilitySwitch::noBus:
        break;
    }
    co_return AutomationWarmUpOutcome::unknown;
}

} // namespace penwick
