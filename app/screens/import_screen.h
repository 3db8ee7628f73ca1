// The import screen, the door through which puzzles from outside the album
// come in: text typed or pasted into the field, read from the clipboard,
// scanned from a QR code or handed over by an incoming link. The text is
// read and classified, the verdict and a preview of the puzzle shown, and
// an accepted puzzle added to the album, after which the page gives way to
// the game list of the new game.
//
// Typing is read once the user pauses (kReparseDelayMs), so a keystroke in
// a long text never waits for the parsers and the classifier; a paste, a
// scan and a link's text are read at once, and "Add to Album" first reads
// any text still waiting and adds once its verdict is in, so it never acts
// on a stale verdict. Every text is read and classified on a worker (a
// damaged puzzle can keep the classifier's brute force busy for seconds); a
// newer text, or leaving the screen, cancels the reading before it. The
// screen says it is reading when the reading is a game file too long to type
// or takes longer than kBusyShownAfterMs; until then the previous verdict
// stays on show with "Add to Album" and "Try as X-Sudoku" disabled. The field
// holds at most kMaxFieldLength characters, and typing stops at
// kMaxEditableLength: a longer text (a game file with its history) comes in
// as one paste and is not edited in the field, which shows only its
// beginning.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <optional>

#include "app/import/background_verdict.h"
#include "app/import/import_classification.h"
#include "app/import/text_format_detector.h"
#include "app/models/saved_game.h"
#include "app/puzzle/puzzle_types.h"

class PuzzleEngine;
class QPushButton;
class SavedGameStore;
class ThumbnailCache;
class _PreviewCard;
namespace detail { class PuzzleField; }
class _VerdictRow;

class ImportScreen : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kReparseDelayMs = 300;
  static constexpr int kBusyShownAfterMs = 150;
  static constexpr int kMaxFieldLength = TextFormatDetector::kMaxGameFileLength;
  static constexpr int kMaxEditableLength = TextFormatDetector::kMaxTextLength;
  // A picked picture larger than this is not read.
  static constexpr qint64 kMaxImageBytes = 32 * 1024 * 1024;

  // `initialText` (an incoming link's text) is put into the field and read
  // once the page has been shown.
  ImportScreen(PuzzleEngine& engine, SavedGameStore& store, ThumbnailCache& thumbnails,
               std::optional<QString> initialText = std::nullopt, QWidget* parent = nullptr);

  // The verdict on the text last read; none when nothing was recognised.
  const std::optional<ImportResult>& result() const { return result_; }
  bool isAsX() const { return asX_; }
  bool isFromScan() const { return fromScan_; }
  bool isAdding() const { return adding_; }
  // Typed text waits for the user's pause.
  bool hasPendingParse() const { return reparseTimer_.isActive(); }
  // The text is being read on a worker (result() is none meanwhile).
  bool isReading() const { return reading_.running(); }
  QString text() const;

 Q_SIGNALS:
  // A picture was picked and read (at most kMaxImageBytes): the photo crop
  // screen opens from here.
  void imagePicked(const QByteArray& imageBytes);
  // "Enter manually": the grid editor opens from here.
  void manualEntryRequested();
  // The puzzle read was saved as `game` (its file written) and made its
  // slot's exemplar: the page gives way to the game list that shows it.
  void addedToAlbum(const SavedGameRef& game);
  // The puzzle saved as `game` is also the current game's now (building it
  // loaded it into the engine): its play belongs to that album game. Told
  // as the save starts, before the file is written: a game played keeps a
  // save that fails.
  void loadedForPlay(const SavedGameRef& game);


 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void _reparse(const QString& text, bool asX = false, bool fromScan = false);
  void _flushPendingParse();
  void _setFieldText(const QString& text);
  // Puts text from outside into the field and reads it at once; false when
  // it is too long for the field (the user is told why).
  bool _takeText(const QString& text, bool fromScan);
  void _pasteFromClipboard();
  void _scanQr();
  void _pickImage();
  void _addToAlbum();
  // The save's outcome: the slot's exemplar, "Imported as …" and the game
  // list once the file is written; "Could not save the puzzle: …" else.
  void _saved(const SavedGameRef& game, const std::optional<QString>& failure);
  void _updateVerdict(const QString& text);
  void _showMessage(const QString& message);

  PuzzleEngine& engine_;
  SavedGameStore& store_;
  ThumbnailCache& thumbnails_;
  std::optional<QString> initialText_;
  bool initialTextRead_ = false;

  detail::PuzzleField* field_;
  std::optional<ImportResult> result_;
  bool asX_ = false;
  bool adding_ = false;
  bool fromScan_ = false;
  bool settingText_ = false;  // the field's text is being set by the screen, not typed
  // A text too long to edit, which the field shows only the beginning of.
  std::optional<QString> longText_;
  BackgroundVerdict reading_{this};
  bool busyShown_ = false;     // the reading row is on show in place of the verdict
  bool addWhenRead_ = false;   // "Add to Album" was pressed while the text was being read
  QTimer reparseTimer_;
  QTimer busyTimer_;

  _VerdictRow* unknownRow_;
  _VerdictRow* readingRow_;
  _PreviewCard* preview_;
  QWidget* previewGap_;
  _VerdictRow* errorRow_;
  QWidget* tryXGap_;
  QPushButton* tryX_;
  QWidget* xInfoGap_;
  _VerdictRow* xInfoRow_;
  QWidget* addGap_;
  QPushButton* add_;
};

// "Square" or "Irregular", followed by " X" for the diagonal rule.
QString variantName(SudokuMapType mapType, SudokuAdjType adjType);
