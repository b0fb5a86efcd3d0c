#include "ui/dictation/PWTranscribePanel.h"

#include "foundation/UserDefaults.h"
#include "kit/PWLiveAudioWaveform.h"
#include "kit/PWSpinnerView.h"
#include "logging/Log.h"
#include "ui/dictation/DictationWindowing.h"

#include <QCursor>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace penwick {

using Kind = TranscribeStatus::Kind;

namespace {

constexpr auto kCategory = Log::Category::voice;
// The live level's bars: dark while the microphone hears something, orange through a silence.
const QColor kWaveColour(0x38, 0x39, 0x3D);
const QColor kSilentWaveColour(0xFF, 0x95, 0x00);

QLabel* label(const QString& style, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(style);
    return l;
}

template <typename Button> Button* noFocus(Button* button, const QString& id) {
    button->setFocusPolicy(Qt::NoFocus);
    button->setObjectName(id);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QToolButton* closeGlyph(const QString& id, const QString& accessibleName, QWidget* parent) {
    auto* b = noFocus(new QToolButton(parent), id);
    b->setText(QStringLiteral("✕"));
    b->setAccessibleName(accessibleName);
    b->setFixedSize(18, 18);
    b->setStyleSheet(QStringLiteral("QToolButton{border:none;border-radius:9px;background:#F0F0F0;"
                                    "color:#6E6E73;font-size:9px;font-weight:bold;}"));
    return b;
}

QString badgeStyle(PWTranscriptionMode mode) {
    switch (mode) {
    case PWTranscriptionMode::styled:
        return QStringLiteral("color:#8B5CF6;background:rgba(139,92,246,24);");
    case PWTranscriptionMode::reply:
        return QStringLiteral("color:#FF9500;background:rgba(255,149,0,24);");
    case PWTranscriptionMode::defaultMode:
        break;
    }
    return QStringLiteral("color:#007AFF;background:#E8F0FE;");
}

struct StatusLook {
    QString glyph;
    QString colour;
};

StatusLook lookOf(Kind kind) {
    switch (kind) {
    case Kind::transcribing:
        return {QStringLiteral("◌"), QStringLiteral("#007AFF")};
    case Kind::retrieving:
    case Kind::composing:
        return {QStringLiteral("◌"), QStringLiteral("#8B5CF6")};
    case Kind::copied:
    case Kind::stopped:
        return {QStringLiteral("✔"), QStringLiteral("#34C759")};
    case Kind::failed:
        return {QStringLiteral("⚠"), QStringLiteral("#FF3B30")};
    case Kind::permissionRequired:
        return {QStringLiteral("⊘"), QStringLiteral("#FF3B30")};
    default:
        return {};
    }
}

// A style sheet costs a restyle of the widget even when it is the same: the panel renders on
// every level the recorder reports, so only a change is applied.
void restyle(QWidget* widget, const QString& sheet) {
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

// Which spinner a status turns: 0 the blue one (transcribing), 1 the purple one (searching the
// templates, composing); -1 none.
int spinnerOf(Kind kind) {
    switch (kind) {
    case Kind::transcribing:
        return 0;
    case Kind::retrieving:
    case Kind::composing:
        return 1;
    default:
        return -1;
    }
}

} // namespace

TranscribePanelView::TranscribePanelView(TranscribePanelModel& model,
                                         std::optional<ApplicationIdentity> sourceApp,
                                         UserDefaults& defaults, QWidget* parent)
    : QWidget(parent), m_model(model), m_sourceApp(std::move(sourceApp)),
      m_sourceName(TranscribeTexts::applicationName(m_sourceApp)), m_defaults(defaults) {
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    m_stack->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_stack);
    m_pill = buildPill();
    m_page = buildPage();
    m_consent = buildConsent();
    m_stack->addWidget(m_pill);
    m_stack->addWidget(m_page);
    m_stack->addWidget(m_consent);
    m_leaving = new QLabel(this);
    m_leaving->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_leaving->hide();
    auto* fade = new QGraphicsOpacityEffect(m_leaving);
    m_leaving->setGraphicsEffect(fade);
    if (TranscribeState* state = m_model.state())
        connect(state, &TranscribeState::isSilentChanged, this,
                &TranscribePanelView::renderWaveColour);
    renderWaveColour();
    m_crossFade = new QPropertyAnimation(fade, "opacity", this);
    m_crossFade->setDuration(280);
    m_crossFade->setStartValue(1.0);
    m_crossFade->setEndValue(0.0);
    m_crossFade->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_crossFade, &QPropertyAnimation::finished, m_leaving, &QLabel::hide);
    render();
}

