/*
 * Reads back what the app has saved in its games folder, for tests that check what was written.
 * albumOnDisk loads every game through the saved-game store. gameOnDisk reads one game file by
 * uuid and joins its play journal into it when the join succeeds.
 */
#include "tests/app/support/album_on_disk.h"

#include <QCoreApplication>
#include <QTest>

#include <nlohmann/json.hpp>

#include "app/models/games_folder.h"
#include "app/models/play_journal.h"
#include "app/models/saved_game_store.h"
#include "app/models/stored_files.h"

namespace kivara::test {

// The store loads asynchronously. The wait is capped at 60 s, and a load still running then gives
// an empty list. processEvents lets the signals queued by the finished load reach the store before
// games() is read.
std::vector<SavedGameRef> albumOnDisk() {
  SavedGameStore store;
  QFuture<void> loaded = store.load();
  if (!QTest::qWaitFor([&] { return loaded.isFinished(); }, 60000)) return {};
  QCoreApplication::processEvents();
  return store.games();
}

// Returns null when the file cannot be read. It also returns null when neither the joined text nor
// the file alone parses to a game. Only the joined text is checked against the uuid.
SavedGameRef gameOnDisk(const QString& uuid) {
  const QString base = gamesFolderPath() + "/" + uuid;
  const StoredFileRead file = readStoredFile(base + ".kvrjson", kMaxStoredGameBytes);
  if (file.status != StoredFileRead::Status::read) return nullptr;
  QByteArray text = file.bytes;
  const StoredFileRead journal = readStoredFile(base + kPlayJournalSuffix, kMaxStoredGameBytes);
  if (journal.status == StoredFileRead::Status::read) {
    JoinedPlay joined = joinPlayJournal(std::string_view(file.bytes.constData(), file.bytes.size()),
                                        std::string_view(journal.bytes.constData(), journal.bytes.size()));
    if (joined.outcome == JoinedPlay::Outcome::joined) text = std::move(joined.text);
  }
  try {
    auto game = std::make_shared<const SavedGame>(SavedGame::fromJson(nlohmann::ordered_json::parse(text.begin(), text.end())));
    if (game->uuid() != uuid) throw std::runtime_error("another game");
    return game;
  } catch (const std::exception&) {
    // Equal texts mean the journal was absent or added nothing, so the file itself has already
    // failed and there is nothing else to try.
    if (text == file.bytes) return nullptr;
    // The joined text is not the game: a start keeps the file.
    try {
      return std::make_shared<const SavedGame>(
          SavedGame::fromJson(nlohmann::ordered_json::parse(file.bytes.begin(), file.bytes.end())));
    } catch (const std::exception&) {
      return nullptr;
    }
  }
}

}  // namespace kivara::test
