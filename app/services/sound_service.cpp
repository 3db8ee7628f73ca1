/*
 * Plays the win's applause and the answer check's tock through two separate players from the
 * platform's audio service, or through a silent player when there is no service or it makes no
 * player. Each sound can be readied ahead: the applause is loaded, and the tock is played once
 * muted. The ready flags decide whether a later play resumes what is loaded or starts the sound
 * afresh.
 */
#include "app/services/sound_service.h"

#include <QDebug>
#include <QTimer>

#include "app/platform/platform_services.h"

namespace {

// Stands in for the players when no audio service is registered.
class _SilentPlayer : public AudioPlayer {
 public:
  std::optional<QString> setSource(const QString&) override { return std::nullopt; }
  void setVolume(double) override {}
  void play(const QString&) override {}
  void resume() override {}
  void stop() override {}
};

// A null service and a service that returns no player both end in the silent player, so callers
// never check for a missing player.
std::unique_ptr<AudioPlayer> _player(AudioService* audio) {
  if (audio != nullptr)
    if (std::unique_ptr<AudioPlayer> player = audio->createPlayer()) return player;
  return std::make_unique<_SilentPlayer>();
}

}  // namespace

SoundService& SoundService::instance() {
  // Never destroyed: the players must outlive every screen, up to the exit.
  static SoundService* const _instance = new SoundService(PlatformServices::instance().audio.get());
  return *_instance;
}

// Each sound gets its own player, so a tock never cuts off the applause.
SoundService::SoundService(AudioService* audio) : applausePlayer_(_player(audio)), tockPlayer_(_player(audio)) {}

SoundService::~SoundService() = default;

void SoundService::preloadApplause() {
  if (applauseReady_) return;
  // The flag is set before loading and cleared again on failure, so a failed load leaves the next
  // call free to retry.
  applauseReady_ = true;
  if (const std::optional<QString> error = applausePlayer_->setSource(kApplauseKey)) {
    qDebug().noquote() << "SoundService.preloadApplause: " + *error;
    applauseReady_ = false;  // the next rebuild tries again
  }
}

void SoundService::playApplause(bool clean) {
  applausePlayer_->setVolume(clean ? kCleanWinVolume : kOtherWinVolume);
  // Only a clean win resumes the loaded applause. Every play clears the flag, so the next win
  // needs a fresh preload.
  if (clean && applauseReady_) {
    applausePlayer_->resume();
    applauseReady_ = false;
    return;
  }
  applauseReady_ = false;
  applausePlayer_->stop();
  applausePlayer_->play(kApplauseKey);
}

void SoundService::preloadTock() {
  if (tockPrimed_) return;
  tockPrimed_ = true;
  // Muted for the priming play. The timer stops the player after 50 ms and restores full volume;
  // the flag is never cleared, so this happens once per service.
  tockPlayer_->setVolume(0);
  tockPlayer_->play(kTockKey);
  QTimer::singleShot(kTockPrimeMs, this, [this] {
    tockPlayer_->stop();
    tockPlayer_->setVolume(1);
  });
}

void SoundService::playTock() {
  tockPlayer_->stop();
  tockPlayer_->play(kTockKey);
}