void TranscribePanelView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
}

QWidget* TranscribePanelView::buildPill() {
    // Recording: the dot, the live level and the time on one row, the mode's badge under it.
    // Every other status: one row of a spinner or symbol and a word.
    auto* pill = new QWidget(this);
    auto* column = new QVBoxLayout(pill);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch();
    m_pillDot = label(QStringLiteral("color:#FF3B30;font-size:9px;"), pill);
    m_pillDot->setText(QStringLiteral("●"));
    m_pillWave = makeWaveform(pill);
    m_pillWave->setFixedSize(78, 22);
    m_pillTime = label(QStringLiteral("color:#1A1A1A;font-size:12px;font-weight:600;"
                                      "font-family:monospace;"),
                       pill);
    m_pillIcon = label(QString(), pill);
    m_pillSpinners = {new PWSpinnerView(QColor(0x00, 0x7A, 0xFF), 14, 2, {}, pill),
                      new PWSpinnerView(QColor(0x8B, 0x5C, 0xF6), 14, 2, {}, pill)};
    m_pillText = label(QStringLiteral("color:#1A1A1A;font-size:12px;font-weight:600;"), pill);
    for (QWidget* w : {static_cast<QWidget*>(m_pillDot), static_cast<QWidget*>(m_pillWave),
                       static_cast<QWidget*>(m_pillTime), static_cast<QWidget*>(m_pillIcon),
                       static_cast<QWidget*>(m_pillSpinners[0]),
                       static_cast<QWidget*>(m_pillSpinners[1]), static_cast<QWidget*>(m_pillText)})
        row->addWidget(w);
    row->addStretch();
    column->addLayout(row);
    m_pillBadge = label(QString(), pill);
    column->addWidget(m_pillBadge, 0, Qt::AlignHCenter);
    return pill;
}

