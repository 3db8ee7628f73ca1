#include "app/app_root.h"

#include <QApplication>
#include <QDebug>
#include <QLocale>
#include <QTimer>
#include <QVBoxLayout>

#include "app/l10n/app_texts.h"
#include "app/models/album_session.h"
#include "app/models/app_settings.h"
#include "app/models/saved_game_store.h"
#include "app/models/thumbnail_cache.h"
#include "app/platform/platform_services.h"
#include "app/puzzle/puzzle_engine.h"
#include "app/screens/bug_report_form.h"
#include "app/screens/bug_report_overlay.h"
#include "app/screens/game_list_screen.h"
#include "app/screens/game_screen.h"
#include "app/screens/home_screen.h"
#include "app/screens/import_screen.h"
#include "app/screens/new_game.h"
#include "app/theme/app_theme.h"
#include "app/widgets/navigator.h"
#include "app/widgets/snack_bar.h"

// ---- AppState ---------------------------------------------------------------

AppState::AppState(AppStateSetup setup) : setup_(std::move(setup)) {}

AppState::~AppState() { dispose(); }

template <typename T, typename Make>
T& AppState::_read(std::unique_ptr<T>& slot, Object which, Make make) {
  if (!slot) {
    slot = make();
    created_.push_back(which);
  }
  return *slot;
}

PuzzleEngine& AppState::puzzleEngine() {
  return _read(puzzleEngine_, Object::puzzleEngine, [] { return std::make_unique<PuzzleEngine>(); });
}

SavedGameStore& AppState::savedGames() {
  return _read(savedGames_, Object::savedGames, [this] {
    auto store = std::make_unique<SavedGameStore>();
    QObject::connect(store.get(), &SavedGameStore::exemplarsSaveFailed, store.get(), [this](const QString& reason) {
      _reportStoreFailure(QStringLiteral("Could not save the album: ") + reason);
    });
    return store;
  });
}

AppSettings& AppState::settings() {
  return _read(settings_, Object::settings, [this] {
    auto settings = std::make_unique<AppSettings>();
    QObject::connect(settings.get(), &AppSettings::saveFailed, settings.get(), [this](const QString& reason) {
      _reportStoreFailure(QStringLiteral("Could not save the settings: ") + reason);
    });
    return settings;
  });
}

void AppState::_reportStoreFailure(const QString& message) const {
  qDebug().noquote() << message;
  if (storeFailureListener_) storeFailureListener_(message);
}

PuzzleQueueStore& AppState::queues() {
  return _read(queues_, Object::queues, [this] { return std::make_unique<PuzzleQueueStore>(setup_.queues); });
}

ThumbnailCache& AppState::thumbnails() {
  return _read(thumbnails_, Object::thumbnails, [] { return std::make_unique<ThumbnailCache>(); });
}

AlbumSession& AppState::albumSession() {
  if (!albumSession_) albumSession_ = std::make_unique<AlbumSession>(puzzleEngine(), savedGames(), thumbnails());
  return *albumSession_;
}

// The album and the settings hold nothing to release but themselves.
void AppState::dispose() {
  albumSession_.reset();
  if (thumbnails_) thumbnails_->dispose();
  thumbnails_.reset();
  if (queues_) queues_->dispose();
  queues_.reset();
  settings_.reset();
  savedGames_.reset();
  if (puzzleEngine_) puzzleEngine_->dispose();
  puzzleEngine_.reset();
  created_.clear();
}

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

  installAlbumScreens();
  GameScreen::setImportAction([](QWidget* context) {
    AppState* state = appStateOf(context);
    Navigator* navigator = Navigator::of(context);
    if (state != nullptr && navigator != nullptr) openImportScreen(*navigator, *state, std::nullopt);
  });
  // Failed writes of the settings and the exemplars reach the player as
  // failed game saves do, in the snack bar.
  state_.setStoreFailureListener([this](const QString& message) {
    if (SnackBar* bar = navigator_ ? SnackBar::of(navigator_) : nullptr) bar->showMessage(message);
  });
  home_ = new HomeScreen(state_);
  navigator->push(home_);
  _initLinks();
  connect(qApp, &QCoreApplication::aboutToQuit, this, &KivaraApp::leaveOpenGames);
}

void KivaraApp::leaveOpenGames() {
  if (navigator_ == nullptr) return;
  for (GameScreen* screen : navigator_->findChildren<GameScreen*>()) screen->captureAndLeave();
}

Navigator* KivaraApp::navigator() const { return navigator_; }

HomeScreen* KivaraApp::homeScreen() const { return home_; }

KivaraApp::~KivaraApp() {
  // Pages read the shared objects up to their last moment, so they go first.
  delete pages_.data();
  state_.setStoreFailureListener(nullptr);
  state_.dispose();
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
  linkPage_ = openImportScreen(*navigator, state_, link);
}

void runGuarded(QWidget* context, const QString& failure, const std::function<void()>& action) {
  QString reason;
  try {
    action();
    return;
  } catch (const std::exception& e) {
    reason = QString::fromUtf8(e.what());
  } catch (...) {
    reason = "unknown error";
  }
  const QString message = failure + ": " + reason;
  qDebug().noquote() << message;
  if (SnackBar* bar = SnackBar::of(context)) bar->showMessage(message);
}

// ---- Pages the shell opens that other screens provide ----------------------

QWidget* openImportScreen(Navigator& navigator, AppState& state, const std::optional<QString>& initialText) {
  return pushImportScreen(&navigator, state.puzzleEngine(), state.savedGames(), state.thumbnails(), initialText);
}
