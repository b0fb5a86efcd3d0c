#include "ui/learn/LearnLessonPlayerView.h"

#include "ui/learn/LearnPainting.h"
#include "ui/learn/LearnPanelHeader.h"
#include "ui/learn/LearnPill.h"
#include "ui/learn/LearnText.h"
#include "ui/learn/LessonPlayerViewModel.h"
#include "ui/learn/PWLessonVideoPlayerView.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace penwick {

namespace {

using namespace LearnPainting;

QString ltr(const char* text) {
    return QCoreApplication::translate("Learn", text);
}

// A rounded hairline drawn over its siblings; clicks pass through it.
class BorderOverlay final : public QWidget {
public:
    BorderOverlay(qreal radius, QWidget* parent) : QWidget(parent), m_radius(radius) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(hex(0xDDDDE1), 1));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius - 0.5,
                                m_radius - 0.5);
    }

private:
    qreal m_radius;
};

// The big play symbol over the poster: only its circle takes clicks.
class PlayButton final : public PWControl {
public:
    PlayButton(std::function<void()> action, QWidget* parent)
        : PWControl(parent), m_action(std::move(action)) {
        setFixedSize(62, 62);
        setCursor(Qt::PointingHandCursor);
        setIdentifier(QStringLiteral("learnPlayer_button_play"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(4, 2, 54, 54);
        for (int i = 0; i < 4; ++i) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(black(0.3 / 4));
            painter.drawEllipse(circle.translated(0, 2).adjusted(-i, -i, i, i));
        }
        paintPlayCircle(painter, circle, Qt::white, black(0.45));
        paintFocusRing(painter);
    }
    qreal focusRingRadius() const override { return 31; }
    bool event(QEvent* event) override {
        // Clicks outside the circle fall through to the poster behind it.
        if (event->type() == QEvent::MouseButtonPress ||
            event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPointF d = mouse->position() - QPointF(31, 29);
            if (d.x() * d.x() + d.y() * d.y() > 27 * 27) {
                event->ignore();
                return false;
            }
        }
        return PWControl::event(event);
    }
    void onActivated() override {
        if (auto action = m_action) {
            action();
        }
    }

private:
    std::function<void()> m_action;
};

// Places the video area: full width W, height W / aspect but at most the height there is, at
// the top; the aspect is the poster's, else 16:9.
class FrameHost final : public QWidget {
public:
    FrameHost(LessonPlayerViewModel* model, QWidget* parent) : QWidget(parent), m_model(model) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    void setContent(QWidget* area, QWidget* border) {
        m_area = area;
        m_border = border;
        place();
    }
    void place() {
        if (!m_area) {
            return;
        }
        double aspect = 16.0 / 9.0;
        if (m_model && !m_model->poster().isNull() && m_model->poster().height() >= 1) {
            aspect = double(m_model->poster().width()) / m_model->poster().height();
        }
        const int w = width();
        const int h = std::min(height(), static_cast<int>(std::lround(w / aspect)));
        const QRect frame(0, 0, w, h);
        m_area->setGeometry(frame);
        QPainterPath path;
        path.addRoundedRect(QRectF(frame.translated(-frame.topLeft())), 12, 12);
        m_area->setMask(QRegion(path.toFillPolygon().toPolygon()));
        m_border->setGeometry(frame);
        m_border->raise();
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    QPointer<LessonPlayerViewModel> m_model;
    QWidget* m_area = nullptr;
    QWidget* m_border = nullptr;
};

QLabel* textLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QWidget* makeTranscriptPanel(const QStringList& lines, QWidget* parent) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("learnPlayer_transcriptPanel"));
    panel->setAccessibleName(ltr("TRANSCRIPT"));
    panel->setFixedWidth(300);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QFont headingFont = textFont(11, QFont::DemiBold);
    headingFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    auto* heading = textLabel(ltr("TRANSCRIPT"), headingFont, hex(0x9CA0A8), panel);
    heading->setContentsMargins(16, 14, 16, 8);
    column->addWidget(heading);
    auto* scroll = new QScrollArea(panel);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(true);
    QPalette white = content->palette();
    white.setColor(QPalette::Window, Qt::white);
    content->setPalette(white);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(16, 0, 16, 20);
    stack->setSpacing(10);
    int index = 0;
    for (const QString& line : lines) {
        auto* label = textLabel(line, textFont(13), hex(0x515151), content);
        label->setWordWrap(true);
        label->setObjectName(QStringLiteral("learnPlayer_transcriptLine_%1").arg(index++));
        stack->addWidget(label);
    }
    stack->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    return panel;
}

} // namespace