QWidget* TranscribePanelView::buildPage() {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    const QIcon appIcon = sourceApplicationIcon(m_sourceApp);
    if (!appIcon.isNull()) {
        auto* icon = new QLabel(page);
        icon->setObjectName(QStringLiteral("transcribe_panel_source_icon"));
        icon->setFixedSize(16, 16);
        icon->setPixmap(appIcon.pixmap(QSize(16, 16), devicePixelRatioF()));
        header->addWidget(icon);
    }
    auto* app = label(QStringLiteral("color:#1A1A1A;font-size:12px;font-weight:500;"), page);
    app->setText(m_sourceName.isEmpty() ? QStringLiteral("—") : m_sourceName);
    app->setObjectName(QStringLiteral("transcribe_panel_source_app"));
    header->addWidget(app);
    header->addStretch();
    m_time = label(QStringLiteral("color:#6E6E73;font-size:11px;font-family:monospace;"), page);
    m_time->setObjectName(QStringLiteral("transcribe_panel_elapsed"));
    header->addWidget(m_time);
    auto* close =
        closeGlyph(QStringLiteral("transcribe_panel_close"), tr("Cancel dictation"), page);
    connect(close, &QToolButton::clicked, this, [this] {
        if (auto* state = m_model.state())
            state->cancel(PWDictationDismissMethod::closeButton);
    });
    header->addWidget(close);
    column->addLayout(header);

    // Recording: stop button and live waveform.
    m_recordingRow = new QWidget(page);
    auto* recording = new QHBoxLayout(m_recordingRow);
    recording->setContentsMargins(0, 0, 0, 0);
    recording->setSpacing(10);
    auto* stop = noFocus(new QToolButton(m_recordingRow), QStringLiteral("transcribe_panel_stop"));
    stop->setText(QStringLiteral("■"));
    stop->setAccessibleName(tr("Stop recording"));
    stop->setFixedSize(28, 28);
    stop->setStyleSheet(QStringLiteral(
        "QToolButton{border:none;border-radius:14px;background:#FF3B30;color:white;}"));
    connect(stop, &QToolButton::clicked, this, [this] {
        if (auto* state = m_model.state())
            state->stop(PWDictationStopMethod::stopButton);
    });
    recording->addWidget(stop);
    m_pageWave = makeWaveform(m_recordingRow);
    m_pageWave->setFixedHeight(32);
    recording->addWidget(m_pageWave, 1);
    column->addWidget(m_recordingRow);

    // Progress, done and permission: a glyph and a line.
    m_statusRow = new QWidget(page);
    m_statusRow->setFixedHeight(32);
    auto* status = new QHBoxLayout(m_statusRow);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(10);
    m_statusIcon = label(QString(), m_statusRow);
    m_pageSpinners = {new PWSpinnerView(QColor(0x00, 0x7A, 0xFF), 16, 2, {}, m_statusRow),
                      new PWSpinnerView(QColor(0x8B, 0x5C, 0xF6), 16, 2, {}, m_statusRow)};
    status->addWidget(m_pageSpinners[0]);
    status->addWidget(m_pageSpinners[1]);
    m_statusText =
        label(QStringLiteral("color:#1A1A1A;font-size:13px;font-weight:500;"), m_statusRow);
    m_statusText->setObjectName(QStringLiteral("transcribe_panel_status"));
    status->addWidget(m_statusIcon);
    status->addWidget(m_statusText);
    status->addStretch();
    column->addWidget(m_statusRow);

    // Failure: the message, and Dismiss / Retry when the compose can run again.
    m_failureRow = new QWidget(page);
    m_failureRow->setMinimumHeight(32);
    auto* failure = new QVBoxLayout(m_failureRow);
    failure->setContentsMargins(0, 0, 0, 0);
    failure->setSpacing(8);
    auto* warning = new QHBoxLayout;
    auto* triangle = label(QStringLiteral("color:#FF3B30;font-size:13px;"), m_failureRow);
    triangle->setText(QStringLiteral("⚠"));
    triangle->setAlignment(Qt::AlignTop);
    warning->addWidget(triangle);
    m_failureText = label(QStringLiteral("color:#1A1A1A;font-size:12px;"), m_failureRow);
    m_failureText->setObjectName(QStringLiteral("transcribe_panel_failure"));
    m_failureText->setWordWrap(true);
    warning->addWidget(m_failureText, 1);
    failure->addLayout(warning);
    // A failure stays until the user acts: Dismiss always, Retry when something is kept to retry.
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    buttons->addStretch();
    auto* dismiss = noFocus(new QPushButton(tr("Dismiss"), m_failureRow),
                            QStringLiteral("transcribe_panel_dismiss"));
    dismiss->setAccessibleName(tr("Dismiss error"));
    dismiss->setAccessibleDescription(tr("Closes the error panel"));
    dismiss->setStyleSheet(
        QStringLiteral("QPushButton{border:1px solid #E5E5EA;border-radius:14px;background:white;"
                       "color:#1A1A1A;font-size:12px;font-weight:600;padding:7px 14px;}"));
    connect(dismiss, &QPushButton::clicked, this, [this] {
        if (auto* state = m_model.state())
            state->cancel(PWDictationDismissMethod::closeButton);
    });
    m_retry = noFocus(new QPushButton(tr("Retry"), m_failureRow),
                      QStringLiteral("transcribe_panel_retry"));
    m_retry->setStyleSheet(
        QStringLiteral("QPushButton{border:none;border-radius:14px;background:#38393D;color:white;"
                       "font-size:12px;font-weight:600;padding:7px 14px;}"));
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (auto* state = m_model.state())
            state->retry();
    });
    buttons->addWidget(dismiss);
    buttons->addWidget(m_retry);
    failure->addLayout(buttons);
    column->addWidget(m_failureRow);

    // Mode switcher.
    auto* modes = new QHBoxLayout;
    modes->setContentsMargins(0, 8, 0, 0);
    modes->setSpacing(4);
    for (auto mode : {PWTranscriptionMode::defaultMode, PWTranscriptionMode::styled,
                      PWTranscriptionMode::reply}) {
        auto* b = noFocus(new QToolButton(page),
                          QStringLiteral("transcriptionPanel_modeSwitcher_") + rawValue(mode));
        b->setText(TranscribeTexts::modeName(mode));
        b->setCheckable(true);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setProperty("mode", int(mode));
        connect(b, &QToolButton::clicked, this, [this, mode] { chooseMode(mode); });
        modes->addWidget(b);
        m_modeButtons.append(b);
    }
    column->addLayout(modes);

    m_hint = label(QStringLiteral("color:#AEAEB2;font-size:10px;"), page);
    m_hint->setObjectName(QStringLiteral("transcribe_panel_hint"));
    m_hint->setAlignment(Qt::AlignHCenter);
    m_hint->setWordWrap(true);
    column->addWidget(m_hint);
    return page;
}

