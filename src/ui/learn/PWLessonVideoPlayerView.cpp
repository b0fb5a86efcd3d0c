#include "ui/learn/PWLessonVideoPlayerView.h"

#include "ui/learn/LearnPainting.h"
#include "ui/learn/LearnPill.h"
#include "ui/learn/LearnText.h"
#include "ui/learn/LessonPlayback.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProxyStyle>
#include <QSlider>

namespace penwick {

namespace {

constexpr int kBarHeight = 34;

LearnPill::Look playPauseLook(bool playing) {
    LearnPill::Look look;
    look.title = playing ? QCoreApplication::translate("Learn", "Pause")
                         : QCoreApplication::translate("Learn", "Play");
    look.foreground = Qt::white;
    look.fill = LearnPainting::black(0.35);
    look.border = 0;
    return look;
}

// A press on the timeline moves the playhead to where it lands, as in any video player; the
// platform style would only step a page, which over a range of milliseconds moves nothing.
class TimelineStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == QStyle::SH_Slider_AbsoluteSetButtons) {
            return Qt::LeftButton;
        }
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

QLabel* whiteLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFont(LearnPainting::textFont(11, QFont::Medium));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    return label;
}

} // namespace

PWLessonVideoPlayerView::PWLessonVideoPlayerView(LessonPlayback* playback, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("learnPlayer_video"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    m_bar = new QWidget(this);
    auto* row = new QHBoxLayout(m_bar);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(8);
    m_playPause = new LearnPill(playPauseLook(false), [this] {
        if (!m_playback) {
            return;
        }
        if (m_playback->isPlaying()) {
            m_playback->pause();
        } else {
            m_playback->play();
        }
    });
    m_playPause->setParent(m_bar);
    m_playPause->setIdentifier(QStringLiteral("learnPlayer_button_playPause"));
    row->addWidget(m_playPause);
    m_position = new QSlider(Qt::Horizontal, m_bar);
    m_position->setObjectName(QStringLiteral("learnPlayer_position"));
    m_position->setAccessibleName(QCoreApplication::translate("Learn", "Position"));
    m_position->setFocusPolicy(Qt::TabFocus);
    auto* timeline = new TimelineStyle;
    timeline->setParent(m_position);
    m_position->setStyle(timeline);
    row->addWidget(m_position, 1);
    m_time = whiteLabel(m_bar);
    row->addWidget(m_time);
    m_muted = whiteLabel(m_bar);
    m_muted->setObjectName(QStringLiteral("learnPlayer_mutedNote"));
    m_muted->setText(QCoreApplication::translate("Learn", "Muted: no sound output"));
    row->addWidget(m_muted);
    connect(m_position, &QSlider::sliderPressed, this, [this] { m_dragging = true; });
    connect(m_position, &QSlider::sliderReleased, this, [this] {
        m_dragging = false;
        if (m_playback) {
            m_playback->setPosition(m_position->value());
        }
    });
    connect(m_position, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove && m_playback) {
            m_playback->setPosition(m_position->sliderPosition());
        }
    });
    setPlayback(playback);
}

PWLessonVideoPlayerView::~PWLessonVideoPlayerView() {
    detach();
}

void PWLessonVideoPlayerView::setPlayback(LessonPlayback* playback) {
    if (playback == m_playback.data() && playback) {
        return;
    }
    detach();
    m_playback = playback;
    attach();
}

void PWLessonVideoPlayerView::detach() {
    if (m_playback) {
        m_playback->disconnect(this);
    }
    m_playback.clear();
}

void PWLessonVideoPlayerView::attach() {
    if (!m_playback) {
        refreshControls();
        return;
    }
    connect(m_playback, &LessonPlayback::frameDecoded, this, [this](const QImage& frame) {
        m_frame = frame;
        m_frameWaiting = true;
        update();
    });
    connect(m_playback, &LessonPlayback::positionChanged, this,
            &PWLessonVideoPlayerView::refreshControls);
    connect(m_playback, &LessonPlayback::playingChanged, this,
            &PWLessonVideoPlayerView::refreshControls);
    connect(m_playback, &QObject::destroyed, this, [this] { detach(); });
    refreshControls();
}

bool PWLessonVideoPlayerView::showsMutedNote() const {
    return m_playback && m_playback->isMuted();
}

void PWLessonVideoPlayerView::refreshControls() {
    const bool playing = m_playback && m_playback->isPlaying();
    m_playPause->setLook(playPauseLook(playing));
    m_playPause->setAccessibleName(m_playPause->look().title);
    const qint64 duration = m_playback ? m_playback->durationMilliseconds() : 0;
    const double seconds = m_playback ? m_playback->currentTimeSeconds() : 0;
    const qint64 position =
        std::isfinite(seconds) && seconds > 0 ? static_cast<qint64>(seconds * 1000) : 0;
    m_position->setRange(0, static_cast<int>(std::max<qint64>(duration, 0)));
    if (!m_dragging) {
        m_position->setValue(static_cast<int>(position));
    }
    m_time->setText(LearnText::clock(position) + QStringLiteral(" / ") +
                    LearnText::clock(duration));
    m_muted->setVisible(showsMutedNote());
}

void PWLessonVideoPlayerView::resizeEvent(QResizeEvent*) {
    layoutControls();
}

void PWLessonVideoPlayerView::layoutControls() {
    m_bar->setGeometry(0, height() - kBarHeight, width(), kBarHeight);
}

void PWLessonVideoPlayerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    LearnPainting::paintAspectFill(painter, QRectF(rect()), m_frame);
    QLinearGradient shade(0, height() - kBarHeight - 16, 0, height());
    shade.setColorAt(0, LearnPainting::black(0));
    shade.setColorAt(1, LearnPainting::black(0.55));
    painter.fillRect(QRectF(0, height() - kBarHeight - 16, width(), kBarHeight + 16), shade);
    if (m_frameWaiting) {
        m_frameWaiting = false;
        ++m_framesPainted;
        Q_EMIT framePainted();
    }
}

} // namespace penwick
