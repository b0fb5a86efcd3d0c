#include "ui/dictation/PWVoiceModePanel.h"

#include "kit/PWSpinnerView.h"
#include "logging/Log.h"
#include "ui/dictation/DictationWindowing.h"
#include "voice/dictation/VoiceModeCoordinator.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace penwick {

using Page = VoiceModeLayout::Page;
using StatusKind = VoiceModeStatus::Kind;

namespace {

constexpr auto kCategory = Log::Category::voice;

const QColor kAccent(0x00, 0x7A, 0xFF);
const QColor kRed(0xFF, 0x3B, 0x30);
const QColor kGreen(0x34, 0xC7, 0x59);
const QColor kOrange(0xFF, 0x95, 0x00);
const QString kSecondary = QStringLiteral("#6E6E73");

enum class Glyph { mic, micSlash, check, warning };

// The header's symbol, drawn: a microphone (struck through when access is missing), a check in
// a filled circle, or an exclamation mark in a filled triangle.
QPixmap glyph(Glyph kind, const QColor& colour, qreal ratio) {
    const int side = 16;
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (kind) {
    case Glyph::mic:
    case Glyph::micSlash: {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(5.5, 1, 5, 9), 2.5, 2.5);
        p.setPen(QPen(colour, 1.4, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(3.5, 3.5, 9, 9), 180 * 16, 180 * 16);
        p.drawLine(QPointF(8, 12.5), QPointF(8, 15));
        if (kind == Glyph::micSlash) {
            p.setPen(QPen(Qt::white, 3.2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(2.5, 2), QPointF(13.5, 14));
            p.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(2.5, 2), QPointF(13.5, 14));
        }
        break;
    }
    case Glyph::check:
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QRectF(1, 1, 14, 14));
        p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(4.8, 8.2), QPointF(7.1, 10.4), QPointF(11.3, 5.8)}));
        break;
    case Glyph::warning: {
        QPainterPath triangle;
        triangle.moveTo(8, 1.2);
        triangle.lineTo(15.2, 14.2);
        triangle.lineTo(0.8, 14.2);
        triangle.closeSubpath();
        p.setPen(QPen(colour, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(colour);
        p.drawPath(triangle);
        p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 5.5), QPointF(8, 9.3));
        p.drawPoint(QPointF(8, 12));
        break;
    }
    }
    return pixmap;
}

QLabel* textLabel(const QString& style, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(style);
    return l;
}

QPushButton* cancelButton(const QString& id, QWidget* parent) {
    auto* b = new QPushButton(QObject::tr("Cancel"), parent);
    b->setObjectName(id);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;color:%1;"
                                    "font-size:12px;padding:2px 4px;}")
                         .arg(kSecondary));
    return b;
}

QPushButton* pageButton(const QString& title, const QString& id, const QString& sheet,
                        QWidget* parent) {
    auto* b = new QPushButton(title, parent);
    b->setObjectName(id);
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(sheet);
    return b;
}

QPushButton* secondaryButton(const QString& title, const QString& id, QWidget* parent) {
    return pageButton(title, id,
                      QStringLiteral("QPushButton{border:1px solid #D1D1D6;border-radius:5px;"
                                     "background:white;color:#1A1A1A;font-size:12px;"
                                     "padding:3px 10px;}QPushButton:pressed{background:#F2F2F7;}"),
                      parent);
}

QPushButton* mainButton(const QString& title, const QString& id, QWidget* parent) {
    return pageButton(title, id,
                      QStringLiteral("QPushButton{border:none;border-radius:5px;background:#007AFF;"
                                     "color:white;font-size:12px;padding:3px 10px;}"
                                     "QPushButton:pressed{background:#0062CC;}"),
                      parent);
}

// A page: its header row (symbol, title, spacer and what follows), its body and its buttons.
struct PageParts {
    QWidget* page;
    QVBoxLayout* rows;
    QWidget* header;
    QHBoxLayout* headerRow;
    QLabel* icon;
};

PageParts makePage(Glyph kind, const QColor& colour, const QString& title,
                   const QString& accessibleHeader, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* rows = new QVBoxLayout(page);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    auto* header = new QWidget(page);
    header->setAccessibleName(accessibleHeader);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* icon = new QLabel(header);
    icon->setPixmap(glyph(kind, colour, parent->devicePixelRatioF()));
    icon->setFixedSize(16, 16);
    row->addWidget(icon);
    auto* name = textLabel(QStringLiteral("color:#1A1A1A;font-size:13px;font-weight:500;"), header);
    name->setText(title);
    row->addWidget(name);
    row->addStretch();
    rows->addWidget(header);
    return {page, rows, header, row, icon};
}

