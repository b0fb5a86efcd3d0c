#include "kit/PWShortcutRecorder.h"

#include "foundation/QtScheduler.h"
#include "kit/KeyboardFocus.h"
#include "kit/KitPainter.h"
#include "kit/ShortcutKeyClassifier.h"
#include "logging/Log.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace penwick {

PWShortcutRecorder::PWShortcutRecorder(const ShortcutRecorderStyle& style, QWidget* parent)
    : PWControl(parent), m_style(style) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(int(std::lround(style.height)));
}

PWShortcutRecorder::~PWShortcutRecorder() {
    // A field that goes away mid-recording must not leave the hotkeys paused.
    endRecording();
}

const ShortcutRecorderStyle& PWShortcutRecorder::defaultStyle() {
    static const ShortcutRecorderStyle style;
    return style;
}

void PWShortcutRecorder::setHotkeyAction(std::optional<QString> action) {
    m_hotkeyAction = action;
    updateGeometry();
    update();
}

void PWShortcutRecorder::setCurrentCombo(std::optional<PWKeyCombo> combo) {
    m_currentCombo = combo;
    updateGeometry();
    update();
}

void PWShortcutRecorder::setHotkeyManager(HotkeyPause* manager) {
    m_hotkeyManager = manager;
}

QString PWShortcutRecorder::displayedText() const {
    if (m_recording || !m_currentCombo)
        return {};
    return ShortcutKeyClassifier::displayText(*m_currentCombo);
}

QString PWShortcutRecorder::placeholderText() const {
    if (m_recording)
        return tr("Press shortcut");
    if (m_currentCombo || !m_hotkeyAction)
        return {};
    // The action's default combination.
    return ShortcutKeyClassifier::displayText(PWKeyCombo::defaultCombo());
}

QString PWShortcutRecorder::accessibleText() const {
    const QString text = displayedText();
    return text.isEmpty() ? placeholderText() : text;
}

QSize PWShortcutRecorder::sizeHint() const {
    const QFontMetricsF metrics(m_style.text.font());
    const qreal text = std::max({metrics.horizontalAdvance(displayedText()),
                                 metrics.horizontalAdvance(placeholderText()),
                                 metrics.horizontalAdvance(tr("Press shortcut"))});
    return QSize(
        int(std::ceil(std::max(m_style.minimumWidth, text + 2 * m_style.paddingHorizontal))),
        int(std::lround(m_style.height)));
}

bool PWShortcutRecorder::startRecording() {
    if (m_recording)
        return true;
    if (!isVisible() || !window() || !window()->isVisible() || !isEnabled())
        return false;
    m_recording = true;
    m_keepsFocus = KeyboardFocus::keyboardInUse();
    setFocus(Qt::OtherFocusReason);
    if (m_hotkeyManager)
        m_hotkeyManager->pauseAll();
    qApp->installEventFilter(this);
    // The whole keyboard, so a combination another program holds reaches the field and is
    // refused with its reason rather than lost to that program.
    grabKeyboard();
    update();
    Log::debug(Log::Category::hotkey, QStringLiteral("Shortcut recorder started recording"),
               {{QStringLiteral("action"), m_hotkeyAction.value_or(QStringLiteral("none"))}});
    emit recordingChanged(true);
    return true;
}

void PWShortcutRecorder::endRecording() {
    if (!m_recording)
        return;
    m_recording = false;
    releaseKeyboard();
    if (m_hotkeyManager)
        m_hotkeyManager->resumeAll();
    if (qApp)
        qApp->removeEventFilter(this);
    updateGeometry();
    update();
    // Started from the keyboard, the keyboard stays here for what comes next (Tab on, Escape
    // out of the window it is in); the mouse's recording lets the focus go.
    if (hasFocus() && !m_keepsFocus)
        clearFocus();
    Log::debug(Log::Category::hotkey, QStringLiteral("Shortcut recorder ended recording"));
    emit recordingChanged(false);
}

