// The game's two sounds: the applause of a win and the short tock of the
// answer check latching. One service for the whole run, over the platform's
// audio service. Nothing here is awaited and no failure reaches the caller:
// a sound that cannot play leaves the game silent.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

class AudioPlayer;
class AudioService;

class SoundService : public QObject {
 public:
  static constexpr const char* kApplauseKey = "sounds/applause.wav";
  static constexpr const char* kTockKey = "sounds/tock.wav";
  static constexpr double kCleanWinVolume = 1.0;
  static constexpr double kOtherWinVolume = 0.4;
  static constexpr int kTockPrimeMs = 50;

  // The run's one service, made at first use over the registered audio
  // service; it and its players live as long as the program.
  static SoundService& instance();

  // A service over the given audio service (tests pass a fake); without one
  // every operation is silent.
  explicit SoundService(AudioService* audio);
  ~SoundService() override;

  // Loads the applause ahead of a win; nothing while it is loaded and unplayed.
  void preloadApplause();
  // Full volume for a clean win, 0.4 otherwise. A clean win starts the
  // loaded applause at once; any other plays it from the start.
  void playApplause(bool clean);
  // Plays the tock once, silently, so that the first audible one starts
  // without the delay of a first load. Once per run.
  void preloadTock();
  // Plays the tock from its start, cutting off one still sounding.
  void playTock();

 private:
  std::unique_ptr<AudioPlayer> applausePlayer_;
  bool applauseReady_ = false;
  std::unique_ptr<AudioPlayer> tockPlayer_;
  bool tockPrimed_ = false;
};