// Cancel at the leading edge, the page's buttons at the trailing one, the main button last.
void addButtons(QVBoxLayout* rows, QPushButton* cancel, QList<QPushButton*> trailing) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(cancel);
    row->addStretch();
    for (QPushButton* button : trailing)
        row->addWidget(button);
    rows->addLayout(row);
}

// A rounded box on the control colour around a scrolling text.
QWidget* textBox(QScrollArea*& area, QLabel*& text, const QString& id, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(id + QStringLiteral("_box"));
    box->setAttribute(Qt::WA_StyledBackground, true);
    box->setStyleSheet(QStringLiteral("#%1{background:#F2F2F7;border-radius:8px;}")
                           .arg(id + QStringLiteral("_box")));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(8, 8, 8, 8);
    area = new QScrollArea(box);
    area->setFrameShape(QFrame::NoFrame);
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    area->viewport()->setAutoFillBackground(false);
    text = textLabel(QStringLiteral("color:#1A1A1A;font-size:12px;background:transparent;"), area);
    text->setObjectName(id);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    area->setWidget(text);
    layout->addWidget(area);
    return box;
}

} // namespace

// --- Waveform ---------------------------------------------------------------------------------

VoiceModeWaveform::VoiceModeWaveform(int barCount, QWidget* parent)
    : QWidget(parent), m_barCount(std::max(0, barCount)) {
    setAccessibleName(QString());
}

void VoiceModeWaveform::setAmplitude(float amplitude) {
    if (amplitude == m_amplitude)
        return;
    m_amplitude = amplitude;
    update();
}

QSize VoiceModeWaveform::sizeHint() const {
    return {VoiceModeLayout::waveformWidth(m_barCount), VoiceModeLayout::kWaveHeight};
}

void VoiceModeWaveform::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QColor fill = kAccent;
    fill.setAlphaF(0.7F);
    p.setBrush(fill);
    const int total = VoiceModeLayout::waveformWidth(m_barCount);
    const double left = (width() - total) / 2.0;
    const std::vector<double> heights = VoiceModeLayout::barHeights(m_amplitude, m_barCount);
    for (int i = 0; i < m_barCount; ++i) {
        const double h = heights[size_t(i)];
        const double x = left + i * (VoiceModeLayout::kBarWidth + VoiceModeLayout::kBarSpacing);
        p.drawRoundedRect(QRectF(x, (height() - h) / 2, VoiceModeLayout::kBarWidth, h), 1.5, 1.5);
    }
}

// --- View -------------------------------------------------------------------------------------

VoiceModeView::VoiceModeView(VoiceModeState& state, QWidget* parent)
    : QWidget(parent), m_state(&state) {
    setObjectName(QStringLiteral("voiceMode_view"));
    setFocusPolicy(Qt::NoFocus);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(VoiceModeLayout::kPadding, VoiceModeLayout::kPadding,
                             VoiceModeLayout::kPadding, VoiceModeLayout::kPadding);
    root->setSpacing(12);
    m_streaming = buildStreaming();
    m_transcribing = buildTranscribing();
    m_stopped = buildStopped();
    m_failed = buildFailed();
    m_permission = buildPermission();
    for (QWidget* page : {m_streaming, m_transcribing, m_stopped, m_failed, m_permission})
        root->addWidget(page);
    for (auto signal : {&VoiceModeState::statusChanged, &VoiceModeState::hasKeptRecordingChanged})
        connect(&state, signal, this, [this] {
            render();
            Q_EMIT contentChanged();
        });
    connect(&state, &VoiceModeState::amplitudeChanged, this, [this] {
        if (m_state)
            m_wave->setAmplitude(m_state->amplitude());
    });
    connect(&state, &VoiceModeState::durationChanged, this, [this] {
        if (!m_state)
            return;
        m_timer->setText(VoiceModeLayout::formattedDuration(m_state->duration()));
        m_streamingHeader->setAccessibleName(tr("Listening, ") + m_timer->text());
    });
    connect(&state, &VoiceModeState::liveTextChanged, this, [this] {
        const bool shownBefore = m_liveShown;
        renderLiveText(true);
        if (shownBefore != m_liveShown)
            Q_EMIT contentChanged();
    });
    render();
}

