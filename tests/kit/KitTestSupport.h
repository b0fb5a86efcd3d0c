#pragma once

// A menu panel over fakes (virtual time, fixed screens and pointer, presses in other
// applications delivered by hand) and small helpers for the kit's tests.

#include "foundation/VirtualScheduler.h"
#include "kit/PWContextMenuPanel.h"
#include "platform/input/ManualInputObserver.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <memory>

namespace penwick::test {

// Every observer the panel makes is one of these; the newest running one takes deliveries.
class PanelFakes {
public:
    class Observer final : public InputObserver {
    public:
        Observer(PanelFakes& owner, bool available) : m_owner(owner), m_inner(available) {
            m_owner.m_current = this;
            ++m_owner.m_made;
        }
        ~Observer() override {
            if (m_owner.m_current == this)
                m_owner.m_current = nullptr;
        }
        void start(Handler handler, FailureHandler onFailure) override {
            m_inner.start(std::move(handler), std::move(onFailure));
        }
        void stop() override { m_inner.stop(); }
        bool isRunning() const override { return m_inner.isRunning(); }
        bool deliver(const InputEvent& event) { return m_inner.deliver(event); }

    private:
        PanelFakes& m_owner;
        ManualInputObserver m_inner;
    };

    QList<ScreenArea> screens{{QRect(0, 0, 1920, 1080), QRect(0, 30, 1920, 1050)}};
    std::optional<ScreenArea> mainScreen =
        ScreenArea{QRect(0, 0, 1920, 1080), QRect(0, 30, 1920, 1050)};
    QPoint pointer{400, 300};
    bool observerAvailable = true;
    VirtualScheduler scheduler;

    PWContextMenuPanel::Environment environment() {
        PWContextMenuPanel::Environment env;
        env.scheduler = &scheduler;
        env.screens = [this] { return screens; };
        env.mainScreen = [this] { return mainScreen; };
        env.pointer = [this] { return pointer; };
        env.pressObserver = [this]() -> std::unique_ptr<InputObserver> {
            return std::make_unique<Observer>(*this, observerAvailable);
        };
        return env;
    }

    // A press in another application, as the session's recording reports it; the panel judges
    // it on the next turn of the event loop, which this runs.
    bool pressElsewhere(QPoint position, int button = 1) {
        if (!m_current)
            return false;
        InputEvent event;
        event.kind = InputEvent::Kind::ButtonDown;
        event.button = button;
        event.position = position;
        const bool delivered = m_current->deliver(event);
        QCoreApplication::processEvents();
        return delivered;
    }

    // Lets the fade-out finish and the faded window go.
    void finishFades() {
        scheduler.advance(PWContextMenuPanel::fadeOutDuration);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    int observersMade() const { return m_made; }
    bool hasRunningObserver() const { return m_current && m_current->isRunning(); }

private:
    Observer* m_current = nullptr;
    int m_made = 0;
};

// The accessibility interface of a widget, for reading its role, name, hint and states.
inline QAccessibleInterface* accessible(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget);
}

} // namespace penwick::test