void PWShortcutRecorder::handleKey(int key, Qt::KeyboardModifiers modifiers) {
    using Kind = ShortcutKeyClassifier::Decision::Kind;
    const ShortcutKeyClassifier::Decision decision =
        ShortcutKeyClassifier::classify(key, modifiers);
    switch (decision.kind) {
    case Kind::ignore:
        return;
    case Kind::cancel:
        endRecording();
        return;
    case Kind::clear: {
        m_currentCombo.reset();
        const QPointer<PWShortcutRecorder> self(this);
        if (m_onComboChanged)
            m_onComboChanged(std::nullopt);
        if (self)
            endRecording();
        return;
    }
    case Kind::refuse:
        beep();
        return;
    case Kind::accept: {
        if (m_validateCombo) {
            if (const std::optional<QString> reason = m_validateCombo(decision.combo)) {
                refuse(*reason);
                return;
            }
        }
        m_currentCombo = decision.combo;
        const QPointer<PWShortcutRecorder> self(this);
        if (m_onComboChanged)
            m_onComboChanged(decision.combo);
        if (self)
            endRecording();
        return;
    }
    }
}

void PWShortcutRecorder::refuse(const QString& reason) {
    beep();
    setToolTip(reason);
    if (isVisible())
        QToolTip::showText(mapToGlobal(QPoint(0, height())), reason, this);
    Scheduler& scheduler = m_scheduler ? *m_scheduler : QtScheduler::main();
    scheduler.postAfter(refusalToolTipDuration, [self = QPointer<PWShortcutRecorder>(this)] {
        if (self)
            self->setToolTip(QString());
    });
}

void PWShortcutRecorder::beep() {
    if (m_beep)
        m_beep();
    else
        QApplication::beep();
}

void PWShortcutRecorder::onActivated() {
    startRecording();
    PWControl::onActivated();
}

void PWShortcutRecorder::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF bounds(rect());
    KitPainter::fillRoundedRect(painter, bounds, m_style.cornerRadius, m_style.fill);
    KitPainter::strokeRoundedRectInside(painter, bounds, m_style.cornerRadius, m_style.border,
                                        Tokens::hairlineWidth);
    painter.setOpacity(contentOpacity());
    const QString text = displayedText();
    const bool placeholder = text.isEmpty();
    const QFont font = m_style.text.font();
    painter.setFont(font);
    painter.setPen(placeholder ? m_style.placeholderColor : m_style.textColor);
    const QRectF textRect =
        bounds.adjusted(m_style.paddingHorizontal, 0, -m_style.paddingHorizontal, 0);
    painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine,
                     QFontMetricsF(font).elidedText(placeholder ? placeholderText() : text,
                                                    Qt::ElideRight, textRect.width()));
    painter.setOpacity(1);
    paintFocusRing(painter);
}

void PWShortcutRecorder::mousePressEvent(QMouseEvent* event) {
    if (m_recording) {
        event->accept();
        return;
    }
    PWControl::mousePressEvent(event);
}

void PWShortcutRecorder::mouseReleaseEvent(QMouseEvent* event) {
    if (m_recording) {
        event->accept();
        return;
    }
    PWControl::mouseReleaseEvent(event);
}

void PWShortcutRecorder::focusOutEvent(QFocusEvent* event) {
    PWControl::focusOutEvent(event);
    endRecording();
}

void PWShortcutRecorder::hideEvent(QHideEvent* event) {
    PWControl::hideEvent(event);
    endRecording();
}

void PWShortcutRecorder::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ParentChange ||
        (event->type() == QEvent::EnabledChange && !isEnabled()))
        endRecording();
    PWControl::changeEvent(event);
}

bool PWShortcutRecorder::eventFilter(QObject* watched, QEvent* event) {
    if (!m_recording)
        return PWControl::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // No shortcut of the application fires while a combination is being recorded.
        event->accept();
        return true;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        handleKey(key->key(), key->modifiers());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto* release = static_cast<QMouseEvent*>(event);
        if (!qobject_cast<QWidget*>(watched) ||
            (release->button() != Qt::LeftButton && release->button() != Qt::RightButton))
            return false;
        const QPoint local = mapFromGlobal(release->globalPosition().toPoint());
        if (!rect().adjusted(-clickSlop, -clickSlop, clickSlop, clickSlop).contains(local))
            endRecording();
        return false;
    }
    default:
        return false;
    }
}

} // namespace penwick
