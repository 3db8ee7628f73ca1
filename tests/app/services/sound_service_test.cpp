// The sound service over a fake audio service that records what each player
// is asked: which sound, at what volume, loaded ahead or played afresh, and
// the tock's silent priming and restarts.
#include "app/services/sound_service.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include "app/platform/kivara_host.h"
#include "app/platform/platform_services.h"
#include "app/platform/qt_platform_services.h"
#include "tests/app/support/wait_for.h"

namespace {

// Each created player takes the next number as its id, so the service's first player logs as "0"
// and its second as "1". Every call is appended to the shared log as "id: what". failLoads makes
// setSource return an error while still logging the attempt.
class RecordingAudio : public AudioService {
 public:
  QStringList log;
  bool failLoads = false;

  std::unique_ptr<AudioPlayer> createPlayer() override {
    return std::make_unique<Player>(this, QString::number(players_++));
  }

 private:
  class Player : public AudioPlayer {
   public:
    Player(RecordingAudio* audio, QString id) : audio_(audio), id_(std::move(id)) {}
    std::optional<QString> setSource(const QString& key) override {
      note("source " + key);
      if (audio_->failLoads) return QString("device busy");
      return std::nullopt;
    }
    void setVolume(double volume) override { note("volume " + QString::number(volume)); }
    void play(const QString& key) override { note("play " + key); }
    void resume() override { note("resume"); }
    void stop() override { note("stop"); }

   private:
    void note(const QString& what) { audio_->log.append(id_ + ": " + what); }
    RecordingAudio* audio_;
    QString id_;
  };
  int players_ = 0;
};

// Collects only debug messages. The fixture clears it in SetUp and restores the previous handler
// in TearDown, so each test sees only its own lines.
QStringList g_debugLines;
void _collect(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtDebugMsg) g_debugLines.append(message);
}

class SoundServiceTest : public testing::Test {
 protected:
  void SetUp() override {
    g_debugLines.clear();
    previous_ = qInstallMessageHandler(_collect);
  }
  void TearDown() override { qInstallMessageHandler(previous_); }
  // Player 0 plays the applause, player 1 the tock.
  QStringList take() {
    // Returns the log so far and empties it, so each expectation sees only the calls made since
    // the last take.
    QStringList log = audio.log;
    audio.log.clear();
    return log;
  }

  RecordingAudio audio;
  // Declared after audio, so the service is built after the audio it points to and destroyed
  // before it.
  SoundService sounds{&audio};
  QtMessageHandler previous_ = nullptr;
};

TEST_F(SoundServiceTest, ApplauseIsLoadedOnceUntilItIsPlayed) {
  sounds.preloadApplause();
  sounds.preloadApplause();
  EXPECT_EQ(take(), QStringList{"0: source sounds/applause.wav"});
  sounds.playApplause(true);
  take();
  sounds.preloadApplause();
  EXPECT_EQ(take(), QStringList{"0: source sounds/applause.wav"}) << "loaded again after every win";
}

TEST_F(SoundServiceTest, WinsPlayTheApplauseAtTheirVolume) {
  struct Case {
    const char* name;
    bool preloaded;
    bool clean;
    QStringList want;
  };
  // A preloaded applause for a clean win is only resumed. Every other case stops the player and
  // plays afresh, at volume 1 when clean and 0.4 otherwise.
  const Case cases[] = {
      {"clean win, loaded: starts at once at full volume", true, true, {"0: volume 1", "0: resume"}},
      {"clean win, not loaded", false, true, {"0: volume 1", "0: stop", "0: play sounds/applause.wav"}},
      {"after a hint or a failed check", true, false, {"0: volume 0.4", "0: stop", "0: play sounds/applause.wav"}},
      {"unclean, not loaded", false, false, {"0: volume 0.4", "0: stop", "0: play sounds/applause.wav"}},
  };
  for (const Case& c : cases) {
    // A new audio and service per case, so player numbering and the loaded state start anew each
    // time.
    RecordingAudio fresh;
    SoundService service(&fresh);
    if (c.preloaded) service.preloadApplause();
    fresh.log.clear();
    service.playApplause(c.clean);
    EXPECT_EQ(fresh.log, c.want) << c.name;
    fresh.log.clear();
    service.playApplause(true);
    EXPECT_FALSE(fresh.log.contains("0: resume")) << c.name << ": a played applause is no longer ready";
  }
}

