/*
 * Builds the home page's four kind rows and runs the start-up chain that follows the first painted
 * frame. _rebuild refills every row from the saved-game store and the puzzle queues, and runs
 * again whenever either store emits changed. paintEvent starts _startUp once. Control then passes
 * along _startUp, _afterAlbumLoad, _afterQueueLoad and _endStartUp, each waiting for the previous
 * future through _whenDone, while _tryStep turns a thrown step into a log line. countsSettled_ is
 * shared by the chain and _rebuild: until it is set, a kind with no games shows no count.
 */
#include "app/screens/home_screen.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

#include "app/app_state.h"
#include "app/app_version.h"
#include "app/background_pool.h"
#include "app/l10n/app_localizations.h"
#include "app/models/puzzle_queue_store.h"
#include "app/models/saved_game_store.h"
#include "app/models/stored_files.h"
#include "app/screens/difficulty_screen.h"
#include "app/theme/app_theme.h"
#include "app/widgets/app_bar_button.h"
#include "app/widgets/navigator.h"
#include "app/widgets/snack_bar.h"

namespace {

constexpr int kKindThumbnail = 56;

void _log(const QString& line) { qDebug().noquote() << line; }

// Runs one start-up step; a failure is logged and the start-up goes on.
bool _tryStep(const QString& step, const std::function<void()>& run) {
  try {
    run();
    return true;
  } catch (const std::exception& e) {
    _log("Start-up: " + step + " failed: " + QString::fromUtf8(e.what()));
  } catch (...) {
    _log("Start-up: " + step + " failed");
  }
  // The result tells the caller whether the step ran to its end, and so whether the values it was
  // to set can be used.
  return false;
}

// Calls `next` on the UI thread once `future` has finished, with the
// failure's text, or none when it succeeded. The steps run on the
// application object, which outlives the work; nothing runs once `context`
// is gone.
void _whenDone(QFuture<void> future, QObject* context, std::function<void(std::optional<QString>)> next) {
  // Each outcome becomes one optional: success gives none, a std::exception its what() text, and
  // anything else "unknown error". The last continuation calls next only if the QPointer still
  // sees context.
  finishedOnUiThread(future)
      .then(qApp, [] { return std::optional<QString>(); })
      .onFailed(qApp, [](const std::exception& e) { return std::optional<QString>(QString::fromUtf8(e.what())); })
      .onFailed(qApp, [] { return std::optional<QString>("unknown error"); })
      .then(qApp, [guard = QPointer(context), next = std::move(next)](std::optional<QString> failure) {
        if (guard) next(std::move(failure));
      });
}

}  // namespace

// Display order; rows_ and readyLabels_ are filled in the same order, and _rebuild indexes all
// three with the same i.
const std::array<HomeScreen::Kind, 4> HomeScreen::kKinds = {{
    {"Square", SudokuMapType::square, SudokuAdjType::normal},
    {"Square X", SudokuMapType::square, SudokuAdjType::xSudoku},
    {"Irregular", SudokuMapType::irregular, SudokuAdjType::normal},
    {"Irregular X", SudokuMapType::irregular, SudokuAdjType::xSudoku},
}};

