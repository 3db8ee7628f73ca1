// The application's root, mounted in the program's window: the five shared
// objects every screen reads, the theme, the text table, the page navigator
// with the home screen at its bottom, the bug-report overlay around all
// pages, and the incoming links, each of which closes every page above home
// and opens the import screen with the link's text.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/import/text_format_detector.h"
#include "app/models/puzzle_queue_store.h"
#include "app/puzzle/puzzle_types.h"

class AlbumSession;
class AppSettings;
class BugReportOverlay;
class HomeScreen;
class Navigator;
class PuzzleEngine;
class SavedGameStore;
class ThumbnailCache;

// What the root's shared objects are made with; tests replace the queue
// store's harvest.
struct AppStateSetup {
  PuzzleQueueStoreSetup queues;
};

// The five shared objects, one each for the whole run. Each is created the
// first time any code reads it, so they come into being in the order of first
// use (the home screen reads the album, then the queues; its thumbnails the
// cache; the current game and the settings wait for the first screen that
// needs them). The settings file is read when the settings are created, so no
// reader ever sees defaults in place of stored values.
class AppState {
 public:
  // The objects in the order the root provides them; they are disposed in
  // the reverse order.
  enum class Object { puzzleEngine, savedGames, settings, queues, thumbnails };

  explicit AppState(AppStateSetup setup = {});
  ~AppState();  // disposes
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  PuzzleEngine& puzzleEngine();
  SavedGameStore& savedGames();
  AppSettings& settings();
  PuzzleQueueStore& queues();
  ThumbnailCache& thumbnails();
  // The album game open in the current game, made of three of the objects
  // above (it reads them when it is first read) and disposed before them.
  AlbumSession& albumSession();

  // Receives "Could not save the settings: <reason>" and "Could not save the
  // album: <reason>" when a settings or exemplars write fails (once until a
  // write succeeds again); the root shows them in the snack bar.
  void setStoreFailureListener(std::function<void(const QString&)> listener) {
    storeFailureListener_ = std::move(listener);
  }

  // The objects created so far, in the order they were created.
  const std::vector<Object>& creationOrder() const { return created_; }

  // Disposes and deletes the objects created, the last provided first: the
  // thumbnails, then the queues (their workers stopped and pending queue
  // writes finished), the settings, the album, and the current game (a
  // generation still running cancelled). The root calls it when it goes,
  // after its pages; reading an object afterwards makes a new one.
  void dispose();

 private:
  template <typename T, typename Make>
  T& _read(std::unique_ptr<T>& slot, Object which, Make make);
  void _reportStoreFailure(const QString& message) const;

  AppStateSetup setup_;
  std::function<void(const QString&)> storeFailureListener_;
  std::vector<Object> created_;
  std::unique_ptr<PuzzleEngine> puzzleEngine_;
  std::unique_ptr<SavedGameStore> savedGames_;
  std::unique_ptr<AppSettings> settings_;
  std::unique_ptr<PuzzleQueueStore> queues_;
  std::unique_ptr<ThumbnailCache> thumbnails_;
  std::unique_ptr<AlbumSession> albumSession_;
};

class KivaraApp : public QWidget {
  Q_OBJECT

 public:
  // Applies the theme and registers the English text table, builds the
  // navigator with the home screen, then subscribes to the deep-link service
  // (when the host registered one) and asks it for the launching link, which
  // is handled once the event loop runs.
  explicit KivaraApp(AppStateSetup setup = {}, QWidget* parent = nullptr);
  // Deletes the pages first, then disposes the shared objects.
  ~KivaraApp() override;

  AppState& state() { return state_; }
  // The app's one navigator; null only before it is built.
  Navigator* navigator() const;
  HomeScreen* homeScreen() const;
  // What fills the root: the navigator, inside the bug-report overlay.
  BugReportOverlay* pages() const { return pages_ ? overlay_ : nullptr; }
  // The page the last link opened while it is open, else null.
  QWidget* linkPage() const { return linkPage_; }

  // The longest link opened: no puzzle text is longer.
  static constexpr int kMaxLinkLength = TextFormatDetector::kMaxTextLength;

  // One incoming link: every page and dialog above home closes (a game
  // screen closed this way returns no board picture), then the import screen
  // opens with the link's full text. A link that comes before the navigator
  // exists is dropped; one longer than kMaxLinkLength is not opened, and the
  // snack bar says so.
  void _handleIncomingUri(const QString& link);

  // Every game open on a game screen leaves as its back button leaves it,
  // board picture included, so the album saves its play. Runs when the
  // program is about to quit, while the window still exists.
  void leaveOpenGames();

 Q_SIGNALS:
  // A link has been handled; `launching` for the one the program started with.
  void linkHandled(const QString& link, bool launching);

 private:
  void _initLinks();
  void _receiveLink(const QString& link, bool launching);

  AppState state_;
  QPointer<Navigator> navigator_;
  QPointer<HomeScreen> home_;
  QPointer<QWidget> pages_;
  BugReportOverlay* overlay_ = nullptr;  // pages_, while it exists
  QPointer<QWidget> linkPage_;
};

// Runs one screen action so that nothing it throws reaches the event loop:
// a failure is written to the debug log and shown as "<failure>: <reason>"
// in the snack bar of the navigator around `context`.
void runGuarded(QWidget* context, const QString& failure, const std::function<void()>& action);

// ---- Pages the shell opens that other screens provide ----------------------

// Pushes the import screen with `initialText` (none from the import button,
// the link's full text from an incoming link) on `navigator`; the page
// pushed, or null when there is no import screen to open.
QWidget* openImportScreen(Navigator& navigator, AppState& state, const std::optional<QString>& initialText);
