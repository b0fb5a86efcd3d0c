#pragma once

#include "foundation/Scheduler.h"
#include "voice/dictation/DictationPanels.h"

#include <QObject>
#include <QPointer>

namespace penwick {

class KeyDictationService;

// Escape while a dictation runs. In this program an application-wide event filter takes the key
// (it goes no further); in every other application the key tap of key dictation sees it without
// taking it. Both report on the main thread, after the current event, at most once per session
// (the first report removes nothing, but the session's end does).
class KeyEscapeMonitor final : public QObject, public EscapeMonitor {
    Q_OBJECT
public:
    KeyEscapeMonitor(KeyDictationService& keys, Scheduler& mainThread, QObject* parent = nullptr);
    ~KeyEscapeMonitor() override;

    void install(std::function<void()> onEscape) override;
    void remove() override;
    bool isInstalled() const override { return bool(m_onEscape); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void report();

    Scheduler& m_scheduler;
    std::function<void()> m_onEscape;
    bool m_filtering = false;
};

} // namespace penwick
