#include "app/kivara_app.h"

#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include "app/app_routes.h"
#include "app/models/album_session.h"
#include "app/models/saved_game_store.h"
#include "app/background_pool.h"
#include "app/l10n/app_localizations.h"
#include "app/platform/platform_services.h"
#include "app/puzzle/puzzle_engine.h"
#include "app/screens/bug_report_overlay.h"
#include "app/screens/game_screen.h"
#include "app/screens/home_screen.h"
#include "app/screens/import_screen.h"
#include "app/theme/app_theme.h"
#include "app/widgets/navigator.h"
#include "app/widgets/snack_bar.h"

// ---- KivaraApp --------------------------------------------------------------

KivaraApp::KivaraApp(AppStateSetup setup, QWidget* parent) : QWidget(parent), state_(std::move(setup)) {
  setObjectName("kivaraApp");
  if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance())) AppTheme::apply(*application);
  AppLocalizations::registerFor(QLocale(QLocale::English));

  auto* navigator = new Navigator();
  navigator->setObjectName("navigator");
  navigator_ = navigator;
  // The bug-report overlay around the navigator: its button floats over
  // every page and dialog, and its screenshot takes in everything below it.
  // The current game is read only when a report is made.
  auto* pages = new BugReportOverlay(navigator);
  pages->setReproSource([this] { return state_.puzzleEngine().bugRepro(); });
  overlay_ = pages;
  pages_ = pages;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(pages_);

  routes_ = new AppRoutes(state_, *navigator, this);
  // Failed writes of the settings and the exemplars reach the player as
  // failed game saves do, in the snack bar.
  state_.setStoreFailureListener([this](const QString& message) {
    if (SnackBar* bar = navigator_ ? SnackBar::of(navigator_) : nullptr) bar->showMessage(message);
  });
  home_ = routes_->openHome();
  _initLinks();
  connect(qApp, &QCoreApplication::aboutToQuit, this, &KivaraApp::leaveOpenGames);
}

void KivaraApp::leaveOpenGames() {
  if (navigator_ == nullptr) return;
  navigator_->finishTransition();  // a game just left hands its picture over first
  for (GameScreen* screen : navigator_->findChildren<GameScreen*>()) screen->captureAndLeave();
  // Their pictures, made while their pages slide away, are handed over
  // now, and with them their plays: the quit's last writes follow.
  navigator_->finishTransition();
}

QString KivaraApp::unsavedPlayTitle() { return QStringLiteral("Your latest moves are not saved"); }

QString KivaraApp::unsavedPlayText(const std::vector<GameFiles::Unsaved>& unsaved) {
  QStringList games;
  for (const GameFiles::Unsaved& play : unsaved) games.append(playerNameOf(*play.play));
  games.removeDuplicates();
  const QString reason = !unsaved.empty() && unsaved.front().failure
                             ? QStringLiteral(" (%1)").arg(AlbumSession::reasonOf(*unsaved.front().failure))
                             : QString();
  return QStringLiteral("The latest moves of your %1 %2 could not be saved in %3%4.\n\nKeep Kivara open to make the "
                        "folder writable again: the moves are saved as soon as it is. Or quit without them.")
      .arg(games.join(QStringLiteral(", ")), games.size() == 1 ? QStringLiteral("game") : QStringLiteral("games"),
           AlbumSession::folderForPlayer(), reason);
}

QString KivaraApp::keepOpenLabel() { return QStringLiteral("Keep Kivara Open"); }

QString KivaraApp::quitAnywayLabel() { return QStringLiteral("Quit Without These Moves"); }