// ------------------------------------------------------------------------------ video area

LessonVideoArea::LessonVideoArea(LessonPlayerViewModel* model, QWidget* parent)
    : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("learnPlayer_videoArea"));
    QPointer<LessonPlayerViewModel> weak(model);
    m_play = new PlayButton(
        [weak] {
            if (weak) {
                weak->startPlayback();
            }
        },
        this);
    m_play->setAccessibleName(LearnText::playButtonLabel(model->lesson()));
    connect(model, &LessonPlayerViewModel::videoAreaChanged, this, &LessonVideoArea::refresh);
    connect(model, &LessonPlayerViewModel::posterChanged, this, [this] { update(); });
    connect(model, &LessonPlayerViewModel::playbackWillGo, this, [this] {
        if (m_video) {
            m_video->setPlayback(nullptr);
        }
    });
    refresh();
}

LessonVideoArea::~LessonVideoArea() = default;

void LessonVideoArea::release() {
    if (m_model) {
        m_model->disconnect(this);
    }
    if (m_video) {
        m_video->setPlayback(nullptr);
    }
    m_model.clear();
}

void LessonVideoArea::refresh() {
    const LessonVideoFace face = m_model ? m_model->videoFace() : LessonVideoFace::placeholder;
    m_play->setVisible(face == LessonVideoFace::poster);
    setCursor(face == LessonVideoFace::poster ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (face == LessonVideoFace::video && m_model) {
        if (!m_video) {
            m_video = new PWLessonVideoPlayerView(m_model->playback(), this);
            m_video->setGeometry(rect());
        } else {
            m_video->setPlayback(m_model->playback());
        }
        m_video->show();
    } else if (m_video) {
        m_video->hide();
    }
    switch (face) {
    case LessonVideoFace::placeholder:
        setAccessibleName(ltr("Video coming soon. This lesson is being recorded."));
        break;
    case LessonVideoFace::unplayable:
        setAccessibleName(ltr("This video can't be played."));
        break;
    default:
        setAccessibleName(QString());
        break;
    }
    update();
}

void LessonVideoArea::resizeEvent(QResizeEvent*) {
    if (m_video) {
        m_video->setGeometry(rect());
    }
    m_play->move((width() - m_play->width()) / 2, (height() - m_play->height()) / 2);
}

void LessonVideoArea::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        m_model && m_model->videoFace() == LessonVideoFace::poster) {
        m_model->startPlayback();
    }
}

void LessonVideoArea::paintMessage(QPainter& painter, const QString& title,
                                   const QString& sentence) {
    const QRectF box = QRectF(rect());
    paintFallbackGradient(painter, box);
    const QFont titleFont = LearnPainting::textFont(13, QFont::DemiBold);
    const QFont sentenceFont = LearnPainting::textFont(12);
    const QRectF textBox = box.adjusted(24, 0, -24, 0);
    const QRect sentenceBounds =
        QFontMetrics(sentenceFont)
            .boundingRect(textBox.toRect(), Qt::AlignHCenter | Qt::TextWordWrap, sentence);
    const qreal titleH = QFontMetricsF(titleFont).height();
    const qreal total = 40 + 8 + titleH + 8 + sentenceBounds.height();
    qreal y = box.center().y() - total / 2;
    if (m_model) {
        paintIcon(painter, QRectF(box.center().x() - 20, y, 40, 40), m_model->lesson().iconAsset,
                  hex(0xAEAEB2));
    }
    y += 48;
    painter.setFont(titleFont);
    painter.setPen(hex(0x3C3C43));
    painter.drawText(QRectF(textBox.left(), y, textBox.width(), titleH), Qt::AlignHCenter, title);
    y += titleH + 8;
    painter.setFont(sentenceFont);
    painter.setPen(hex(0x9CA0A8));
    painter.drawText(QRectF(textBox.left(), y, textBox.width(), sentenceBounds.height() + 2),
                     Qt::AlignHCenter | Qt::TextWordWrap, sentence);
}

void LessonVideoArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    const LessonVideoFace face = m_model ? m_model->videoFace() : LessonVideoFace::video;
    switch (face) {
    case LessonVideoFace::video:
        painter.fillRect(box, Qt::black);
        break;
    case LessonVideoFace::poster:
        if (!m_model->poster().isNull()) {
            paintAspectFill(painter, box, m_model->poster());
            painter.fillRect(box, black(0.3));
        } else {
            paintFallbackGradient(painter, box);
        }
        break;
    case LessonVideoFace::placeholder:
        paintMessage(painter, ltr("Video coming soon"),
                     ltr("This lesson is being recorded \u2014 check back after the next update."));
        break;
    case LessonVideoFace::unplayable:
        paintMessage(painter, ltr("This video can't be played"),
                     ltr("Its file is damaged or in a format this computer cannot play."));
        break;
    }
}

// ------------------------------------------------------------------------------ player screen

namespace {

LearnPill::Look navigationLook(bool next) {
    LearnPill::Look look;
    look.icon = next ? QStringLiteral("Icons/chevron-right") : QStringLiteral("Icons/chevron-left");
    look.iconAfter = next;
    look.title = next ? QStringLiteral("Next") : QStringLiteral("Previous");
    look.foreground = hex(0x3C3C43);
    return look;
}

LearnPill::Look transcriptLook(bool shown) {
    LearnPill::Look look;
    look.icon = QStringLiteral("Icons/file-text");
    look.title = shown ? ltr("Hide transcript") : ltr("Transcript");
    look.foreground = shown ? hex(0x1D1D1F) : hex(0x3C3C43);
    look.fill = shown ? hex(0xEBEBED) : QColor(Qt::transparent);
    look.border = shown ? 0 : 1;
    return look;
}

LearnPill::Look completionLook() {
    LearnPill::Look look;
    look.leadingMark = QStringLiteral("check");
    look.title = ltr("Lesson complete");
    look.icon = QStringLiteral("Icons/repeat");
    look.iconAfter = true;
    look.foreground = hex(0x1D1D1F);
    look.iconColor = hex(0x6E6E73);
    look.fill = hex(0xE6F7EE);
    look.border = 0;
    return look;
}

} // namespace