HomeScreen::HomeScreen(AppState& state, QWidget* parent) : QWidget(parent), state_(state) {
  setObjectName("homeScreen");
  setPageBackground(this);

  auto* bar = new QWidget(this);
  AppTheme::setAppBar(bar);
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(16, 0, 4, 0);
  barRow->setSpacing(4);
  barRow->addWidget(new AppBarTitle(kBetaTitle(), bar), 1);
  QToolButton* import = makeAppBarButton(LineIcon::arrowIntoTray, "Import puzzle", bar);
  import->setObjectName("homeImport");
  connect(import, &QToolButton::clicked, this, [this] {
    runGuarded(this, "Could not open the import screen", [this] { Q_EMIT importRequested(); });
  });
  QToolButton* settings = makeAppBarButton(LineIcon::gear, QString(), bar);
  settings->setObjectName("homeSettings");
  connect(settings, &QToolButton::clicked, this, [this] {
    runGuarded(this, "Could not open the settings", [this] { Q_EMIT settingsRequested(); });
  });
  barRow->addWidget(import);
  barRow->addWidget(settings);

  for (const Kind& kind : kKinds) {
    auto* row = new AlbumRow(state_, kKindThumbnail, QFont::Bold);
    row->setTitle(kind.label);
    QLabel* ready = AppTheme::makeLabel(QString(), 14, AppTheme::kStrongText, row);
    ready->setWordWrap(false);
    ready->setObjectName("readyCount");
    row->addTrailing(ready);
    row->addTrailing(makeChevron(row));
    // kind refers to an element of the static kKinds array, so the captured reference stays valid
    // for the whole run.
    connect(row, &AlbumRow::tapped, this, [this, &kind] { _onKindTapped(kind); });
    rows_.push_back(row);
    readyLabels_.push_back(ready);
  }

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(bar);
  column->addWidget(makeAlbumList(rows_, this), 1);

  // The first build reads the album, then the queues.
  connect(&state_.savedGames(), &SavedGameStore::changed, this, &HomeScreen::_rebuild);
  // A game file too large to read is missing from the rows: the player is
  // told which, where the games are counted.
  connect(&state_.savedGames(), &SavedGameStore::gameFilesTooLarge, this,
          [this](const QStringList& fileNames) { _tellSkipped(tooLargeText(fileNames)); });
  connect(&state_.savedGames(), &SavedGameStore::gameFilesUnreadable, this,
          [this](const QStringList& fileNames) { _tellSkipped(unreadableText(fileNames)); });
  connect(&state_.queues(), &PuzzleQueueStore::changed, this, &HomeScreen::_rebuild);
  // A first fill before any store has loaded; the rows fill in as the stores emit changed.
  _rebuild();
}

void HomeScreen::_rebuild() {
  const SavedGameStore& album = state_.savedGames();
  const PuzzleQueueStore& queues = state_.queues();
  const AppLocalizations& texts = AppLocalizations::of();
  for (std::size_t i = 0; i < kKinds.size(); ++i) {
    const Kind& kind = kKinds[i];
    // Ready puzzles are summed over every difficulty level of the kind: queue depths 3, 0 and 2
    // give 5. A total of 0 leaves the label empty and hidden.
    int ready = 0;
    for (int level = 0; level < kDifficultyCount; ++level)
      ready += queues.depth(kind.mapType, kind.adjType, static_cast<SudokuDifficulty>(level));
    rows_[i]->setGame(album.typeExemplarFor(kind.mapType, kind.adjType));
    const int games = album.kindCount(kind.mapType, kind.adjType);
    // A kind with games always shows its count. A kind with none shows an empty line until
    // countsSettled_, since the seeding may still give it games.
    rows_[i]->setSubtitle(games > 0 || countsSettled_ ? texts.gameListSavedGamesCount(games) : QString());
    // Only the kind tapped last is marked; before any tap no row is.
    rows_[i]->setSelected(lastChosenKind_ == std::pair(kind.mapType, kind.adjType));
    readyLabels_[i]->setText(ready > 0 ? texts.gameListQueueReady(ready) : QString());
    readyLabels_[i]->setVisible(ready > 0);
  }
}

namespace {

// "a.kvrjson, b.kvrjson and 2 more": the first of the files named.
QString _namesOf(const QStringList& fileNames) {
  // With kTooLargeNamesShown at 2 and five files a to e, this gives "a, b and 3 more"; two files
  // or fewer are all named.
  QString names = fileNames.mid(0, HomeScreen::kTooLargeNamesShown).join(QStringLiteral(", "));
  if (fileNames.size() > HomeScreen::kTooLargeNamesShown)
    names += QStringLiteral(" and %1 more").arg(fileNames.size() - HomeScreen::kTooLargeNamesShown);
  return names;
}

}  // namespace

QString HomeScreen::tooLargeText(const QStringList& fileNames) {
  // The limit is shown in whole MiB, the result of integer division.
  const QString bound = QStringLiteral("%1 MiB").arg(kMaxStoredGameBytes / (1024 * 1024));
  if (fileNames.size() == 1)
    return QStringLiteral("The game file %1 is larger than %2 and was not loaded.").arg(fileNames[0], bound);
  return QStringLiteral("%1 game files are larger than %2 and were not loaded: %3.")
      .arg(fileNames.size())
      .arg(bound, _namesOf(fileNames));
}