void VoiceModeView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0xFF, 0xFF, 0xFF));
    // A hairline along the rounded edge keeps the card apart from a white window behind it when
    // no compositor draws the window's shadow.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xD1, 0xD1, 0xD6), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

QWidget* VoiceModeView::buildStreaming() {
    PageParts parts = makePage(Glyph::mic, kRed, tr("Listening..."), tr("Listening, 0:00"), this);
    m_streamingHeader = parts.header;
    m_timer =
        textLabel(QStringLiteral("color:%1;font-size:12px;font-family:monospace;").arg(kSecondary),
                  parts.header);
    m_timer->setObjectName(QStringLiteral("voiceMode_text_timer"));
    m_timer->setText(VoiceModeLayout::formattedDuration(0));
    parts.headerRow->addWidget(m_timer);

    m_wave = new VoiceModeWaveform(VoiceModeLayout::kBarCount, parts.page);
    m_wave->setObjectName(QStringLiteral("voiceMode_waveform"));
    m_wave->setFixedHeight(VoiceModeLayout::kWaveHeight);
    parts.rows->addWidget(m_wave);

    m_liveBox =
        textBox(m_liveScroll, m_liveText, QStringLiteral("voiceMode_text_livePreview"), parts.page);
    m_liveText->setAccessibleName(tr("Live transcription in progress"));
    m_liveText->setAccessibleDescription(tr("Updates automatically as you speak"));
    m_liveScrollAnimation =
        new QPropertyAnimation(m_liveScroll->verticalScrollBar(), "value", this);
    m_liveScrollAnimation->setDuration(100);
    m_liveScrollAnimation->setEasingCurve(QEasingCurve::OutQuad);
    m_liveScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    parts.rows->addWidget(m_liveBox);

    auto* cancel = cancelButton(QStringLiteral("voiceMode_button_cancel_recording"), parts.page);
    auto* stop =
        mainButton(tr("Stop"), QStringLiteral("voiceMode_button_stop_recording"), parts.page);
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (m_state)
            m_state->cancel();
    });
    connect(stop, &QPushButton::clicked, this, [this] {
        if (m_state)
            m_state->stop();
    });
    addButtons(parts.rows, cancel, {stop});
    return parts.page;
}

QWidget* VoiceModeView::buildTranscribing() {
    PageParts parts =
        makePage(Glyph::mic, kAccent, tr("Transcribing..."), tr("Transcribing"), this);
    // A spinner in place of the symbol: the recording is on its way to text.
    parts.icon->hide();
    auto* spinner = new PWSpinnerView(kAccent, 14, 2, {}, parts.header);
    parts.headerRow->insertWidget(0, spinner);
    auto* cancel = cancelButton(QStringLiteral("voiceMode_button_cancel_transcribing"), parts.page);
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (m_state)
            m_state->cancel();
    });
    addButtons(parts.rows, cancel, {});
    return parts.page;
}

QWidget* VoiceModeView::buildStopped() {
    PageParts parts =
        makePage(Glyph::check, kGreen, tr("Transcribed"), tr("Transcription complete"), this);
    parts.rows->addWidget(textBox(m_resultScroll, m_result,
                                  QStringLiteral("voiceMode_text_transcribedResult"), parts.page));
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_result->setFocusPolicy(Qt::NoFocus);
    auto* cancel = cancelButton(QStringLiteral("voiceMode_button_cancel_completed"), parts.page);
    // Recording again shows this transcript above the new recording; the new one replaces it.
    auto* again = secondaryButton(tr("Record Again"),
                                  QStringLiteral("voiceMode_button_recordAgain"), parts.page);
    again->setAccessibleDescription(tr("Starts a new recording in place of this transcript"));
    connect(again, &QPushButton::clicked, this, [this] {
        if (m_state)
            m_state->resume();
    });
    auto* insert = mainButton(tr("Insert"), QStringLiteral("voiceMode_button_insert"), parts.page);
    insert->setAccessibleDescription(tr("Copies the text to the clipboard and returns to the "
                                        "previous application, ready to paste"));
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (m_state)
            m_state->cancel();
    });
    connect(insert, &QPushButton::clicked, this, [this] {
        // The text the status carries, exactly: what the box shows may be selected in part.
        if (m_state && m_state->status().kind == StatusKind::stopped)
            m_state->done(m_state->status().text);
    });
    addButtons(parts.rows, cancel, {again, insert});
    return parts.page;
}