LearnLessonPlayerView::LearnLessonPlayerView(LessonPlayerViewModel* model, QWidget* parent)
    : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("learnPlayer_") + model->lesson().id);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new LearnPanelHeader(model->lesson().title, std::nullopt, this));
    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    outer->addLayout(body, 1);

    auto* left = new QWidget(this);
    auto* column = new QVBoxLayout(left);
    column->setContentsMargins(28, 0, 28, 20);
    column->setSpacing(0);
    body->addWidget(left, 1);

    QPointer<LessonPlayerViewModel> weak(model);
    const auto call = [weak](void (LessonPlayerViewModel::*method)()) {
        return [weak, method] {
            if (weak) {
                (weak.data()->*method)();
            }
        };
    };
    m_row = new QWidget(left);
    auto* row = new QHBoxLayout(m_row);
    row->setContentsMargins(0, 14, 0, 10);
    row->setSpacing(8);
    m_previous =
        new LearnPill(navigationLook(false), call(&LessonPlayerViewModel::previous), m_row);
    m_previous->setAccessibleName(QStringLiteral("Previous lesson"));
    m_previous->setIdentifier(QStringLiteral("learnPlayer_button_previousLesson"));
    m_next = new LearnPill(navigationLook(true), call(&LessonPlayerViewModel::next), m_row);
    m_next->setAccessibleName(QStringLiteral("Next lesson"));
    m_next->setIdentifier(QStringLiteral("learnPlayer_button_nextLesson"));
    m_replay = new LearnPill(completionLook(), call(&LessonPlayerViewModel::replay), m_row);
    m_replay->setAccessibleName(ltr("Lesson complete. Watch again"));
    m_replay->setIdentifier(QStringLiteral("learnPlayer_button_replay"));
    m_toggle =
        new LearnPill(transcriptLook(false), call(&LessonPlayerViewModel::toggleTranscript), m_row);
    m_toggle->setIdentifier(QStringLiteral("learnPlayer_button_toggleTranscript"));
    row->addWidget(m_previous);
    row->addWidget(m_next);
    row->addWidget(m_replay);
    row->addStretch(1);
    row->addWidget(m_toggle);
    m_row->setMinimumHeight(26 + 24);
    column->addWidget(m_row);

    auto* host = new FrameHost(model, left);
    m_frameHost = host;
    m_area = new LessonVideoArea(model, host);
    host->setContent(m_area, new BorderOverlay(12, host));
    column->addWidget(host, 1);

    m_divider = new QWidget(this);
    m_divider->setFixedWidth(1);
    m_divider->setAutoFillBackground(true);
    QPalette dividerPalette = m_divider->palette();
    dividerPalette.setColor(QPalette::Window, hex(0xE5E5EA));
    m_divider->setPalette(dividerPalette);
    body->addWidget(m_divider);
    m_transcript = makeTranscriptPanel(model->lesson().transcript, this);
    body->addWidget(m_transcript);
    m_divider->hide();
    m_transcript->hide();
    // The panel slides in from the trailing edge, and back out, over 0.22 s.
    m_slide = new QVariantAnimation(this);
    m_slide->setDuration(220);
    m_slide->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_slide, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { m_transcript->setFixedWidth(value.toInt()); });
    connect(m_slide, &QVariantAnimation::finished, this, [this] {
        if (!m_panelShown) {
            m_divider->hide();
            m_transcript->hide();
        }
    });

    connect(model, &LessonPlayerViewModel::didFinishChanged, this, &LearnLessonPlayerView::refresh);
    connect(model, &LessonPlayerViewModel::showTranscriptChanged, this,
            &LearnLessonPlayerView::refresh);
    connect(model, &LessonPlayerViewModel::posterChanged, this, [host] { host->place(); });
    refresh();
}

LearnLessonPlayerView::~LearnLessonPlayerView() = default;

bool LearnLessonPlayerView::controlsRowVisible() const {
    return m_model && m_model->controlsRowShown();
}

void LearnLessonPlayerView::release() {
    if (m_model) {
        m_model->disconnect(this);
    }
    m_area->release();
    m_model.clear();
}

void LearnLessonPlayerView::refresh() {
    if (!m_model) {
        return;
    }
    const bool rowShown = m_model->controlsRowShown();
    // Without a row a 14-point strip keeps the frame off the header.
    m_row->setFixedHeight(rowShown ? std::max(26, m_toggle->sizeHint().height()) + 24 : 14);
    m_previous->setVisible(rowShown && m_model->hasPrevious());
    m_next->setVisible(rowShown && m_model->hasNext());
    m_replay->setVisible(rowShown && m_model->didFinish());
    const bool hasTranscript = !m_model->lesson().transcript.isEmpty();
    m_toggle->setVisible(rowShown && hasTranscript);
    m_toggle->setLook(transcriptLook(m_model->showTranscript()));
    m_toggle->setAccessibleName(m_model->showTranscript() ? ltr("Hide transcript")
                                                          : ltr("Show transcript"));
    const bool panel = m_model->transcriptPanelShown();
    if (panel != m_panelShown) {
        m_panelShown = panel;
        m_slide->stop();
        m_slide->setStartValue(m_transcript->isVisible() ? m_transcript->width() : 0);
        m_slide->setEndValue(panel ? 300 : 0);
        if (panel) {
            m_transcript->setFixedWidth(m_slide->startValue().toInt());
            m_divider->show();
            m_transcript->show();
        }
        m_slide->start();
    }
}

} // namespace penwick
