#include "helper/SoundService.h"

#include "foundation/UserDefaults.h"
#include "logging/Log.h"
#include "settings/Preferences.h"

#include <QSoundEffect>

namespace penwick {

namespace {

class SoundEffectPlayer final : public FeedbackSoundPlayer {
public:
    SoundEffectPlayer() {
        connect(&m_effect, &QSoundEffect::statusChanged, this, [this] {
            if (m_effect.status() == QSoundEffect::Ready)
                emit loaded(true);
            else if (m_effect.status() == QSoundEffect::Error)
                emit loaded(false);
        });
        connect(&m_effect, &QSoundEffect::playingChanged, this, [this] {
            if (!m_effect.isPlaying())
                emit finished(m_effect.status() == QSoundEffect::Ready);
        });
    }
    void load(const QUrl& source) override { m_effect.setSource(source); }
    void setVolume(double volume) override { m_effect.setVolume(float(volume)); }
    void play() override { m_effect.play(); }
    void stop() override { m_effect.stop(); }

private:
    QSoundEffect m_effect;
};

} // namespace

std::unique_ptr<FeedbackSoundPlayer> makeSoundEffectPlayer() {
    return std::make_unique<SoundEffectPlayer>();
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