QWidget* VoiceModeView::buildFailed() {
    PageParts parts =
        makePage(Glyph::warning, kOrange, tr("Failed"), tr("Transcription failed"), this);
    m_failure = textLabel(QStringLiteral("color:%1;font-size:12px;").arg(kSecondary), parts.page);
    m_failure->setObjectName(QStringLiteral("voiceMode_text_failure"));
    m_failure->setWordWrap(true);
    parts.rows->addWidget(m_failure);
    m_keptNote = textLabel(QStringLiteral("color:%1;font-size:12px;").arg(kSecondary), parts.page);
    m_keptNote->setObjectName(QStringLiteral("voiceMode_text_keptRecording"));
    m_keptNote->setWordWrap(true);
    m_keptNote->setText(tr("Your recording is kept: Retry sends it again."));
    parts.rows->addWidget(m_keptNote);
    auto* cancel = cancelButton(QStringLiteral("voiceMode_button_cancel_failed"), parts.page);
    m_retry = mainButton(tr("Retry"), QStringLiteral("voiceMode_button_retry"), parts.page);
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (m_state)
            m_state->cancel();
    });
    // A kept recording is sent again; without one, Retry records anew.
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (!m_state)
            return;
        if (m_state->hasKeptRecording())
            m_state->retry();
        else
            m_state->resume();
    });
    addButtons(parts.rows, cancel, {m_retry});
    return parts.page;
}

QWidget* VoiceModeView::buildPermission() {
    PageParts parts = makePage(Glyph::micSlash, kRed, tr("Microphone Access Required"),
                               tr("Microphone access required"), this);
    auto* body = textLabel(QStringLiteral("color:%1;font-size:12px;").arg(kSecondary), parts.page);
    body->setObjectName(QStringLiteral("voiceMode_text_permission"));
    body->setWordWrap(true);
    body->setText(tr("Penwick cannot record from a microphone. Check that one is connected and "
                     "not muted in your desktop's sound settings, then try again."));
    parts.rows->addWidget(body);
    auto* cancel = cancelButton(QStringLiteral("voiceMode_button_cancel_permission"), parts.page);
    auto* open = mainButton(tr("Open Settings"), QStringLiteral("voiceMode_button_openSettings"),
                            parts.page);
    open->setAccessibleDescription(tr("Opens the system's microphone settings where it has them"));
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (m_state)
            m_state->cancel();
    });
    connect(open, &QPushButton::clicked, this, [this] {
        if (m_state)
            m_state->openSettings();
    });
    addButtons(parts.rows, cancel, {open});
    return parts.page;
}

void VoiceModeView::render() {
    if (!m_state)
        return;
    const VoiceModeStatus status = m_state->status();
    m_page = VoiceModeLayout::pageFor(status);
    m_streaming->setVisible(m_page == Page::streaming);
    m_transcribing->setVisible(m_page == Page::transcribing);
    m_stopped->setVisible(m_page == Page::stopped);
    m_failed->setVisible(m_page == Page::failed);
    m_permission->setVisible(m_page == Page::permission);
    m_timer->setText(VoiceModeLayout::formattedDuration(m_state->duration()));
    m_streamingHeader->setAccessibleName(tr("Listening, ") + m_timer->text());
    m_wave->setAmplitude(m_state->amplitude());
    renderLiveText(false);
    if (m_page == Page::stopped) {
        m_result->setText(status.text);
        m_resultScroll->verticalScrollBar()->setValue(0);
    }
    if (m_page == Page::failed) {
        m_failure->setText(status.text);
        const bool kept = m_state->hasKeptRecording();
        m_keptNote->setVisible(kept);
        m_retry->setAccessibleDescription(kept ? tr("Sends your recording again")
                                               : tr("Starts a new recording"));
    }
}

