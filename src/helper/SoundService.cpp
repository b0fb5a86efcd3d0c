#include "helper/SoundService.h"

#include "foundation/UserDefaults.h"
#include "logging/Log.h"
#include "settings/Preferences.h"

#include "platform/audio/Multimedia.h"

#include <QPointer>

namespace penwick {

namespace {

// The media module's sound effect, opened once the program is idle: loading is asked for while
// the program starts, and the first sound must not hold that up.
class ModuleSoundPlayer final : public FeedbackSoundPlayer {
public:
    explicit ModuleSoundPlayer(Scheduler& scheduler) : m_scheduler(scheduler) {}
    ~ModuleSoundPlayer() override { m_scheduler.cancel(m_opening); }

    void load(const QUrl& source) override {
        m_source = source;
        if (m_effect) {
            m_effect->load(source);
            return;
        }
        if (m_opening != 0)
            return;
        QPointer<ModuleSoundPlayer> self(this);
        m_opening = m_scheduler.postAfter(SoundService::OpenDelay, [self] {
            if (!self)
                return;
            self->m_opening = 0;
            Multimedia::open(self->m_scheduler, [self](MediaModule* media) {
                if (self)
                    self->opened(media);
            });
        });
    }
    void setVolume(double volume) override {
        m_volume = volume;
        if (m_effect)
            m_effect->setVolume(volume);
    }
    void play() override {
        if (m_effect)
            m_effect->play();
    }
    void stop() override {
        if (m_effect)
            m_effect->stop();
    }

private:
    void opened(MediaModule* media) {
        if (!media) {
            emit loaded(false);
            return;
        }
        QPointer<ModuleSoundPlayer> self(this);
        m_effect = media->makeSoundEffect({[self](bool ok) {
                                               if (self)
                                                   emit self->loaded(ok);
                                           },
                                           [self](bool completed) {
                                               if (self)
                                                   emit self->finished(completed);
                                           }});
        m_effect->setVolume(m_volume);
        m_effect->load(m_source);
    }

    Scheduler& m_scheduler;
    TimerId m_opening = 0;
    QUrl m_source;
    double m_volume = 1.0;
    std::unique_ptr<SoundEffect> m_effect;
};

} // namespace

std::unique_ptr<FeedbackSoundPlayer> makeSoundEffectPlayer(Scheduler& scheduler) {
    return std::make_unique<ModuleSoundPlayer>(scheduler);
}

QUrl SoundService::defaultSource() {
    return QUrl(QStringLiteral("qrc:/sounds/paste_feedback.wav"));
}

SoundService::SoundService(std::unique_ptr<FeedbackSoundPlayer> player,
                           const UserDefaults& defaults, const QUrl& source, QObject* parent)
    : QObject(parent), m_player(std::move(player)), m_defaults(defaults) {
    connect(m_player.get(), &FeedbackSoundPlayer::loaded, this, [this](bool ok) {
        if (m_loaded || m_isWarmedUp)
            return;
        if (!ok) {
            Log::warning(Log::Category::app, QStringLiteral("paste_feedback.wav could not be "
                                                            "loaded — paste feedback disabled"));
            return;
        }
        m_loaded = true;
        m_warming = true;
        m_player->setVolume(0);
        m_player->play();
    });
    connect(m_player.get(), &FeedbackSoundPlayer::finished, this, [this](bool completed) {
        if (!m_warming)
            return;
        m_warming = false;
        if (!completed)
            return; // an interrupted warm-up leaves the sound off
        m_isWarmedUp = true;
        m_player->setVolume(NormalVolume);
        Log::debug(Log::Category::app, QStringLiteral("SoundService warmed up"));
    });
    m_player->setVolume(0);
    m_player->load(source);
}

SoundService::~SoundService() = default;

void SoundService::playFeedback(SoundFeedbackTool kind) {
    if (!Preferences::soundFeedbackEnabledFor(kind, m_defaults))
        return;
    playFromStart();
}

void SoundService::playFromStart() {
    if (!m_isWarmedUp)
        return;
    m_player->stop();
    m_player->play();
}

} // namespace penwick
