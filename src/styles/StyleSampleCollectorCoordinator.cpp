#include "styles/StyleSampleCollectorCoordinator.h"

#include "foundation/UserDefaults.h"
#include "logging/Log.h"
#include "platform/windows/FrontmostApplicationSource.h"
#include "settings/TextUtilities.h"
#include "styles/StyleNamingQueue.h"
#include "styles/StyleStore.h"

namespace penwick {

namespace {

constexpr auto kCategory = Log::Category::helperWick;

bool isEdgeSpace(QChar c) {
    return c.isSpace();
}

QString errorText(const std::exception& error) {
    if (const auto* ours = dynamic_cast<const Error*>(&error)) {
        return ours->userMessage();
    }
    return QString::fromUtf8(error.what());
}

} // namespace

QString StyleSampleCollectorCoordinator::automationHintText() {
    return QStringLiteral(
        "Penwick needs the desktop's accessibility switch on to attribute samples "
        "to the website (Slack web, LinkedIn, etc.) instead of the browser app.");
}

StyleSampleCollectorCoordinator::StyleSampleCollectorCoordinator(Collaborators collaborators,
                                                                 StyleSampleCollectorState& state,
                                                                 QObject* parent)
    : QObject(parent), m_c(std::move(collaborators)), m_state(state) {}

StyleSampleCollectorCoordinator::~StyleSampleCollectorCoordinator() {
    if (m_panel) {
        m_panel->dismissPanel();
    }
}

void StyleSampleCollectorCoordinator::start() {
    const QPointer<StyleSampleCollectorCoordinator> self(this);
    auto call = [self](void (StyleSampleCollectorCoordinator::*method)()) {
        return [self, method] {
            if (self) {
                (self.data()->*method)();
            }
        };
    };
    m_state.onCapture = call(&StyleSampleCollectorCoordinator::capture);
    m_state.onFinish = call(&StyleSampleCollectorCoordinator::finish);
    m_state.onCancel = call(&StyleSampleCollectorCoordinator::cancel);
    m_state.onConfirmDiscard = call(&StyleSampleCollectorCoordinator::cancel);
    m_state.onKeepCollecting = call(&StyleSampleCollectorCoordinator::keepCollecting);
    m_state.onAcknowledge = call(&StyleSampleCollectorCoordinator::acknowledge);
    m_state.onDismissAutomationHint = call(&StyleSampleCollectorCoordinator::dismissAutomationHint);
    m_state.onOpenAutomationSettings =
        call(&StyleSampleCollectorCoordinator::openAutomationSettings);
    if (m_c.makePanel) {
        m_panel = m_c.makePanel(m_state);
        if (m_panel) {
            m_panel->showNearTopRight(PanelMargin);
        }
    }
    m_warmingUp = true;
    spawn([self]() -> Task<> {
        if (self) {
            co_await self->warmUpBrowserAutomation();
        }
    });
    Log::info(kCategory, QStringLiteral("StyleSampleCollectorCoordinator started"));
}

Task<> StyleSampleCollectorCoordinator::warmUpBrowserAutomation() {
    const QPointer<StyleSampleCollectorCoordinator> self(this);
    AutomationWarmUpOutcome outcome = AutomationWarmUpOutcome::unknown;
    if (m_c.warmUpAutomation) {
        // A copy in this frame: the coordinator may go while the warm-up runs.
        const auto warmUp = m_c.warmUpAutomation;
        outcome = co_await warmUp();
    }
    if (!self) {
        co_return;
    }
    m_warmingUp = false;
    Log::info(kCategory, QStringLiteral("Browser automation warm-up"),
              {{QStringLiteral("outcome"), outcomeName(outcome)}});
    if (outcome == AutomationWarmUpOutcome::denied) {
        showAutomationHintIfNeeded();
    }
}

void StyleSampleCollectorCoordinator::showAutomationHintIfNeeded() {
    const bool dismissed =
        m_c.defaults &&
        m_c.defaults->boolValue(QString::fromLatin1(HintDismissedKey)).value_or(false);
    if (!dismissed && !m_state.automationHintMessage()) {
        m_state.setAutomationHintMessage(automationHintText());
    }
}

void StyleSampleCollectorCoordinator::dismissAutomationHint() {
    m_state.setAutomationHintMessage(std::nullopt);
    if (m_c.defaults) {
        m_c.defaults->setValue(QString::fromLatin1(HintDismissedKey), true);
    }
    Log::info(kCategory, QStringLiteral("Automation hint dismissed for good"));
}

void StyleSampleCollectorCoordinator::openAutomationSettings() {
    if (!m_c.enableAccessibility) {
        return;
    }
    const QPointer<StyleSampleCollectorCoordinator> self(this);
    const auto enable = m_c.enableAccessibility;
    spawn([self, enable]() -> Task<> {
        const bool enabled = co_await enable();
        if (!self) {
            co_return;
        }
        Log::info(kCategory, QStringLiteral("Accessibility switch requested"),
                  {{QStringLiteral("enabled"),
                    enabled ? QStringLiteral("true") : QStringLiteral("false")}});
        self->m_state.setAutomationHintMessage(
            enabled ? QStringLiteral("Accessibility is on. Restart any browser that was already "
                                     "open so Penwick can see its pages.")
                    : QStringLiteral("Penwick could not turn on accessibility for this session."));
    });
}

void StyleSampleCollectorCoordinator::capture() {
    if (m_state.isCapturing()) {
        return;
    }
    const auto front = m_c.frontmost ? m_c.frontmost->frontmost() : std::nullopt;
    const QString bundleId = front ? front->applicationId() : QString();
    const bool ownWindow =
        front && ((m_c.ownProcessId != 0 && front->processId == m_c.ownProcessId) ||
                  bundleId == m_c.ownApplicationId);
    if (!front || bundleId.isEmpty() || ownWindow) {
        m_state.setCaptureError(QStringLiteral("Switch to the app you want to capture from first"));
        Log::info(
            kCategory,
            QStringLiteral(
                "Capture skipped — the active application is Penwick or has no application id"));
        return;
    }
    m_state.setIsCapturing(true);
    const QPointer<StyleSampleCollectorCoordinator> self(this);
    const quint64 generation = m_captureGeneration;
    const ApplicationIdentity application = *front;
    spawn([self, application, generation]() -> Task<> {
        if (self) {
            co_await self->performCapture(application, generation);
        }
    });
}

void StyleSampleCollectorCoordinator::handleDetectionFailure(const BrowserTabDetectionError& error,
                                                             const QString& browserName) {
    using Kind = BrowserTabDetectionError::Kind;
    if (error.kind == Kind::automationDenied) {
        ++m_automationDenialCount;
        Log::info(
            kCategory, QStringLiteral("Automation denied during capture"),
            {{QStringLiteral("browser"), browserName},
             {QStringLiteral("denialsThisSession"), QString::number(m_automationDenialCount)}});
        showAutomationHintIfNeeded();
    } else if (error.kind == Kind::unsupportedBrowser) {
        Log::info(kCategory, QStringLiteral("Browser does not expose its page"),
                  {{QStringLiteral("browser"), browserName}});
    } else {
        Log::debug(kCategory, QStringLiteral("Browser detection fell back"),
                   {{QStringLiteral("reason"), error.description()}});
    }
}

Task<> StyleSampleCollectorCoordinator::performCapture(ApplicationIdentity application,
                                                       quint64 generation) {
    const QPointer<StyleSampleCollectorCoordinator> self(this);
    auto current = [&] { return self && self->m_captureGeneration == generation; };

    const QString bundleId = application.applicationId();
    const QString appName = BrowserTabDetector::applicationName(application);
    const QString appIcon =
        application.desktopFileId.isEmpty() ? application.wmInstance : application.desktopFileId;
    CaptureAttribution attribution{
        bundleId, appName, appIcon.isEmpty() ? std::nullopt : std::optional<QString>(appIcon),
        std::nullopt};
    if (BrowserTabDetector::browsers().contains(bundleId) && m_c.detectBrowserTab) {
        const auto detect = m_c.detectBrowserTab;
        const BrowserTabDetection detection = co_await detect(application);
        if (!current()) {
            co_return;
        }
        if (const auto* snapshot = std::get_if<BrowserTabSnapshot>(&detection)) {
            if (snapshot->channelIdentifier && snapshot->host) {
                attribution.bundleId = *snapshot->channelIdentifier;
                attribution.displayName = serviceDisplayName(*snapshot->host);
                if (const auto asset = ChannelIcon::assetName(snapshot->channelIdentifier)) {
                    attribution.appIcon = asset;
                }
                attribution.sourceURL = snapshot->url;
                Log::info(kCategory, QStringLiteral("Capture attributed to website"),
                          {{QStringLiteral("channelId"), *snapshot->channelIdentifier},
                           {QStringLiteral("browser"), appName}});
            }
        } else {
            handleDetectionFailure(std::get<BrowserTabDetectionError>(detection), appName);
        }
    }
    Log::debug(kCategory, QStringLiteral("Capture requested"),
               {{QStringLiteral("appId"), attribution.bundleId},
                {QStringLiteral("samplesSoFar"), QString::number(m_state.samples().size())}});

    std::optional<CapturedText> captured;
    std::optional<QString> failure;
    try {
        const auto captureSelection = m_c.captureSelection;
        if (captureSelection) {
            captured = co_await captureSelection();
        }
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!current()) {
        co_return;
    }
    if (failure) {
        m_state.setCaptureError(QStringLiteral("Could not capture text — check Accessibility "
                                               "permissions"));
        Log::error(kCategory, QStringLiteral("Text capture failed during sample collection"),
                   {{QStringLiteral("error"), *failure}});
        m_state.setIsCapturing(false);
        co_return;
    }
    const QString text = captured ? captured->plainText.trimmed() : QString();
    if (text.isEmpty()) {
        m_state.setCaptureError(
            QStringLiteral("No text selected — select some text in any app first"));
        Log::info(kCategory, QStringLiteral("Capture attempted but no text selected"));
        m_state.setIsCapturing(false);
        co_return;
    }
    for (const auto& existing : m_state.samples()) {
        if (existing.bundleId == attribution.bundleId && existing.attributed.string() == text) {
            m_state.setCaptureError(QStringLiteral("This sample was already captured for ") +
                                    attribution.displayName);
            Log::info(kCategory, QStringLiteral("Duplicate sample skipped within bucket"));
            m_state.setIsCapturing(false);
            co_return;
        }
    }
    StyleSampleCollectorState::CapturedSample sample;
    sample.id = QUuid::createUuid();
    sample.bundleId = attribution.bundleId;
    sample.displayName = attribution.displayName;
    sample.appIcon = attribution.appIcon;
    sample.attributed = trimmedAttributedText(captured->attributedString, text);
    sample.capturedAt = QDateTime::currentDateTimeUtc();
    sample.sourceURL = attribution.sourceURL;
    m_state.appendSample(sample);
    Log::info(kCategory, QStringLiteral("Sample captured"),
              {{QStringLiteral("appId"), attribution.bundleId},
               {QStringLiteral("length"), QString::number(text.size())},
               {QStringLiteral("hasFormatting"),
                captured->hasRichContent() ? QStringLiteral("true") : QStringLiteral("false")},
               {QStringLiteral("totalCount"), QString::number(m_state.samples().size())}});
    m_state.setIsCapturing(false);
}

AttributedText StyleSampleCollectorCoordinator::trimmedAttributedText(
    const std::optional<AttributedText>& attributed, const QString& plainText) {
    if (!attributed || attributed->isEmpty()) {
        return AttributedText(plainText);
    }
    const QString& s = attributed->string();
    qsizetype start = 0;
    qsizetype end = s.size();
    while (start < end && isEdgeSpace(s.at(start))) {
        ++start;
    }
    while (end > start && isEdgeSpace(s.at(end - 1))) {
        --end;
    }
    if (start == end) {
        return AttributedText(plainText);
    }
    return attributed->mid(start, end - start);
}

void StyleSampleCollectorCoordinator::keepCollecting() {
    m_state.setShowingDiscardConfirmation(false);
}

void StyleSampleCollectorCoordinator::cancel() {
    Log::info(kCategory, QStringLiteral("StyleSampleCollectorCoordinator cancelled"),
              {{QStringLiteral("discarded"), QString::number(m_state.samples().size())}});
    stop();
    StyleSampleCollectorState::invoke(onCancel);
}

void StyleSampleCollectorCoordinator::acknowledge() {
    const auto taken = std::exchange(m_pendingResult, {});
    switch (m_state.phase().kind) {
    case StyleSampleCollectorState::Phase::Kind::success:
        Log::info(kCategory,
                  QStringLiteral("StyleSampleCollectorCoordinator acknowledged (success)"),
                  {{QStringLiteral("styles"), QString::number(taken.size())}});
        stop();
        if (onComplete) {
            onComplete(taken);
        }
        break;
    case StyleSampleCollectorState::Phase::Kind::error:
        Log::info(kCategory,
                  QStringLiteral("StyleSampleCollectorCoordinator acknowledged (error)"));
        stop();
        StyleSampleCollectorState::invoke(onCancel);
        break;
    case StyleSampleCollectorState::Phase::Kind::collecting:
        m_pendingResult = taken;
        break;
    }
}

void StyleSampleCollectorCoordinator::stop() {
    ++m_captureGeneration;
    m_state.setIsCapturing(false);
    if (m_panel) {
        m_panel->dismissPanel();
        m_panel.reset();
    }
    Log::info(kCategory, QStringLiteral("StyleSampleCollectorCoordinator stopped"));
}

// ---- Finishing -------------------------------------------------------------------------------

void StyleSampleCollectorCoordinator::failFinish(const QString& message) {
    m_pendingResult.clear();
    m_state.setPhase(StyleSampleCollectorState::Phase::error(message));
    StyleSampleCollectorState::invoke(onMaterialized);
}

void StyleSampleCollectorCoordinator::finish() {
    if (m_c.targetStyle) {
        appendToTargetStyle(m_c.targetStyle);
        return;
    }
    const auto buckets = m_state.buckets();
    if (buckets.empty()) {
        failFinish(QStringLiteral("No samples captured."));
        return;
    }
    StyleStore& store = *m_c.store;
    std::vector<std::shared_ptr<Style>> created;
    std::vector<QStringList> texts;
    qint64 stored = 0;
    bool failed = false;
    for (const auto& bucket : buckets) {
        auto style = store.createStyle(QString::fromLatin1(StyleNamingQueue::Placeholder),
                                       {{bucket.id, bucket.displayName}});
        if (!style) {
            failed = true;
            break;
        }
        created.push_back(style);
        QStringList bucketTexts;
        for (const auto& sample : bucket.samples) {
            const auto added = store.addSample(style, sample.attributed);
            if (added.outcome == StyleChange::notSaved) {
                failed = true;
                break;
            }
            if (added.outcome == StyleChange::saved) {
                ++stored;
            }
            bucketTexts << sample.attributed.string();
        }
        texts.push_back(bucketTexts);
        if (failed) {
            break;
        }
    }
    if (failed) {
        // No half-made style stays behind: the styles of this finish go again.
        for (const auto& style : created) {
            store.deleteStyle(style);
        }
        Log::error(kCategory, QStringLiteral("Sample collection could not be saved"),
                   {{QStringLiteral("styles"), QString::number(created.size())}});
        failFinish(store.saveError().value_or(
            QStringLiteral("Your changes could not be saved. Try again.")));
        return;
    }
    Log::info(kCategory, QStringLiteral("Sample collection materialized"),
              {{QStringLiteral("styles"), QString::number(created.size())},
               {QStringLiteral("totalSamples"), QString::number(m_state.samples().size())},
               {QStringLiteral("stored"), QString::number(stored)}});
    m_pendingResult = created;
    m_state.setPhase(StyleSampleCollectorState::Phase::success(qint64(created.size()), stored));
    if (m_c.naming) {
        for (std::size_t i = 0; i < created.size(); ++i) {
            m_c.naming->enqueue(m_c.store, created[i]->persistentModelID(), texts[i],
                                buckets[i].id);
        }
    }
    StyleSampleCollectorState::invoke(onMaterialized);
}

void StyleSampleCollectorCoordinator::appendToTargetStyle(const std::shared_ptr<Style>& target) {
    const auto samples = m_state.samples();
    if (samples.empty()) {
        failFinish(QStringLiteral("No samples captured."));
        m_pendingResult = {target};
        return;
    }
    StyleStore& store = *m_c.store;
    qint64 persisted = 0;
    bool saveFailed = false;
    for (const auto& sample : samples) {
        const auto added = store.addSample(target, sample.attributed);
        if (added.outcome == StyleChange::notSaved) {
            saveFailed = true;
            break;
        }
        if (added.outcome == StyleChange::saved) {
            ++persisted;
        }
    }
    Log::info(kCategory, QStringLiteral("Samples appended to existing style"),
              {{QStringLiteral("captured"), QString::number(samples.size())},
               {QStringLiteral("persisted"), QString::number(persisted)},
               {QStringLiteral("dropped"), QString::number(qint64(samples.size()) - persisted)}});
    m_pendingResult = {target};
    if (saveFailed) {
        m_state.setPhase(StyleSampleCollectorState::Phase::error(store.saveError().value_or(
            QStringLiteral("Your changes could not be saved. Try again."))));
        StyleSampleCollectorState::invoke(onMaterialized);
        return;
    }
    if (persisted == 0) {
        m_state.setPhase(StyleSampleCollectorState::Phase::error(
            QStringLiteral("Couldn't add any samples. The style may be full.")));
        StyleSampleCollectorState::invoke(onMaterialized);
        return;
    }
    m_state.setPhase(StyleSampleCollectorState::Phase::success(1, persisted));
    StyleSampleCollectorState::invoke(onMaterialized);
    stop();
    if (onComplete) {
        onComplete({target});
    }
}

} // namespace penwick