QWidget* TranscribePanelView::buildConsent() {
    auto* page = new QWidget(this);
    page->setAccessibleName(tr("AI processing consent required"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(12);
    auto* header = new QHBoxLayout;
    auto* title = label(QStringLiteral("color:#1A1A1A;font-size:13px;font-weight:600;"), page);
    title->setText(QStringLiteral("✦ ") + tr("AI Processing Notice"));
    header->addWidget(title);
    header->addStretch();
    auto* close = closeGlyph(QStringLiteral("transcribe_consent_ai_close"), tr("Close"), page);
    close->setAccessibleDescription(tr("Dismisses this consent dialog"));
    connect(close, &QToolButton::clicked, this, [this] {
        if (auto* state = m_model.state())
            state->declineConsent();
    });
    header->addWidget(close);
    column->addLayout(header);
    m_consentNotice = label(QStringLiteral("color:#6E6E73;font-size:12px;"), page);
    m_consentNotice->setWordWrap(true);
    m_consentNotice->setObjectName(QStringLiteral("transcribe_consent_ai_notice"));
    column->addWidget(m_consentNotice);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto* decline = noFocus(new QPushButton(tr("Not Now"), page),
                            QStringLiteral("transcribe_consent_ai_decline"));
    decline->setFlat(true);
    decline->setStyleSheet(QStringLiteral(
        "QPushButton{border:none;background:transparent;color:#AEAEB2;font-size:12px;}"));
    connect(decline, &QPushButton::clicked, this, [this] {
        if (auto* state = m_model.state())
            state->declineConsent();
    });
    m_privacyDot = label(QStringLiteral("color:#AEAEB2;font-size:10px;"), page);
    m_privacyDot->setText(QStringLiteral("·"));
    m_privacy = noFocus(new QPushButton(tr("Privacy Policy"), page),
                        QStringLiteral("transcribe_panel_privacyPolicy_ai"));
    m_privacy->setFlat(true);
    m_privacy->setStyleSheet(QStringLiteral(
        "QPushButton{border:none;background:transparent;color:#007AFF;font-size:11px;}"));
    // Opening the page changes nothing in the panel or the dictation.
    connect(m_privacy, &QPushButton::clicked, this, [this] {
        if (m_privacyPolicy.isValid())
            QDesktopServices::openUrl(m_privacyPolicy);
    });
    auto* accept = noFocus(new QPushButton(tr("Enable AI"), page),
                           QStringLiteral("transcribe_consent_ai_accept"));
    accept->setStyleSheet(QStringLiteral("QPushButton{border:none;border-radius:12px;"
                                         "background:#1A1A1A;color:white;padding:4px 16px;}"));
    connect(accept, &QPushButton::clicked, this, [this] {
        if (auto* state = m_model.state())
            state->acceptAIConsent();
    });
    buttons->addWidget(decline);
    buttons->addWidget(m_privacyDot);
    buttons->addWidget(m_privacy);
    buttons->addStretch();
    buttons->addWidget(accept);
    setConsentNotice({}, {});
    column->addLayout(buttons);
    return page;
}

PWLiveAudioWaveform* TranscribePanelView::makeWaveform(QWidget* parent) {
    auto* wave = new PWLiveAudioWaveform(
        [state = QPointer<TranscribeState>(m_model.state())] {
            return state ? state->amplitude() : 0.F;
        },
        kWaveColour, 2, 2, 2, 4, 30, parent);
    wave->setScheduler(&m_model.scheduler());
    return wave;
}

void TranscribePanelView::renderWaveColour() {
    const TranscribeState* state = m_model.state();
    const QColor colour = state && state->isSilent() ? kSilentWaveColour : kWaveColour;
    m_pillWave->setColor(colour);
    m_pageWave->setColor(colour);
}

void TranscribePanelView::setConsentNotice(const QString& recipient, const QUrl& privacyPolicy) {
    m_consentNotice->setText(
        recipient.isEmpty()
            ? tr("No AI service is set up yet. Choose one in Penwick's settings first.")
            : tr("Your audio is sent to %1 for transcription.").arg(recipient));
    m_privacyPolicy = privacyPolicy;
    m_privacy->setVisible(privacyPolicy.isValid());
    m_privacyDot->setVisible(privacyPolicy.isValid());
}

QString TranscribePanelView::consentNotice() const {
    return m_consentNotice->text();
}

void TranscribePanelView::chooseMode(PWTranscriptionMode mode) {
    if (auto* state = m_model.state())
        state->setMode(mode);
    // The last mode the user picked is the next dictation's first.
    m_defaults.setValue(kTranscriptionPanelModeKey, rawValue(mode));
    render();
}

void TranscribePanelView::render() {
    const TranscribeState* state = m_model.state();
    if (!state)
        return;
    if (m_model.isMinimized()) {
        switchTo(m_pill);
        renderPill(*state);
    } else if (state->status().is(Kind::aiConsentRequired)) {
        switchTo(m_consent);
    } else {
        switchTo(m_page);
        renderPage(*state);
    }
}

void TranscribePanelView::switchTo(QWidget* target) {
    QWidget* current = m_stack->currentWidget();
    if (current == target)
        return;
    // Pill, page and consent page replace each other with a cross-fade: a picture of the one
    // leaving fades out over the one arriving, while the window re-fits.
    if (current && isVisible() && !current->size().isEmpty()) {
        m_leaving->setPixmap(current->grab());
        m_leaving->resize(current->size());
        placeLeaving();
        m_leaving->show();
        m_leaving->raise();
        m_crossFade->stop();
        m_crossFade->start();
    }
    m_stack->setCurrentWidget(target);
}

void TranscribePanelView::placeLeaving() {
    m_leaving->move((width() - m_leaving->width()) / 2, 0);
}

bool TranscribePanelView::isCrossFading() const {
    return m_crossFade->state() == QAbstractAnimation::Running;
}

void TranscribePanelView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeLeaving();
}

void TranscribePanelView::renderPill(const TranscribeState& state) {
    const TranscribeStatus status = state.status();
    const bool recording = status.is(Kind::recording);
    const QString accessibleName = TranscribeTexts::pillAccessibleName(status, state.mode());
    if (m_pill->accessibleName() != accessibleName)
        m_pill->setAccessibleName(accessibleName);
    const QString id = TranscribeTexts::pillId(status);
    if (m_pill->objectName() != id)
        m_pill->setObjectName(id);
    m_pillDot->setVisible(recording);
    m_pillWave->setVisible(recording);
    m_pillTime->setVisible(recording);
    m_pillBadge->setVisible(recording);
    const int spinner = spinnerOf(status.kind);
    m_pillIcon->setVisible(!recording && spinner < 0);
    m_pillSpinners[0]->setVisible(spinner == 0);
    m_pillSpinners[1]->setVisible(spinner == 1);
    m_pillText->setVisible(!recording);
    if (recording) {
        m_pillTime->setText(formatElapsed(state.totalDuration()));
        m_pillBadge->setText(TranscribeTexts::modeName(state.mode()));
        restyle(m_pillBadge,
                badgeStyle(state.mode()) + QStringLiteral("font-size:10px;font-weight:bold;"
                                                          "border-radius:5px;padding:3px 8px;"));
        return;
    }
    const StatusLook look = lookOf(status.kind);
    m_pillIcon->setText(look.glyph);
    restyle(m_pillIcon, QStringLiteral("color:%1;font-size:12px;").arg(look.colour));
    m_pillText->setText(TranscribeTexts::pillText(status));
}

void TranscribePanelView::renderPage(const TranscribeState& state) {
    const TranscribeStatus status = state.status();
    m_time->setText(formatElapsed(state.totalDuration()));
    const bool recording = status.is(Kind::recording);
    const bool failed = status.is(Kind::failed);
    m_recordingRow->setVisible(recording);
    m_statusRow->setVisible(!recording && !failed);
    m_failureRow->setVisible(failed);
    const RetryOffer retry = retryOffer(state);
    if (failed) {
        m_failureText->setText(status.text);
        m_retry->setVisible(retry != RetryOffer::none);
        m_retry->setAccessibleName(TranscribeTexts::retryName(retry));
        m_retry->setAccessibleDescription(TranscribeTexts::retryDescription(retry));
    } else if (!recording) {
        const StatusLook look = lookOf(status.kind);
        const int spinner = spinnerOf(status.kind);
        m_statusIcon->setVisible(spinner < 0);
        m_pageSpinners[0]->setVisible(spinner == 0);
        m_pageSpinners[1]->setVisible(spinner == 1);
        m_statusIcon->setText(look.glyph);
        restyle(m_statusIcon, QStringLiteral("color:%1;font-size:15px;").arg(look.colour));
        m_statusText->setText(TranscribeTexts::pageBody(status));
    }
    const PWTranscriptionMode mode = state.mode();
    for (QToolButton* b : std::as_const(m_modeButtons)) {
        const auto own = PWTranscriptionMode(b->property("mode").toInt());
        const bool available = own == PWTranscriptionMode::defaultMode ||
                               (own == PWTranscriptionMode::styled &&
                                Preferences::transcriptionStyledModeEnabled(m_defaults)) ||
                               (own == PWTranscriptionMode::reply &&
                                Preferences::transcriptionReplyModeEnabled(m_defaults));
        b->setVisible(available);
        b->setChecked(own == mode);
        restyle(b, own == mode ? QStringLiteral("QToolButton{border:none;border-radius:6px;"
                                                "background:#F0F0F0;color:#1A1A1A;"
                                                "font-size:11px;padding:3px;}")
                               : QStringLiteral("QToolButton{border:none;color:#6E6E73;"
                                                "font-size:11px;padding:3px;}"));
    }
    m_hint->setText(
        TranscribeTexts::pageHint(status, retry, Preferences::dictationActivationKey(m_defaults),
                                  Preferences::dictationPasteMode(m_defaults), m_sourceName));
}

QSize TranscribePanelView::fittingSize() {
    render();
    const int w = m_model.panelWidth();
    QWidget* current = m_stack->currentWidget();
    // A row whose text grew reaches the page's layout only through a posted layout request,
    // which Qt acts on for shown widgets alone: before the first show (a failure known at once)
    // the page would keep the old height and cut the message off. Measure afresh.
    for (QLayout* nested : current->findChildren<QLayout*>())
        nested->invalidate();
    for (QWidget* child : current->findChildren<QWidget*>())
        child->updateGeometry();
    current->layout()->invalidate();
    current->layout()->activate();
    const int h = current->layout()->hasHeightForWidth()
                      ? current->layout()->totalHeightForWidth(w)
                      : current->layout()->totalSizeHint().height();
    return {w, h};
}

PWTranscribePanel::PWTranscribePanel(const Options& options, TranscribeState& state,
                                     std::optional<ApplicationIdentity> sourceApp)
    : PWFloatingPanelBase({options.scheduler, Log::Category::voice,
                           PWFloatingPanelBase::Focus::neverTakesFocus, nullptr, 12}) {
    setFocusPolicy(Qt::NoFocus);
    m_model = new TranscribePanelModel(state, options.scheduler, options.screenReaderEnabled, this);
    m_view = new TranscribePanelView(*m_model, std::move(sourceApp), options.defaults, this);
    // The view follows the window's frame by hand: a layout would snap the window to the
    // view's new width before the re-fit animates it there.
    QPointer<PWTranscribePanel> self(this);
    m_model->onSizeChange = [self] {
        if (self)
            self->refitToContent();
    };
    connect(m_model, &TranscribePanelModel::changed, m_view, &TranscribePanelView::render);
    m_refit = new QPropertyAnimation(this, "geometry", this);
    m_refit->setDuration(280);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment({0.4, 0.0}, {0.2, 1.0}, {1.0, 1.0});
    m_refit->setEasingCurve(curve);
    // The consent page names where the audio goes: the AI host configured now.
    m_view->setConsentNotice(options.aiRecipient ? options.aiRecipient() : QString(),
                             options.privacyPolicy);
    resize(m_view->fittingSize());
}

PWTranscribePanel::~PWTranscribePanel() {
    shutDown();
}

void PWTranscribePanel::shutDown() {
    if (!m_model)
        return;
    m_model->onSizeChange = nullptr;
    disconnect(m_model, nullptr, m_view, nullptr);
    delete m_model;
    m_model = nullptr;
    m_refit->stop();
}

bool PWTranscribePanel::isAnimating() const {
    return m_refit->state() == QAbstractAnimation::Running;
}

QScreen* PWTranscribePanel::targetScreen() const {
    if (m_screen)
        return m_screen;
    if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos()))
        return screen;
    return QGuiApplication::primaryScreen();
}

