// The undo and redo stacks of an album game. A game made in memory holds its
// entries; a game read from its file leaves them in the file, remembering
// only where they stand there and a signature of the rest of the file, and
// builds them when the game is opened. So a long history costs the album no
// memory, and a game saved again without being opened copies its stacks'
// text back unchanged.
#pragma once

#include <QMutex>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/models/game_file_text.h"
#include "app/models/stored_files.h"
#include "app/puzzle/undo_entry.h"

class GameHistory {
 public:
  struct Stacks {
    std::vector<UndoEntryRef> undo;
    std::vector<UndoEntryRef> redo;
  };

  // Where a stored history stands: the game file, its size and the
  // signature of its bytes outside the stacks when they were found, and the
  // stacks' spans (none for an absent or empty-by-default stack).
  struct Location {
    QString path;
    qsizetype fileSize = 0;
    std::size_t fingerprint = 0;
    StackSpans spans;
  };

  // The two stacks as JSON array texts, as they stand in the game file.
  struct StoredText {
    std::string undo;
    std::string redo;
  };

  // A stored history's file as it held the history when its game was
  // opened: where the stacks stand, and the file's content read whole, or
  // else the file itself held open. Building the history and copying its
  // text read it there, so a write that replaces the file meanwhile (the
  // autosave's, a save-back's) changes nothing they read.
  struct Source {
    Location at;
    QByteArray read;                             // the whole file, when it was read
    std::shared_ptr<const HeldStoredFile> file;  // else the file held open
  };
  using SourceRef = std::shared_ptr<const Source>;

  explicit GameHistory(Stacks stacks) : state_(std::move(stacks)) {}
  explicit GameHistory(Location location) : state_(std::move(location)) {}
  // A history whose older part is still being built: `base` gives those
  // stacks, waiting for them (it is called once, where the entries are
  // first asked for), and `top` holds the steps made since, which go on top
  // of its undo steps; once steps were made, the redo steps are those of
  // `top`. `source`, when given, is the file the base is built from: the
  // history's text is then copied from there and written without waiting
  // for the base.
  using Base = std::function<Stacks()>;
  GameHistory(Base base, Stacks top, SourceRef source = nullptr)
      : state_(Pending{std::move(base), std::move(top), std::move(source)}) {}

  // The entries, built from the file for a stored history (once per call:
  // each opening reads the file again). A stored history that can no longer
  // be read back, or whose file no longer holds this game as it was read,
  // gives two empty stacks, says so in the log and, given `failure`, puts
  // the reason there; the file is left as it is.
  Stacks open(QString* failure = nullptr) const;
  // The entries of a stored history from its source, as open builds them.
  // `failure` receives why they could not be built whole, and `changed` is
  // set when that is because the source no longer holds the game as it was
  // read: no damage of the history, which is elsewhere now.
  static Stacks build(const Source& source, QString* failure = nullptr, bool* changed = nullptr);
  // The source of a stored history whose game was just read whole from
  // `read`; null for a held history.
  SourceRef sourceIn(QByteArray read) const;
  // For a stored history whose file still holds the game as it was read,
  // told as open tells it (the file's size and its bytes outside the
  // stacks) but reading only those few bytes: the file, held open from
  // then on. Null when the file changed, and for a held history.
  SourceRef holdIfUnchanged() const;
  // The same for the file `at`; `digest`, when given, receives the digest
  // of its bytes outside the stacks (digestOutsideStacks).
  static SourceRef holdIfUnchanged(Location at, std::string* digest = nullptr);

  // The stacks' text in the file for a stored history, byte for byte; none
  // for a held history or one still being built. Throws
  // std::runtime_error when the file no longer holds them: whatever stands
  // there now is newer than this copy, and writing this game with other
  // stacks would put an older game over it.
  std::optional<StoredText> storedText() const;
  // For a history still being built from a source: the text of its older
  // part there, copied without building it, and the steps made since.
  struct PendingText {
    StoredText base;
    Stacks top;
  };
  std::optional<PendingText> pendingText() const;
  // The steps made on top of a history still being built; none for any
  // other history.
  std::optional<Stacks> topWhileBuilding() const;

  // The history at one look (a write may store it in its file at any
  // moment): its entries held, where it stands in its file, or the steps
  // made on top of an older part still being built, with the file that part
  // is built from (null when no file is).
  struct Building {
    Stacks top;
    SourceRef source;
  };
  using State = std::variant<Stacks, Location, Building>;
  State state() const;

  // Whether the entries are left in the game file rather than held.
  bool inFile() const { return _location().has_value(); }
  // Whether the older part is still to be built: asking for the entries
  // then waits for it.
  bool building() const;
  // The size of the file a stored history stands in; 0 for a held one.
  qsizetype fileSize() const;

  // After the game's file has been written again with these same stacks:
  // from now on the history stands there, and held entries are let go.
  // Every write of a game records this, so a history never believes its
  // stacks stand where an earlier write of the file put them.
  void storedAt(Location location) const;

 private:
  struct Pending {
    Base base;
    Stacks top;
    SourceRef source;
  };

  std::optional<Location> _location() const;
  // The entries of a history still being built, once built; from then on
  // they are held.
  Stacks _built(Pending pending) const;

  mutable QMutex mutex_;
  mutable std::variant<Stacks, Location, Pending> state_;
};

using GameHistoryRef = std::shared_ptr<const GameHistory>;
