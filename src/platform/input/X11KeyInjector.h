#pragma once

#include "platform/input/KeyInjector.h"

#include <QByteArray>

typedef struct _XDisplay Display;

namespace penwick {

// Posts keys through the XTEST extension over a connection of its own. Confined to the thread
// that uses it (the main thread).
class X11KeyInjector final : public KeyInjector {
public:
    // `display` is the X display name, empty for $DISPLAY. A display that cannot be opened, or
    // that lacks XTEST, leaves the injector unavailable.
    explicit X11KeyInjector(QByteArray display = {});
    ~X11KeyInjector() override;
    X11KeyInjector(const X11KeyInjector&) = delete;
    X11KeyInjector& operator=(const X11KeyInjector&) = delete;

    bool isAvailable() const override { return m_display != nullptr; }
    void tap(const KeyChord& chord, int count = 1) override;

private:
    Display* m_display = nullptr;
};

} // namespace penwick
