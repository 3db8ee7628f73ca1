// The application's root, mounted in the program's window: the five shared
// objects every screen reads (AppState), the theme, the text table, the page
// navigator with the home screen at its bottom and the routes between its
// pages, the bug-report overlay around all pages, and the incoming links,
// each of which closes every page above home and opens the import screen
// with the link's text.
#pragma once

#include "app/models/game_files.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include "app/app_state.h"
#include "app/import/text_format_detector.h"

class AppRoutes;
class BugReportOverlay;
class HomeScreen;
class Navigator;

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
  // The routes between the navigator's pages.
  AppRoutes& routes() const { return *routes_; }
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
  // When the window closes, before it goes: the play of the game open and
  // every play not yet in its file get one last write, then the games open
  // leave. When a play still cannot be written, a message box names the
  // games and the folder and offers two ways on: keep Kivara open (the
  // player stays where they were, in the game they play; the play is
  // written once it can be) or quit without those moves. Returns whether
  // the window may close.
  bool saveBeforeClosing();
  // The close box's title, text and buttons.
  static QString unsavedPlayTitle();
  static QString unsavedPlayText(const std::vector<GameFiles::Unsaved>& unsaved);
  static QString keepOpenLabel();
  static QString quitAnywayLabel();

 Q_SIGNALS:
  // A link has been handled; `launching` for the one the program started with.
  void linkHandled(const QString& link, bool launching);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // The close box for plays that cannot be written: whether the player
  // keeps Kivara open.
  bool _keepsOpen(const std::vector<GameFiles::Unsaved>& unsaved);
  void _initLinks();
  void _receiveLink(const QString& link, bool launching);

  AppState state_;
  QPointer<Navigator> navigator_;
  AppRoutes* routes_ = nullptr;
  QPointer<HomeScreen> home_;
  QPointer<QWidget> pages_;
  BugReportOverlay* overlay_ = nullptr;  // pages_, while it exists
  QPointer<QWidget> linkPage_;
};