void PWTranscribePanel::showCentered(double topFraction) {
    m_verticalPosition = topFraction;
    // The first show takes the pointer's screen; re-fits stay on it.
    m_screen = QGuiApplication::screenAt(QCursor::pos());
    if (!m_screen)
        m_screen = QGuiApplication::primaryScreen();
    if (!m_screen) {
        Log::warning(kCategory,
                     QStringLiteral("No screen available for transcription panel positioning"));
        return;
    }
    const QSize size = m_model ? m_view->fittingSize() : this->size();
    m_fit = size;
    const PanelPlacement place =
        placeTranscribePanel(m_screen->availableGeometry(), size, topFraction);
    setGeometry(place.rect);
    setOpacity(0);
    keepOnAllDesktops(*this);
    present();
    keepOnAllDesktops(*this);
    animateOpacity(1, std::chrono::milliseconds(150));
    Log::debug(kCategory, QStringLiteral("Transcription panel shown (non-activating)"),
               {{QStringLiteral("x"), QString::number(place.rect.x())},
                {QStringLiteral("y"), QString::number(place.rect.y())},
                {QStringLiteral("width"), QString::number(place.rect.width())},
                {QStringLiteral("height"), QString::number(place.rect.height())}});
}

void PWTranscribePanel::refitToContent() {
    if (!m_model || (!isVisible() && windowOpacity() <= 0))
        return;
    const QSize size = m_view->fittingSize();
    if (size.width() <= 0 || size.height() <= 0)
        return;
    m_fit = size;
    placeView();
    QScreen* screen = targetScreen();
    if (!screen)
        return;
    const PanelPlacement place =
        placeTranscribePanel(screen->availableGeometry(), size, m_verticalPosition);
    if (place.escapes)
        Log::warning(
            kCategory, QStringLiteral("transcribe panel reframe escapes screen"),
            {{QStringLiteral("screenH"), QString::number(screen->availableGeometry().height())},
             {QStringLiteral("targetH"), QString::number(size.height())}});
    else if (place.bottomClampDelta() != 0)
        Log::debug(kCategory, QStringLiteral("transcribe panel bottom-clamped"),
                   {{QStringLiteral("delta"), QString::number(place.bottomClampDelta())}});
    const QRect target =
        m_refit->state() == QAbstractAnimation::Running ? m_refit->endValue().toRect() : geometry();
    if (target == place.rect)
        return;
    m_refit->stop();
    if (!isVisible()) {
        setGeometry(place.rect);
        return;
    }
    m_refit->setStartValue(geometry());
    m_refit->setEndValue(place.rect);
    m_refit->start();
}