QString HomeScreen::unreadableText(const QStringList& fileNames) {
  if (fileNames.size() == 1)
    return QStringLiteral("The game file %1 could not be read as a game and was not loaded.").arg(fileNames[0]);
  return QStringLiteral("%1 game files could not be read as games and were not loaded: %2.")
      .arg(fileNames.size())
      .arg(_namesOf(fileNames));
}

void HomeScreen::_tellSkipped(const QString& text) {
  if (SnackBar* bar = SnackBar::of(this)) bar->showMessage(text, kTooLargeMessageMs);
}

void HomeScreen::_onKindTapped(const Kind& kind) {
  lastChosenKind_ = std::pair(kind.mapType, kind.adjType);
  _rebuild();
  runGuarded(this, "Could not open the levels", [this, &kind] { Q_EMIT levelsRequested(kind.mapType, kind.adjType); });
}

void HomeScreen::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  // Only the first paint starts the chain; later repaints return here.
  if (firstFrameDrawn_) return;
  firstFrameDrawn_ = true;
  // Runs once the frame being painted is on screen.
  QTimer::singleShot(0, this, [this] {
    Q_EMIT firstFrameDrawn();
    _startUp();
  });
}

// The steps follow one another; each waits for the one before it. Every
// continuation runs only while this screen exists.
void HomeScreen::_startUp() {
  std::optional<QFuture<void>> albumLoad;
  // Both store accessors are reached inside the guarded step, so an exception from either is
  // logged like a failed load, and the chain goes on to the queues with albumLoaded false.
  if (!_tryStep("loading the album", [this, &albumLoad] {
        state_.savedGames();
        state_.queues();
        albumLoad = state_.savedGames().load();
      }))
    return _afterAlbumLoad(false);
  // Reached only when the step ran through, so albumLoad was set by load() and can be
  // dereferenced.
  _whenDone(*albumLoad, this, [this](std::optional<QString> failure) {
    if (failure) _log("Start-up: could not load the album: " + *failure);
    _afterAlbumLoad(!failure);
  });
}

void HomeScreen::_afterAlbumLoad(bool albumLoaded) {
  std::optional<QFuture<void>> queueLoad;
  if (!_tryStep("loading the puzzle queues", [this, &queueLoad] { queueLoad = state_.queues().load(); }))
    return _afterQueueLoad(albumLoaded);
  _whenDone(*queueLoad, this, [this, albumLoaded](std::optional<QString> failure) {
    if (failure) _log("Start-up: could not load the puzzle queues: " + *failure);
    _afterQueueLoad(albumLoaded);
  });
}

void HomeScreen::_afterQueueLoad(bool albumLoaded) {
  // The workers start whatever the loads did, so the queues are filled even after a failed read.
  _tryStep("starting the queue workers", [this] { state_.queues().startWorkers(); });
  if (!albumLoaded) {
    _log("Start-up: the album was not read, so it is not seeded");
    return _endStartUp();
  }
  std::optional<QFuture<void>> seeding;
  if (!_tryStep("seeding the album", [this, &seeding] { seeding = state_.queues().seedAlbum(state_.savedGames()); }))
    return _endStartUp();
  // The seeding has chosen its games and the album counts them already,
  // while their files are still being written.
  _settleCounts();
  _whenDone(*seeding, this, [this](std::optional<QString> failure) {
    if (failure) _log("Start-up: could not seed the album: " + *failure);
    _endStartUp();
  });
}

void HomeScreen::_settleCounts() {
  // A second call, such as the one from _endStartUp after a seeding, returns here without
  // rebuilding.
  if (countsSettled_) return;
  countsSettled_ = true;
  _rebuild();
}

void HomeScreen::_endStartUp() {
  // This also settles the counts when the chain ended before any seeding.
  _settleCounts();
  startUpDone_ = true;
  Q_EMIT startUpDone();
}