bool KivaraApp::saveBeforeClosing() {
  AlbumSession* session = state_.albumSessionIfMade();  // none: no game was opened
  if (session == nullptr) {
    leaveOpenGames();
    return true;
  }
  // The game open stays on its screen until its play is on disk or the
  // player chooses to quit without it: its play so far is written first,
  // and only then does it leave (which writes it whole, with its picture).
  if (navigator_) navigator_->finishTransition();
  const bool inGame = session->isOpen();
  if (inGame)
    if (const SavedGameRef play = session->gameInPlay()) state_.savedGames().putPlay(play);
  std::vector<GameFiles::Unsaved> unsaved = session->writeUnsavedPlay();
  if (unsaved.empty()) {
    leaveOpenGames();
    if (inGame) unsaved = session->writeUnsavedPlay();
    if (unsaved.empty()) return true;
  }
  if (_keepsOpen(unsaved)) return false;
  leaveOpenGames();
  return true;
}

bool KivaraApp::_keepsOpen(const std::vector<GameFiles::Unsaved>& unsaved) {
  QMessageBox box(QMessageBox::Warning, unsavedPlayTitle(), unsavedPlayText(unsaved), QMessageBox::NoButton, window());
  box.setObjectName("unsavedPlayBox");
  QPushButton* keep = box.addButton(keepOpenLabel(), QMessageBox::RejectRole);
  keep->setObjectName("keepOpenButton");
  box.addButton(quitAnywayLabel(), QMessageBox::DestructiveRole)->setObjectName("quitAnywayButton");
  box.setDefaultButton(keep);
  box.setEscapeButton(keep);
  box.exec();
  return box.clickedButton() == keep;
}

// The program's window holds the root; a root shown on its own is its window.
void KivaraApp::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (window() != this) window()->installEventFilter(this);  // installed again, it only moves to the front
}

void KivaraApp::closeEvent(QCloseEvent* event) {
  if (!saveBeforeClosing()) return event->ignore();
  QWidget::closeEvent(event);
}

bool KivaraApp::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window() && event->type() == QEvent::Close && !saveBeforeClosing()) {
    event->ignore();
    return true;  // the window stays
  }
  return QWidget::eventFilter(watched, event);
}

Navigator* KivaraApp::navigator() const { return navigator_; }

HomeScreen* KivaraApp::homeScreen() const { return home_; }

KivaraApp::~KivaraApp() {
  // Pages read the shared objects up to their last moment, so they go first.
  delete pages_.data();
  state_.setStoreFailureListener(nullptr);
  state_.dispose();
  // Work still running in the background (thumbnails, album reads, import
  // verdicts) ends here, before the application object that its
  // continuations run on goes.
  backgroundPool().waitForDone();
  QThreadPool::globalInstance()->waitForDone();
}

// The subscription stays for the whole run. The launching link is handed
// over on the next turn of the event loop, as an answer to the request.
void KivaraApp::_initLinks() {
  DeepLinkService* links = PlatformServices::instance().deepLinks.get();
  if (links == nullptr) return;
  runGuarded(navigator_, "Could not receive links", [this, links] {
    QPointer<KivaraApp> self(this);
    links->listen([self](const QString& link) {
      if (self) self->_receiveLink(link, false);
    });
    if (const std::optional<QString> launching = links->initialLink())
      QTimer::singleShot(0, this, [this, link = *launching] { _receiveLink(link, true); });
  });
}

void KivaraApp::_receiveLink(const QString& link, bool launching) {
  runGuarded(navigator_, "Could not open the link", [this, &link] { _handleIncomingUri(link); });
  Q_EMIT linkHandled(link, launching);
}

void KivaraApp::_handleIncomingUri(const QString& link) {
  Navigator* navigator = navigator_;
  if (navigator == nullptr) return;
  // A link longer than any puzzle text is not opened, and the player is told
  // why; the pages stay as they are.
  if (link.size() > kMaxLinkLength) {
    if (SnackBar* bar = SnackBar::of(navigator))
      bar->showMessage(QStringLiteral("This link is too long to open (more than %1 characters).").arg(kMaxLinkLength));
    return;
  }
  navigator->popUntilFirst();
  linkPage_ = routes_->openImport(link);
}