void VoiceModeView::renderLiveText(bool scroll) {
    if (!m_state)
        return;
    const std::optional<QString> text = m_state->liveText();
    const bool shown = text && !text->isEmpty();
    m_wave->setFixedHeight(m_state->isStreamingWithText() ? VoiceModeLayout::kWaveHeightWithText
                                                          : VoiceModeLayout::kWaveHeight);
    m_liveBox->setVisible(shown);
    const bool wasShown = m_liveShown;
    m_liveShown = shown;
    if (!shown)
        return;
    m_liveText->setText(*text);
    fitScrollArea(m_liveScroll, m_liveText, VoiceModeLayout::kLiveTextMaxHeight);
    // The newest words stay in sight as the text grows; the box's first showing starts at the top.
    if (scroll && wasShown) {
        QScrollBar* bar = m_liveScroll->verticalScrollBar();
        m_liveText->adjustSize();
        bar->setRange(0, std::max(0, m_liveText->height() - m_liveScroll->viewport()->height()));
        m_liveScrollAnimation->stop();
        m_liveScrollAnimation->setStartValue(bar->value());
        m_liveScrollAnimation->setEndValue(bar->maximum());
        m_liveScrollAnimation->start();
    }
}

void VoiceModeView::fitScrollArea(QScrollArea* area, QLabel* text, int maxHeight) {
    const int inner = VoiceModeLayout::kCardWidth - 2 * VoiceModeLayout::kPadding - 16;
    const int needed = text->heightForWidth(inner);
    area->setFixedHeight(std::clamp(needed, 1, maxHeight));
}

QSize VoiceModeView::fittingSize() {
    render();
    if (m_page == Page::stopped)
        fitScrollArea(m_resultScroll, m_result, VoiceModeLayout::kResultMaxHeight);
    // Rows shown, hidden or resized since the last measure reach the card's layout only through
    // posted layout requests: measure afresh instead of waiting for them.
    for (QWidget* child : findChildren<QWidget*>()) {
        if (child->layout())
            child->layout()->invalidate();
        child->updateGeometry();
    }
    QLayout* root = layout();
    root->invalidate();
    root->activate();
    const int w = VoiceModeLayout::kCardWidth;
    const int h =
        root->hasHeightForWidth() ? root->totalHeightForWidth(w) : root->totalSizeHint().height();
    return {w, h};
}