void PWTranscribePanel::resizeEvent(QResizeEvent* event) {
    PWFloatingPanelBase::resizeEvent(event);
    placeView();
}

void PWTranscribePanel::placeView() {
    // The content keeps the width it is going to, centred, while the frame grows or shrinks
    // around it: the rounded shape reveals it instead of squeezing its lines.
    const QSize content = m_fit.isValid() ? m_fit : size();
    m_view->setGeometry((width() - content.width()) / 2, 0, content.width(), content.height());
}

void PWTranscribePanel::enterEvent(QEnterEvent* event) {
    PWFloatingPanelBase::enterEvent(event);
    if (m_model)
        m_model->handleHover(true);
}

void PWTranscribePanel::leaveEvent(QEvent* event) {
    PWFloatingPanelBase::leaveEvent(event);
    if (m_model)
        m_model->handleHover(false);
}

namespace {

// What the dictation front end owns: ending it hides the window now and deletes it on the next
// turn of the event loop, so a panel ended from inside its own button's click outlives the click.
class TranscribePanelHandle final : public TranscribePanel {
public:
    explicit TranscribePanelHandle(PWTranscribePanel* panel) : m_panel(panel) {}
    ~TranscribePanelHandle() override {
        if (!m_panel)
            return;
        m_panel->shutDown();
        m_panel->hide();
        m_panel->deleteLater();
    }
    void showCentered(double topFraction) override {
        if (m_panel)
            m_panel->showCentered(topFraction);
    }
    void orderOut() override {
        if (m_panel)
            m_panel->orderOut();
    }

private:
    QPointer<PWTranscribePanel> m_panel;
};

} // namespace

TranscribePanelFactory transcribePanelFactory(PWTranscribePanel::Options options) {
    return [options](
               TranscribeState& state,
               std::optional<ApplicationIdentity> sourceApp) -> std::unique_ptr<TranscribePanel> {
        auto* panel = new PWTranscribePanel(options, state, std::move(sourceApp));
        panel->setObjectName(QStringLiteral("transcribe_panel"));
        return std::make_unique<TranscribePanelHandle>(panel);
    };
}

} // namespace penwick