// A failed load writes one debug line and leaves the applause unloaded. The next preload therefore
// loads again, and a play after it resumes.
TEST_F(SoundServiceTest, FailedLoadWritesTheDebugLineAndTriesAgainNextTime) {
  audio.failLoads = true;
  sounds.preloadApplause();
  EXPECT_EQ(g_debugLines, QStringList{"SoundService.preloadApplause: device busy"});
  audio.failLoads = false;
  take();
  sounds.preloadApplause();
  EXPECT_EQ(take(), QStringList{"0: source sounds/applause.wav"});
  sounds.playApplause(true);
  EXPECT_EQ(take(), (QStringList{"0: volume 1", "0: resume"}));
}

// The first preload plays the tock at volume 0. After kTockPrimeMs the service stops it and
// restores volume 1. A second preload adds nothing.
TEST_F(SoundServiceTest, TockIsPrimedSilentlyOncePerRun) {
  QElapsedTimer primed;
  primed.start();
  sounds.preloadTock();
  EXPECT_EQ(take(), (QStringList{"1: volume 0", "1: play sounds/tock.wav"}));
  sounds.preloadTock();
  EXPECT_TRUE(take().isEmpty());
  // The log was just emptied, so two entries mean the delayed stop and volume restore have both
  // arrived.
  ASSERT_EVENTUALLY(audio.log.size() == 2, 5000);
  EXPECT_GE(primed.elapsed(), SoundService::kTockPrimeMs) << "the silent play was stopped before its time";
  EXPECT_EQ(take(), (QStringList{"1: stop", "1: volume 1"}));
}

TEST_F(SoundServiceTest, EachTockRestartsTheSound) {
  sounds.playTock();
  sounds.playTock();
  EXPECT_EQ(take(), (QStringList{"1: stop", "1: play sounds/tock.wav", "1: stop", "1: play sounds/tock.wav"}));
}

// With no audio service every call must simply return. The 80 ms wait lets any delayed priming
// step run, and no debug line may appear.
TEST_F(SoundServiceTest, WithoutAnAudioServiceEverythingIsSilent) {
  SoundService silent(nullptr);
  silent.preloadApplause();
  silent.playApplause(true);
  silent.preloadTock();
  silent.playTock();
  QTest::qWait(80);
  EXPECT_TRUE(g_debugLines.isEmpty());
}

TEST_F(SoundServiceTest, TheRunsServiceUsesTheRegisteredAudio) {
  auto registered = std::make_unique<RecordingAudio>();
  RecordingAudio* recording = registered.get();
  // instance() must play through the audio registered here; the tock goes to player "1", as in the
  // fixture.
  PlatformServices::instance().audio = std::move(registered);
  SoundService::instance().playTock();
  EXPECT_EQ(recording->log, (QStringList{"1: stop", "1: play sounds/tock.wav"}));
  EXPECT_EQ(&SoundService::instance(), &SoundService::instance());
}

// The Qt players find the compiled-in sounds by key, refuse a missing one,
// and stay quiet where the machine has no audio output (as here).
TEST(QtAudio, PlayersLoadTheAssetsAndPlayWithoutFailing) {
  // The registered audio is saved and put back, so the global services are left as they were. The
  // Qt audio that install creates is taken out for local use.
  std::unique_ptr<AudioService> previous = std::move(PlatformServices::instance().audio);
  KivaraHost host;
  host.registeredServices = {"AudioService"};
  installQtPlatformServices(host);
  std::unique_ptr<AudioService> audio = std::move(PlatformServices::instance().audio);
  PlatformServices::instance().audio = std::move(previous);
  ASSERT_NE(audio, nullptr);
  std::unique_ptr<AudioPlayer> player = audio->createPlayer();
  EXPECT_EQ(player->setSource(SoundService::kApplauseKey), std::nullopt);
  EXPECT_EQ(player->setSource(SoundService::kTockKey), std::nullopt);
  // A missing key is refused with a message that names it.
  const std::optional<QString> missing = player->setSource("sounds/none.wav");
  ASSERT_TRUE(missing.has_value());
  EXPECT_TRUE(missing->contains("sounds/none.wav"));
  // These calls only have to return without failing, including resume after stop and play of a
  // missing key.
  player->setVolume(0.4);
  player->play(SoundService::kTockKey);
  player->stop();
  player->resume();
  player->play("sounds/none.wav");
}

}  // namespace