bool VoiceModeView::handleKey(int key, Qt::KeyboardModifiers modifiers) {
    if (!m_state || (modifiers & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    switch (m_page) {
    case Page::streaming:
        if (key == Qt::Key_Escape) {
            m_state->cancel();
            return true;
        }
        if (enter) {
            m_state->stop();
            return true;
        }
        return false;
    case Page::stopped:
        if (enter) {
            const VoiceModeStatus status = m_state->status();
            if (status.kind == StatusKind::stopped)
                m_state->done(status.text);
            return true;
        }
        return false;
    case Page::transcribing:
    case Page::failed:
    case Page::permission:
        return false;
    }
    return false;
}

// --- Panel ------------------------------------------------------------------------------------

PWVoiceModePanel::PWVoiceModePanel(const Options& options, VoiceModeState& state,
                                   std::function<void()> onDismiss)
    : PWFloatingPanelBase({options.scheduler, kCategory, PWFloatingPanelBase::Focus::takesFocus,
                           options.windows, 16}),
      m_dimming(options.dimming), m_state(&state) {
    setObjectName(QStringLiteral("voiceMode_panel"));
    setWindowTitle(tr("Voice Mode"));
    controller().onDismiss = std::move(onDismiss);
    m_view = new VoiceModeView(state, this);
    m_refit = new QPropertyAnimation(this, "geometry", this);
    m_refit->setDuration(280);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment({0.4, 0.0}, {0.2, 1.0}, {1.0, 1.0});
    m_refit->setEasingCurve(curve);
    connect(&state, &VoiceModeState::statusChanged, this, &PWVoiceModePanel::statusChanged);
    connect(&state, &VoiceModeState::hasKeptRecordingChanged, this,
            &PWVoiceModePanel::statusChanged);
    // Live text arriving or leaving changes the card's height between the owner's re-fits.
    connect(m_view, &VoiceModeView::contentChanged, this, [this] {
        if (isVisible())
            resizeToFitContent();
    });
    const QSize fit = m_view->fittingSize();
    resize(fit);
    m_view->setGeometry(QRect(QPoint(0, 0), fit));
    statusChanged();
}

PWVoiceModePanel::~PWVoiceModePanel() {
    controller().onDismiss = nullptr;
}

void PWVoiceModePanel::statusChanged() {
    // A finished transcript, or a recording kept for Retry, waits for the user: only Escape or
    // Cancel throws it away.
    controller().setPreventDismiss(
        m_view->page() == Page::stopped ||
        (m_view->page() == Page::failed && m_state && m_state->hasKeptRecording()));
}

void PWVoiceModePanel::showCentered(double topFraction) {
    const QSize fit = m_view->fittingSize();
    m_refit->stop();
    resize(fit);
    m_view->setGeometry(QRect(QPoint(0, 0), fit));
    m_wasActive = false;
    keepOnAllDesktops(*this);
    controller().showCentered(topFraction);
    if (isVisible())
        keepOnAllDesktops(*this);
}

void PWVoiceModePanel::present() {
    show();
    raise();
    syncWindowSystem();
    PWFloatingPanelBase::present();
}

void PWVoiceModePanel::resizeToFitContent() {
    const QSize fit = m_view->fittingSize();
    if (fit.isEmpty())
        return;
    const QRect from =
        m_refit->state() == QAbstractAnimation::Running ? m_refit->endValue().toRect() : geometry();
    const QRect to = VoiceModeLayout::refitFrame(from, fit);
    m_view->setGeometry(QRect(QPoint(0, 0), fit));
    if (to == geometry() && m_refit->state() != QAbstractAnimation::Running)
        return;
    m_refit->stop();
    if (!isVisible()) {
        setGeometry(to);
        return;
    }
    m_refit->setStartValue(geometry());
    m_refit->setEndValue(to);
    m_refit->start();
}

void PWVoiceModePanel::dismissPanel() {
    if (controller().isDismissing())
        return;
    if (m_dimming)
        m_dimming->dismissAll();
    controller().dismissPanel();
}

void PWVoiceModePanel::shutDown() {
    controller().onDismiss = nullptr;
    m_refit->stop();
    orderOut();
}

bool PWVoiceModePanel::isAnimating() const {
    return m_refit->state() == QAbstractAnimation::Running;
}

void PWVoiceModePanel::keyPressEvent(QKeyEvent* event) {
    if (m_view->handleKey(event->key(), event->modifiers())) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        dismissPanel();
        event->accept();
        return;
    }
    PWFloatingPanelBase::keyPressEvent(event);
}

void PWVoiceModePanel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        m_wasActive = true;
    // Only a focus the panel had can be lost: a window manager that has not handed it over yet
    // reports the panel inactive too, and that must not end voice mode.
    const bool resigned = event->type() == QEvent::ActivationChange && isVisible() &&
                          !isActiveWindow() && m_wasActive;
    if (resigned && !controller().isDismissing() && !controller().preventDismiss()) {
        Log::debug(kCategory, QStringLiteral("Voice mode panel lost the focus — dismissing"));
        dismissPanel();
    }
    if (event->type() == QEvent::ActivationChange && !resigned && !isActiveWindow()) {
        QWidget::changeEvent(event);
        return;
    }
    PWFloatingPanelBase::changeEvent(event);
}

namespace {

class VoiceModePanelHandle final : public VoiceModePanel {
public:
    explicit VoiceModePanelHandle(PWVoiceModePanel* panel) : m_panel(panel) {}
    ~VoiceModePanelHandle() override {
        if (!m_panel)
            return;
        m_panel->shutDown();
        m_panel->deleteLater();
    }
    void showCentered(double topFraction) override {
        if (m_panel)
            m_panel->showCentered(topFraction);
    }
    void resizeToFitContent() override {
        if (m_panel)
            m_panel->resizeToFitContent();
    }
    // Voice mode is ending on its own account: away at once, reporting nothing back.
    void dismissPanel() override {
        if (m_panel)
            m_panel->shutDown();
    }

private:
    QPointer<PWVoiceModePanel> m_panel;
};

} // namespace

VoiceModePanelFactory voiceModePanelFactory(PWVoiceModePanel::Options options) {
    return [options](VoiceModeState& state,
                     std::function<void()> onClose) -> std::unique_ptr<VoiceModePanel> {
        auto* panel = new PWVoiceModePanel(options, state, std::move(onClose));
        return std::make_unique<VoiceModePanelHandle>(panel);
    };
}

} // namespace penwick
