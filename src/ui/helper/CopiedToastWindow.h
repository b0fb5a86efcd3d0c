#pragma once

#include "foundation/Scheduler.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace penwick {

// The small "Copied! Press Ctrl+V to paste" toast shown after a template was only copied, naming
// the paste key of the program it is for (Shift+Insert in xterm), or a one-line notice in its
// place (a paste that did not land). It floats above every window on
// every desktop, never takes the pointer or the keyboard, and goes 2 s after it appears (a
// notice after 4 s). At most one is on screen: a new one replaces the old one at once.
class CopiedToastWindow final : public QWidget {
    Q_OBJECT
public:
    // `canBlend`: whether a compositing manager runs; without one the toast is opaque with
    // rounded corners cut by a mask, and appears and goes without fading.
    // `keys`: the paste key to name; empty: Ctrl+V.
    CopiedToastWindow(bool canBlend, QString notice = {}, QString keys = {},
                      QWidget* parent = nullptr);
    const QString& notice() const { return m_notice; }
    const QString& keys() const { return m_keys; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_canBlend;
    QString m_notice;
    QString m_keys;
};

// Shows the toasts: one current toast at a time, placed on the pointer's screen with its centre
// 35 % down the available area, faded out 2.0 s after it was shown.
class CopiedToasts final : public QObject {
    Q_OBJECT
public:
    CopiedToasts(Scheduler& scheduler, std::function<bool()> canBlend, QObject* parent = nullptr);
    ~CopiedToasts() override;

    // The copied toast naming `keys` (empty: Ctrl+V), or `notice` in its place.
    void show(const QString& notice = {}, const QString& keys = {});
    // The toast last shown while it is still on screen or fading; null once it is gone.
    CopiedToastWindow* current() const { return m_current; }

private:
    void fadeOut(const QPointer<CopiedToastWindow>& toast);

    Scheduler& m_scheduler;
    std::function<bool()> m_canBlend;
    QPointer<CopiedToastWindow> m_current;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace penwick
