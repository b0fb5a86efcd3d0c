#include "voice/dictation/KeyEscapeMonitor.h"

#include "voice/dictation/KeyDictationService.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace penwick {

KeyEscapeMonitor::KeyEscapeMonitor(KeyDictationService& keys, Scheduler& mainThread,
                                   QObject* parent)
    : QObject(parent), m_scheduler(mainThread) {
    QPointer<KeyEscapeMonitor> self(this);
    keys.onEscape = [self] {
        if (self)
            self->report();
    };
}

KeyEscapeMonitor::~KeyEscapeMonitor() {
    remove();
}

void KeyEscapeMonitor::install(std::function<void()> onEscape) {
    m_onEscape = std::move(onEscape);
    if (!m_filtering && QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
        m_filtering = true;
    }
}

void KeyEscapeMonitor::remove() {
    m_onEscape = {};
    if (m_filtering && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    m_filtering = false;
}

void KeyEscapeMonitor::report() {
    QPointer<KeyEscapeMonitor> self(this);
    m_scheduler.post([self] {
        if (self && self->m_onEscape) {
            const auto onEscape = self->m_onEscape;
            onEscape();
        }
    });
}

bool KeyEscapeMonitor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && m_onEscape &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        report();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace penwick
