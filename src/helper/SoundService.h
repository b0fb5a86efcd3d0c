#pragma once

#include "crossapp/PasteService.h"
#include "foundation/Scheduler.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

namespace penwick {

class UserDefaults;
enum class SoundFeedbackTool;

// One short sound effect as the sound service drives it; QSoundEffect in the app, a fake in tests.
class FeedbackSoundPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Loads the sound; loaded() follows (false: it cannot be played).
    virtual void load(const QUrl& source) = 0;
    virtual void setVolume(double volume) = 0;
    virtual void play() = 0;
    virtual void stop() = 0;

Q_SIGNALS:
    void loaded(bool ok);
    // A play ended: `completed` false when it was cut short or failed.
    void finished(bool completed);
};

// The program's feedback sound for pastes and copies: loaded once, played once silently (the
// warm-up, so the first real play is not late), and only then heard, at half volume. Each kind
// of feedback has its own switch, falling back to the global one. A sound that cannot be loaded
// or warmed up stays off for good: the program runs on without it.
//
// Main thread only.
class SoundService final : public QObject, public PasteFeedbackSound {
    Q_OBJECT
public:
    static constexpr double NormalVolume = 0.5;
    // How long after start the sound and the media module under it are opened: once the main
    // window has shown and the program is idle.
    static constexpr Duration OpenDelay = std::chrono::milliseconds(2500);
    // The sound shipped with the program.
    static QUrl defaultSource();

    SoundService(std::unique_ptr<FeedbackSoundPlayer> player, const UserDefaults& defaults,
                 const QUrl& source = defaultSource(), QObject* parent = nullptr);
    ~SoundService() override;

    // Plays the sound for `kind` when its switch is on and the sound is warmed up; a sound still
    // playing starts again. A request before the warm-up ends is dropped, not queued.
    void playFeedback(SoundFeedbackTool kind);
    bool isWarmedUp() const { return m_isWarmedUp; }

    // PasteFeedbackSound: the paste service checks the switch itself.
    bool isReady() const override { return m_isWarmedUp; }
    void playFromStart() override;

private:
    std::unique_ptr<FeedbackSoundPlayer> m_player;
    const UserDefaults& m_defaults;
    bool m_loaded = false;
    bool m_warming = false;
    bool m_isWarmedUp = false;
};

// The player over the media module's sound effect (Qt Multimedia's QSoundEffect), opened on
// `scheduler` OpenDelay after the sound is first loaded.
std::unique_ptr<FeedbackSoundPlayer> makeSoundEffectPlayer(Scheduler& scheduler);

} // namespace penwick
