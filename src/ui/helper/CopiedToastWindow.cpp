#include "ui/helper/CopiedToastWindow.h"

#include "logging/Log.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QRegion>
#include <QScreen>

namespace penwick {

namespace {
const QString kPrefix = QStringLiteral("Copied! Press ");
const QString kSuffix = QStringLiteral(" to paste");
constexpr auto kShownFor = std::chrono::milliseconds(2000);
// A sentence takes longer to read than "Copied".
constexpr auto kNoticeShownFor = std::chrono::milliseconds(4000);
constexpr int kFadeInMs = 200;
constexpr int kFadeOutMs = 300;

// A filled clipboard: the board with its clip on top, on a 24-unit grid.
void paintClipboard(QPainter& p, const QRectF& frame, const QColor& color) {
    p.save();
    p.translate(frame.topLeft());
    p.scale(frame.width() / 24.0, frame.height() / 24.0);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(4, 4, 16, 19), 3, 3);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(8, 1.5, 8, 5), 1.5, 1.5);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(9.5, 2.5, 5, 3), 1, 1);
    p.restore();
}

QFont textFont(const QFont& base, QFont::Weight weight) {
    QFont font = base;
    font.setPixelSize(13);
    font.setWeight(weight);
    return font;
}
} // namespace

CopiedToastWindow::CopiedToastWindow(bool canBlend, QString notice, QString keys, QWidget* parent)
    // Unmanaged by the window manager: a manager's frame around the toast would take the clicks
    // its empty input shape lets through, and could place it elsewhere.
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus |
                          Qt::X11BypassWindowManagerHint),
      m_canBlend(canBlend), m_notice(std::move(notice)),
      m_keys(keys.isEmpty() ? QStringLiteral("Ctrl+V") : std::move(keys)) {
    setObjectName(QStringLiteral("com.vantu.penwick.helper-wick.copied-toast"));
    // Read out as words: "Press Control Shift V to paste."
    QString spoken = m_keys;
    spoken.replace(QLatin1Char('+'), QLatin1Char(' '))
        .replace(QStringLiteral("Ctrl"), QStringLiteral("Control"));
    setAccessibleName(m_notice.isEmpty() ? QStringLiteral("Copied. Press %1 to paste.").arg(spoken)
                                         : m_notice);
    // No frame shows it; window lists and desktop tools find the toast by it.
    setWindowTitle(m_notice.isEmpty() ? QStringLiteral("Penwick: Copied")
                                      : QStringLiteral("Penwick: ") + m_notice);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_DeleteOnClose);
    if (m_canBlend)
        setAttribute(Qt::WA_TranslucentBackground);
    resize(sizeHint());
    if (!m_canBlend) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 10, 10);
        setMask(QRegion(shape.toFillPolygon().toPolygon()));
    }
}

QSize CopiedToastWindow::sizeHint() const {
    const QFontMetrics medium(textFont(font(), QFont::Medium));
    const QFontMetrics bold(textFont(font(), QFont::Bold));
    const int text = m_notice.isEmpty()
                         ? medium.horizontalAdvance(kPrefix) + bold.horizontalAdvance(m_keys) +
                               medium.horizontalAdvance(kSuffix)
                         : medium.horizontalAdvance(m_notice);
    // Padding 16 across and 10 down, a 14 px icon, 8 between; room for the shadow when blended.
    const int margin = m_canBlend ? 10 : 0;
    return {16 + 14 + 8 + text + 16 + 2 * margin,
            10 + std::max(medium.height(), 16) + 10 + 2 * margin};
}

void CopiedToastWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int margin = m_canBlend ? 10 : 0;
    const QRectF card = QRectF(rect()).adjusted(margin, margin, -margin, -margin);
    if (m_canBlend) {
        for (int i = 4; i >= 1; --i) {
            QPainterPath glow;
            const qreal grow = i * 2.0;
            glow.addRoundedRect(card.adjusted(-grow, -grow + 2, grow, grow + 2), 10 + grow,
                                10 + grow);
            p.fillPath(glow, QColor(0, 0, 0, 10));
        }
    }
    QPainterPath shape;
    shape.addRoundedRect(card, 10, 10);
    p.fillPath(shape, m_canBlend ? QColor(250, 250, 250, 235) : QColor(250, 250, 250));
    p.setPen(QPen(QColor(0, 0, 0, 30), 0.5));
    p.drawPath(shape);

    const QColor secondary(0x6D, 0x6D, 0x6D);
    const QColor primary(0x1A, 0x1A, 0x1A);
    qreal x = card.left() + 16;
    paintClipboard(p, QRectF(x, card.center().y() - 7, 14, 14), secondary);
    x += 14 + 8;
    const QFont medium = textFont(font(), QFont::Medium);
    const QFont bold = textFont(font(), QFont::Bold);
    p.setPen(primary);
    if (!m_notice.isEmpty()) {
        p.setFont(medium);
        p.drawText(QRectF(x, card.top(), card.right() - x, card.height()), Qt::AlignVCenter,
                   m_notice);
        return;
    }
    for (const auto& [text, face] :
         {std::pair{kPrefix, medium}, std::pair{m_keys, bold}, std::pair{kSuffix, medium}}) {
        p.setFont(face);
        const int width = QFontMetrics(face).horizontalAdvance(text);
        p.drawText(QRectF(x, card.top(), width + 1, card.height()), Qt::AlignVCenter, text);
        x += width;
    }
}

CopiedToasts::CopiedToasts(Scheduler& scheduler, std::function<bool()> canBlend, QObject* parent)
    : QObject(parent), m_scheduler(scheduler), m_canBlend(std::move(canBlend)) {}

CopiedToasts::~CopiedToasts() {
    *m_alive = false;
    delete m_current.data();
}

void CopiedToasts::show(const QString& notice, const QString& keys) {
    if (m_current) {
        // The older toast goes at once, without a fade.
        m_current->hide();
        m_current->deleteLater();
        m_current.clear();
    }
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen) {
        Log::warning(Log::Category::helperWick,
                     QStringLiteral("No main screen available for toast positioning"));
        return;
    }
    const bool blend = m_canBlend && m_canBlend();
    auto* toast = new CopiedToastWindow(blend, notice, keys);
    m_current = toast;
    // Separate X screens share coordinates: the screen is named, not found by position.
    toast->setScreen(screen);
    const QRect area = screen->availableGeometry();
    const QSize size = toast->size();
    toast->move(area.center().x() - size.width() / 2,
                area.top() + int(area.height() * 0.35) - size.height() / 2);
    if (blend) {
        toast->setWindowOpacity(0);
        auto* fade = new QPropertyAnimation(toast, "windowOpacity", toast);
        fade->setDuration(kFadeInMs);
        fade->setEasingCurve(QEasingCurve::OutCubic);
        fade->setEndValue(1.0);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    toast->show();
    Log::debug(Log::Category::helperWick, notice.isEmpty() ? QStringLiteral("Copied toast shown")
                                                           : QStringLiteral("Notice shown"));
    QPointer<CopiedToastWindow> held(toast);
    m_scheduler.postAfter(notice.isEmpty() ? kShownFor : kNoticeShownFor,
                          [this, alive = m_alive, held] {
                              if (*alive)
                                  fadeOut(held);
                          });
}

void CopiedToasts::fadeOut(const QPointer<CopiedToastWindow>& toast) {
    if (!toast)
        return;
    // Only this toast's own timer clears `current`; an older toast's timer finds it replaced.
    if (m_current == toast)
        m_current.clear();
    if (!toast->testAttribute(Qt::WA_TranslucentBackground)) {
        toast->close();
        return;
    }
    auto* fade = new QPropertyAnimation(toast, "windowOpacity", toast);
    fade->setDuration(kFadeOutMs);
    fade->setEasingCurve(QEasingCurve::InCubic);
    fade->setEndValue(0.0);
    QPointer<CopiedToastWindow> target = toast;
    connect(fade, &QPropertyAnimation::finished, toast, [target] {
        if (target)
            target->close();
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace penwick
