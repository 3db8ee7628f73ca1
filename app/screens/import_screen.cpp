/*
 * Lets the player bring in a puzzle as text, by paste, typing, QR scan or an initial text, checks
 * it on a worker and adds it to the album. Each edit restarts reparseTimer_, whose timeout calls
 * _reparse. _reparse starts reading_, which parses and classifies off the UI thread and hands the
 * outcome back into result_. _updateVerdict then shows or hides the verdict rows, preview card and
 * buttons from result_, busyShown_ and asX_. A text longer than kMaxEditableLength is held in
 * longText_ while the field shows only its beginning, so text(), not the field, is what gets
 * parsed and saved.
 */
#include "app/screens/import_screen.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

#include <exception>
#include <functional>
#include <vector>

#include "app/import/coaching_site.h"
#include "app/import/color_map_from_group_map.h"
#include "app/import/imported_game.h"
#include "app/l10n/app_localizations.h"
#include "app/models/saved_game_store.h"
#include "app/platform/platform_services.h"
#include "app/puzzle/puzzle_engine.h"
#include "app/screens/entry_page.h"
#include "app/screens/qr_scan_screen.h"
#include "app/theme/app_theme.h"
#include "app/theme/board_palette.h"
#include "app/widgets/cached_thumbnail.h"
#include "app/widgets/flow_layout.h"
#include "app/widgets/line_icons.h"
#include "app/widgets/navigator.h"
#include "app/widgets/snack_bar.h"

namespace {

constexpr int kMargin = 16;
// The content column grows no wider than this plus its two side margins.
constexpr int kColumnMaxWidth = 720;
constexpr int kPreviewSide = 140;
constexpr int kVerdictIconSize = 18;
constexpr QRgb kFieldFill = 0xFFEDE4D8;  // the filled field, a shade darker than the page

QString _tooLongToImport() {
  return QStringLiteral("This text is too long to import (more than %1 characters).")
      .arg(ImportScreen::kMaxFieldLength);
}

QString _tooLongToType() {
  return QStringLiteral("This text is too long to edit here (more than %1 characters); paste it whole instead.")
      .arg(ImportScreen::kMaxEditableLength);
}

QIcon _icon(LineIcon kind, QRgb rgb, int size = 18) { return makeLineIcon(kind, QColor::fromRgba(rgb), size); }

QPushButton* _button(const QString& text, ButtonKind kind, LineIcon icon, const char* name, QWidget* parent) {
  QPushButton* button = AppTheme::makeButton(text, kind, parent);
  button->setObjectName(name);
  button->setIcon(_icon(icon, kind == ButtonKind::filled ? AppTheme::kOnPrimary : AppTheme::kPrimary));
  button->setIconSize(QSize(18, 18));
  return button;
}

// Empty space of a fixed height that comes and goes with what follows it.
QWidget* _gap(int height, QWidget* parent) {
  auto* gap = new QWidget(parent);
  gap->setFixedHeight(height);
  return gap;
}

}  // namespace

// One line of the verdict: an icon and the text in the same colour, wrapping.
class _VerdictRow : public QWidget {
 public:
  _VerdictRow(LineIcon icon, QRgb colour, const QString& text, const char* name, QWidget* parent) : QWidget(parent) {
    setObjectName(name);
    auto* iconLabel = new QLabel(this);
    iconLabel->setPixmap(_icon(icon, colour, kVerdictIconSize).pixmap(kVerdictIconSize, kVerdictIconSize));
    iconLabel->setFixedSize(kVerdictIconSize, kVerdictIconSize);
    text_ = AppTheme::makeLabel(text, AppTheme::kBodyPixelSize, colour, this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Top-aligned, so the icon stays beside the first line when the text wraps.
    row->addWidget(iconLabel, 0, Qt::AlignTop);
    row->addWidget(text_, 1);
  }
  void setText(const QString& text) { text_->setText(text); }
  QString text() const { return text_->text(); }

 private:
  QLabel* text_;
};

namespace {

// The clue grid of a parsed puzzle: regions in their colours, the long
// diagonals tinted on an X board, thin cell lines, heavy region borders and
// the clues. It repaints only when one of its inputs changes.
class _CluePreview : public QWidget {
 public:
  explicit _CluePreview(QWidget* parent) : QWidget(parent) {
    setObjectName("cluePreview");
    setFixedSize(kPreviewSide, kPreviewSide);
  }

  void setPuzzle(const std::vector<int>& clues, const std::vector<int>& groups, bool isX) {
    // Unchanged inputs return early, skipping the colour map and the repaint.
    if (clues == clues_ && groups == groups_ && isX == isX_) return;
    clues_ = clues;
    groups_ = groups;
    isX_ = isX;
    colours_ = colorMapFromGroupMap(groups_);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Nothing is drawn unless both lists have at least 81 entries, the cells indexed below.
    if (clues_.size() < 81 || groups_.size() < 81) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = qMin(width(), height());
    // The cell side is a ninth of the shorter side: 140 px gives about 15.56 px.
    const double c = s / 9;
    p.fillRect(QRectF(0, 0, s, s), Qt::white);
    for (int cell = 0; cell < 81; ++cell) {
      const int region = groups_[cell];
      // A region outside the colour map, such as a negative one, falls back to index 0; other
      // regions take their colour modulo 4.
      const int colour = region >= 0 && region < static_cast<int>(colours_.size()) ? colours_[region] % 4 : 0;
      p.fillRect(QRectF(cell % 9 * c, cell / 9 * c, c, c),
                 QColor::fromRgba(board_colors::kPreviewRegionPalette[colour]));
    }
    if (isX_) {
      const QColor tint = withOpacity(board_colors::kPreviewDiagonal, 0.4);
      for (int i = 0; i < 9; ++i) {
        // Cell (i, i) lies on the main diagonal, and (8 − i, i) on the other.
        p.fillRect(QRectF(i * c, i * c, c, c), tint);
        p.fillRect(QRectF((8 - i) * c, i * c, c, c), tint);
      }
    }
    p.setPen(QPen(QColor::fromRgba(board_colors::kThinLine), 0.5));
    // Ten lines each way draw the edges of nine cells, the outer ones included.
    for (int i = 0; i <= 9; ++i) {
      p.drawLine(QPointF(i * c, 0), QPointF(i * c, s));
      p.drawLine(QPointF(0, i * c), QPointF(s, i * c));
    }
    const QPen border(QColor::fromRgba(board_colors::kThickLine), 1.8);
    p.setPen(border);
    for (int cell = 0; cell < 81; ++cell) {
      const int row = cell / 9, col = cell % 9;
      // A heavy line goes on a cell's right or lower edge only where the neighbour is in another
      // region. The last column and row get none, as the frame drawn below covers them.
      if (col < 8 && groups_[cell] != groups_[cell + 1])
        p.drawLine(QPointF((col + 1) * c, row * c), QPointF((col + 1) * c, (row + 1) * c));
      if (row < 8 && groups_[cell] != groups_[cell + 9])
        p.drawLine(QPointF(col * c, (row + 1) * c), QPointF((col + 1) * c, (row + 1) * c));
    }
    p.setBrush(Qt::NoBrush);
    // Inset by half the 1.8 pen width, so the whole frame stroke falls inside the widget.
    p.drawRect(QRectF(0.9, 0.9, s - 1.8, s - 1.8));
    QFont font(AppTheme::kFontFamily);
    font.setBold(true);
    // Digits are 62% of a cell and at least 1 px tall: a 15.56 px cell gives 10 px.
    font.setPixelSize(qMax(1, qRound(0.62 * c)));
    p.setFont(font);
    p.setPen(QColor::fromRgba(board_colors::kGivenDigit));
    // A clue of 0 is an empty cell and draws no digit.
    for (int cell = 0; cell < 81; ++cell)
      if (clues_[cell] != 0)
        p.drawText(QRectF(cell % 9 * c, cell / 9 * c, c, c), Qt::AlignCenter, QString::number(clues_[cell]));
  }

 private:
  std::vector<int> clues_;
  std::vector<int> groups_;
  std::vector<int> colours_;
  bool isX_ = false;
};

}  // namespace

namespace detail {

// The field: monospaced, three to six lines tall as its text grows. Text
// is laid out whole on every edit, which for a text of a megabyte takes
// about a second, so typing stops at ImportScreen::kMaxEditableLength and
// a longer text (a game file with its history) can only come in as one
// paste, after which the field is read-only until the next paste replaces
// it. Nothing longer than ImportScreen::kMaxFieldLength comes in at all. A
// refused paste or keystroke changes nothing and `refused` says why (a
// cut-off puzzle text would be a different text); a paste that fits is
// announced by `pasted`, after the text changed.
class PuzzleField : public QPlainTextEdit {
 public:
  // When unset, a refusal still changes nothing but shows no message.
  std::function<void(const QString&)> refused;
  // Lets the screen parse a taken paste at once instead of waiting for the debounce.
  std::function<void()> pasted;
  std::function<void(const QString&)> pastedLong;  // the whole text a paste would make

  explicit PuzzleField(QWidget* parent) : QPlainTextEdit(parent) {
    setObjectName("importField");
    setPlaceholderText(QStringLiteral("Paste a puzzle here…"));
    QFont font("DejaVu Sans Mono");
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(13);
    setFont(font);
    setWordWrapMode(QTextOption::WrapAnywhere);
    setTabChangesFocus(true);
    setStyleSheet(QString("QPlainTextEdit { background: %1; border: none; border-radius: 8px; padding: 8px; }"
                          "QPlainTextEdit:focus { border: 2px solid %2; padding: 6px; }")
                      .arg(QColor::fromRgba(kFieldFill).name(), QColor::fromRgba(AppTheme::kPrimary).name()));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
      // Checked on every change: the field turns read-only while it shows only a part or holds
      // more than kMaxEditableLength characters, and becomes editable again when a shorter text
      // replaces it.
      setReadOnly(showsPart_ || length() > ImportScreen::kMaxEditableLength);
      _fitHeight();
    });
    _fitHeight();
  }

  // characterCount includes the document's closing paragraph separator, hence the 1 taken off; an
  // empty field gives 0.
  int length() const { return document()->characterCount() - 1; }

  // Shows the text, or for a text too long to edit only its beginning
  // (laying out megabytes would hold up the window for seconds); read-only
  // then.
  void showText(const QString& text) {
    // Set before setPlainText, so the textChanged handler it triggers already sees whether only a
    // part is shown.
    showsPart_ = text.size() > ImportScreen::kMaxEditableLength;
    setPlainText(showsPart_ ? text.left(kShownPart) + QStringLiteral("\u2026") : text);
  }

 protected:
  void insertFromMimeData(const QMimeData* source) override {
    const QString text = source->text();
    // The length after the paste: 100 characters with 20 selected, and 50 pasted, gives 130.
    const int after = length() - textCursor().selectedText().size() + text.size();
    if (after > ImportScreen::kMaxFieldLength) {
      if (refused) refused(_tooLongToImport());
      return;
    }
    // A text too long to edit is never laid out here: the screen takes it
    // whole and the field shows its beginning.
    if (after > ImportScreen::kMaxEditableLength && pastedLong) {
      // The field's own text is short (at most kMaxEditableLength), so the
      // whole text is the pasted one with that text around it, put together
      // in one pass; a paste into an empty or wholly selected field is the
      // pasted text itself, not copied.
      const QTextCursor cursor = textCursor();
      const QString current = toPlainText();
      const qsizetype start = cursor.selectionStart(), end = cursor.selectionEnd();
      // A selection from start to end covers the whole text, so the pasted text alone is the
      // result.
      if (start == 0 && end == current.size()) {
        pastedLong(text);
        return;
      }
      QString whole;
      whole.reserve(current.size() - (end - start) + text.size());
      // The text before the selection, then the pasted text, then the text after it; with no
      // selection, start equals end and the paste goes in at the cursor.
      whole.append(QStringView(current).first(start)).append(text).append(QStringView(current).sliced(end));
      pastedLong(whole);
      return;
    }
    // Reached for a paste within the editable limit, or for a longer one when no pastedLong
    // handler is set.
    QPlainTextEdit::insertFromMimeData(source);
    if (pasted) pasted();
  }
  void keyPressEvent(QKeyEvent* event) override {
    // Only a key that types a printable character counts, so Backspace, arrows and shortcuts
    // always pass.
    const bool inserts = !event->text().isEmpty() && event->text()[0].isPrint();
    // A selection passes at the limit because typing replaces it; a read-only field is left to the
    // base class.
    if (inserts && !isReadOnly() && !textCursor().hasSelection() && length() >= ImportScreen::kMaxEditableLength) {
      if (refused) refused(_tooLongToType());
      return;
    }
    QPlainTextEdit::keyPressEvent(event);
  }
  void resizeEvent(QResizeEvent* event) override {
    QPlainTextEdit::resizeEvent(event);
    _fitHeight();
  }

 private:
  static constexpr int kShownPart = 2000;
  bool showsPart_ = false;

  // Visual lines of the text, counted only as far as the tallest field.
  void _fitHeight() {
    int lines = 0;
    // Counting stops at 6 lines, so a long text is not walked to its end; a block with no layout
    // yet counts as one line.
    for (QTextBlock block = document()->begin(); block.isValid() && lines < 6; block = block.next())
      lines += block.layout() && block.layout()->lineCount() > 0 ? block.layout()->lineCount() : 1;
    // An empty field is 3 lines tall, and a text of 10 visual lines is capped at 6.
    lines = qBound(3, lines, 6);
    const QMargins margins = contentsMargins();
    // The text lines, plus the document margin on both sides, the contents margins and the frame
    // width above and below.
    const int height = lines * fontMetrics().lineSpacing() + qCeil(2 * document()->documentMargin()) + margins.top() +
                       margins.bottom() + 2 * frameWidth();
    // Only a changed height is set, so a repeated call leaves the widget's size alone.
    if (height != this->height()) setFixedHeight(height);
  }
};

}  // namespace detail

// The preview card: the puzzle's picture (a saved game's thumbnail, else its
// clue grid) beside the rows of what was found.
class _PreviewCard : public QWidget {
 public:
  static constexpr int kMaxRows = 6;  // Format, Variant, Difficulty, Clues and the two answers

  _PreviewCard(ThumbnailCache& thumbnails, QWidget* parent) : QWidget(parent), thumbnails_(thumbnails) {
    setObjectName("previewCard");
    clues_ = new _CluePreview(this);
    auto* rows = new QVBoxLayout();
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    for (int i = 0; i < kMaxRows; ++i) {
      QLabel* row = AppTheme::makeLabel(QString(), 12, AppTheme::kMutedText, this);
      row->setObjectName("previewRow");
      // Rich text, so the name and the value below can have their own colours.
      row->setTextFormat(Qt::RichText);
      rowLabels_.push_back(row);
      rows->addWidget(row);
    }
    rows->addStretch(1);
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(12, 12, 12, 12);
    layout_->setSpacing(16);
    layout_->addWidget(clues_, 0, Qt::AlignTop);
    layout_->addLayout(rows, 1);
  }

  void setResult(const ImportResult& result) {
    const ParsedPuzzle& parsed = result.parsed;
    _showPicture(parsed);
    std::vector<std::pair<QString, QString>> rows;
    rows.emplace_back("Format", parsed.format);
    rows.emplace_back("Variant", variantName(parsed.mapType, parsed.adjType));
    if (parsed.savedGame) {
      // A saved game carries its own difficulty and gets no Clues row.
      rows.emplace_back("Difficulty", label(parsed.savedGame->difficulty()));
    } else {
      if (result.difficulty) {
        const bool hasLabel = result.classification && !result.classification->label.isEmpty();
        // The classifier's label is used when it is non-empty; otherwise the difficulty level's
        // label.
        rows.emplace_back("Difficulty", hasLabel ? result.classification->label : label(*result.difficulty));
      }
      rows.emplace_back("Clues", QString::number(parsed.nClues()));
    }
    // "Solvable without guessing" appears only under a unique solution, so a plain puzzle yields
    // at most six rows: Format, Variant, Difficulty, Clues and the two answers.
    if (result.classification) {
      rows.emplace_back("Unique solution", result.classification->unique ? "yes" : "no");
      if (result.classification->unique)
        rows.emplace_back("Solvable without guessing", result.classification->solvableWithoutGuessing() ? "yes" : "no");
    }
    const QString labelColour = QColor::fromRgba(AppTheme::kMutedText).name();
    const QString valueColour = QColor::fromRgba(AppTheme::kBrown).name();
    for (size_t i = 0; i < rowLabels_.size(); ++i) {
      QLabel* row = rowLabels_[i];
      // Labels past the rows found are hidden; a result with 4 rows hides the last 2.
      row->setVisible(i < rows.size());
      if (i >= rows.size()) continue;
      // A plain-text copy of the row is kept in a property beside the rich text.
      row->setProperty("rowText", rows[i].first + ":  " + rows[i].second);
      // Both parts are HTML-escaped, since the label renders rich text and the format and labels
      // come from the parsed data.
      row->setText(QString("<span style=\"color:%1\">%2:&nbsp;&nbsp;</span><b style=\"color:%3\">%4</b>")
                       .arg(labelColour, rows[i].first.toHtmlEscaped(), valueColour, rows[i].second.toHtmlEscaped()));
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(AppTheme::kQueueBadge));
    p.drawRoundedRect(rect(), 12, 12);
  }

 private:
  void _showPicture(const ParsedPuzzle& parsed) {
    if (parsed.savedGame) {
      clues_->hide();
      // The thumbnail is created on the first saved game and inserted at index 0, ahead of the
      // hidden clue grid; later saved games reuse it.
      if (!thumbnail_) {
        thumbnail_ = new CachedThumbnail(thumbnails_, parsed.savedGame, this);
        thumbnail_->setObjectName("previewThumbnail");
        thumbnail_->setFixedSize(kPreviewSide, kPreviewSide);
        layout_->insertWidget(0, thumbnail_, 0, Qt::AlignTop);
      } else {
        thumbnail_->setGame(parsed.savedGame);
      }
      thumbnail_->show();
      return;
    }
    if (thumbnail_) {
      // A plain puzzle deletes the thumbnail, so the next saved game creates a new one.
      delete thumbnail_;
      thumbnail_ = nullptr;
    }
    clues_->setPuzzle(parsed.clues, parsed.groupMap, parsed.adjType == SudokuAdjType::xSudoku);
    clues_->show();
  }

  ThumbnailCache& thumbnails_;
  QHBoxLayout* layout_;
  _CluePreview* clues_;
  CachedThumbnail* thumbnail_ = nullptr;
  std::vector<QLabel*> rowLabels_;
};

QString variantName(SudokuMapType mapType, SudokuAdjType adjType) {
  // Any map type other than square is named Irregular; irregular with xSudoku gives "Irregular X".
  QString name = mapType == SudokuMapType::square ? QStringLiteral("Square") : QStringLiteral("Irregular");
  if (adjType == SudokuAdjType::xSudoku) name += QStringLiteral(" X");
  return name;
}

ImportScreen::ImportScreen(PuzzleEngine& engine, SavedGameStore& store, ThumbnailCache& thumbnails,
                           std::optional<QString> initialText, QWidget* parent)
    : QWidget(parent), engine_(engine), store_(store), thumbnails_(thumbnails), initialText_(std::move(initialText)) {
  setObjectName("importScreen");
  setPageColour(this, AppTheme::kPageBackground);
  QWidget* bar = makeBackBar(this, "Import Puzzle", "importBack");

  auto* column = new QWidget();
  column->setMaximumWidth(kColumnMaxWidth + 2 * kMargin);
  auto* rows = new QVBoxLayout(column);
  rows->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  rows->setSpacing(0);

  auto* buttons = new QWidget(column);
  auto* wrap = new FlowLayout(buttons, 12, 8);
  QPushButton* paste = _button("Paste from clipboard", ButtonKind::filled, LineIcon::clipboard, "paste", buttons);
  QPushButton* scan = _button("Scan QR", ButtonKind::outlined, LineIcon::qrScanner, "scanQr", buttons);
  QPushButton* image = _button("From image", ButtonKind::outlined, LineIcon::imageSearch, "fromImage", buttons);
  QPushButton* manual = _button("Enter manually", ButtonKind::outlined, LineIcon::gridNine, "enterManually", buttons);
  for (QPushButton* button : {paste, scan, image, manual}) wrap->addWidget(button);
  connect(paste, &QPushButton::clicked, this, [this] { _pasteFromClipboard(); });
  connect(scan, &QPushButton::clicked, this, [this] { _scanQr(); });
  connect(image, &QPushButton::clicked, this, [this] { _pickImage(); });
  connect(manual, &QPushButton::clicked, this, [this] { Q_EMIT manualEntryRequested(); });
  rows->addWidget(buttons);
  rows->addSpacing(12);

  const QString formats =
      QStringLiteral("Formats: ") + QStringList{"81-char string", QString::fromUtf8(kCoachingSite.name) + " link",
                                                ".sdk/.ss grid",  "CSV",
                                                "kivara:// link", ".kvrjson"}
                                        .join(", ");
  QLabel* formatsLine = AppTheme::makeLabel(formats, 11, withOpacity(AppTheme::kMutedText, 0.9).rgba(), column);
  formatsLine->setObjectName("formatsLine");
  rows->addWidget(formatsLine);
  rows->addSpacing(12);

  field_ = new detail::PuzzleField(column);
  field_->refused = [this](const QString& why) { _showMessage(why); };
  field_->pasted = [this] { _flushPendingParse(); };
  field_->pastedLong = [this](const QString& text) { _takeText(text, false); };
  // Edits start or restart the debounce. Text set by _setFieldText skips it, because that caller
  // parses at once.
  connect(field_, &QPlainTextEdit::textChanged, this, [this] {
    if (!settingText_) reparseTimer_.start();
  });
  rows->addWidget(field_);
  rows->addSpacing(16);

  reparseTimer_.setSingleShot(true);
  reparseTimer_.setInterval(kReparseDelayMs);
  // Single-shot and restarted on every edit, so the parse runs kReparseDelayMs after the last
  // change, on the field's text at that moment.
  connect(&reparseTimer_, &QTimer::timeout, this, [this] { _reparse(field_->toPlainText()); });
  busyTimer_.setSingleShot(true);
  busyTimer_.setInterval(kBusyShownAfterMs);
  // The busy rows appear only if the reading is still running kBusyShownAfterMs after it began, so
  // a quick reading never flashes them.
  connect(&busyTimer_, &QTimer::timeout, this, [this] {
    if (!reading_.running()) return;
    busyShown_ = true;
    _updateVerdict(text());
  });

  unknownRow_ = new _VerdictRow(LineIcon::question, AppTheme::kDestructive, "Could not detect a puzzle format.",
                                "unknownFormatRow", column);
  readingRow_ =
      new _VerdictRow(LineIcon::info, AppTheme::kExemplarFrame, "Reading the game file\u2026", "readingRow", column);
  preview_ = new _PreviewCard(thumbnails_, column);
  previewGap_ = _gap(16, column);
  errorRow_ = new _VerdictRow(LineIcon::blocked, AppTheme::kDestructive, QString(), "errorRow", column);
  tryXGap_ = _gap(8, column);
  tryX_ = _button("Try as X-Sudoku", ButtonKind::outlined, LineIcon::close, "tryAsX", column);
  connect(tryX_, &QPushButton::clicked, this, [this] {
    // The pending debounce is stopped first, so it cannot reparse the same text without X
    // afterwards.
    reparseTimer_.stop();
    _reparse(text(), true);
  });
  xInfoGap_ = _gap(8, column);
  xInfoRow_ = new _VerdictRow(LineIcon::info, AppTheme::kExemplarFrame,
                              "Interpreted as X-Sudoku (diagonals constrained).", "xInfoRow", column);
  addGap_ = _gap(16, column);
  add_ = _button("Add to Album", ButtonKind::filled, LineIcon::addToAlbum, "addToAlbum", column);
  connect(add_, &QPushButton::clicked, this, [this] { _addToAlbum(); });
  rows->addWidget(unknownRow_);
  rows->addWidget(readingRow_);
  rows->addWidget(preview_);
  rows->addWidget(previewGap_);
  rows->addWidget(errorRow_);
  rows->addWidget(tryXGap_);
  rows->addWidget(tryX_, 0, Qt::AlignLeft);
  rows->addWidget(xInfoGap_);
  rows->addWidget(xInfoRow_);
  rows->addWidget(addGap_);
  rows->addWidget(add_, 0, Qt::AlignLeft);
  rows->addStretch(1);

  layOutScrollingPage(this, bar, column);

  // With blank text, no verdict row, preview or button is shown.
  _updateVerdict(QString());
  // The camera service gets ready meanwhile, so "Scan QR" opens its camera
  // at once.
  if (CameraScanService* camera = PlatformServices::instance().cameraScan.get()) camera->prepare();
}

// The full text when the field shows only its beginning; otherwise the field's own text.
QString ImportScreen::text() const { return longText_ ? *longText_ : field_->toPlainText(); }

void ImportScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The initial text is taken only once, on the first show.
  if (initialTextRead_ || !initialText_) return;
  initialTextRead_ = true;
  // After the first frame, so that the page appears before the classifier runs.
  QTimer::singleShot(0, this, [this] { _takeText(*initialText_, false); });
}

namespace {

// Runs on a worker: the text parsed with a detector of its own and, when it
// is a puzzle, classified on the worker's handle.
std::optional<ImportResult> _readText(PuzzleFFI& work, const QString& text, bool asX) {
  // A new detector is made on each call, since this runs on a worker.
  std::optional<ParsedPuzzle> parsed = TextFormatDetector().parse(text);
  // Only a normal puzzle is turned into X; a puzzle that is already X stays as parsed.
  if (asX && parsed && parsed->adjType == SudokuAdjType::normal) parsed = parsed->asXSudoku();
  return parsed ? std::optional<ImportResult>(classifyParsedOn(work, *parsed)) : std::nullopt;
}

}  // namespace

void ImportScreen::_reparse(const QString& text, bool asX, bool fromScan) {
  asX_ = asX;
  // Trying X keeps fromScan_, so a scanned puzzle read again as X still counts as scanned.
  if (!asX) fromScan_ = fromScan;
  // An add that was waiting for the earlier reading is dropped, since it belonged to another text.
  addWhenRead_ = false;
  result_.reset();
  // A text too long to type (a game file with its history, megabytes) says
  // at once that it is being read; a puzzle's reading only once it takes long.
  busyShown_ = text.size() > kMaxEditableLength && !TextFormatDetector::sizeProblem(text);
  busyTimer_.start();
  reading_.start([text, asX](PuzzleFFI& work) { return _readText(work, text, asX); },
                 [this, text](std::optional<ImportResult> result) {
                   busyTimer_.stop();
                   busyShown_ = false;
                   result_ = std::move(result);
                   _updateVerdict(text);
                   // An Add pressed during the reading goes ahead now, against the new result.
                   if (addWhenRead_) {
                     addWhenRead_ = false;
                     _addToAlbum();
                   }
                 });
  // While the reading runs and busyShown_ is unset, this only disables Try as X and Add, leaving
  // the last verdict on show.
  _updateVerdict(text);
}

void ImportScreen::_flushPendingParse() {
  // Nothing is waiting: the text was already parsed or its reading is under way.
  if (!reparseTimer_.isActive()) return;
  reparseTimer_.stop();
  _reparse(text());
}

void ImportScreen::_updateVerdict(const QString& text) {
  if (reading_.running() && !busyShown_) {
    // The verdict before stays on show for a moment, but nothing acts on it.
    tryX_->setEnabled(false);
    add_->setEnabled(false);
    return;
  }
  const bool reading = reading_.running();
  const bool blank = text.trimmed().isEmpty();
  readingRow_->setVisible(reading);
  if (reading)
    readingRow_->setText(text.size() > kMaxEditableLength ? QStringLiteral("Reading the game file\u2026")
                                                          : QStringLiteral("Checking the puzzle\u2026"));
  // The unknown-format row shows only for non-blank text with no result after the reading ends.
  // Its text is the detector's size message when there is one.
  unknownRow_->setVisible(!blank && !result_ && !reading);
  if (!blank && !result_ && !reading)
    unknownRow_->setText(
        TextFormatDetector::sizeProblem(text).value_or(QStringLiteral("Could not detect a puzzle format.")));
  const bool shown = result_.has_value();
  const bool hasError = shown && result_->error.has_value();
  preview_->setVisible(shown);
  previewGap_->setVisible(shown);
  if (shown) preview_->setResult(*result_);
  errorRow_->setVisible(hasError);
  if (hasError) errorRow_->setText(*result_->error);
  // X is offered only for a failed plain puzzle, never for a saved game or a puzzle that is
  // already X.
  const bool offerX = hasError && !result_->parsed.savedGame && result_->parsed.adjType == SudokuAdjType::normal;
  tryXGap_->setVisible(offerX);
  tryX_->setVisible(offerX);
  // Re-enabled here after the early return above disabled it during a reading.
  tryX_->setEnabled(true);
  // The X note shows only when an X reading succeeded with a difficulty.
  const bool interpretedAsX = shown && asX_ && !hasError && result_->difficulty.has_value();
  xInfoGap_->setVisible(interpretedAsX);
  xInfoRow_->setVisible(interpretedAsX);
  addGap_->setVisible(shown);
  add_->setVisible(shown);
  // Add is visible with any result but works only for an accepted one.
  add_->setEnabled(shown && result_->accepted());
}

void ImportScreen::_setFieldText(const QString& text) {
  reparseTimer_.stop();
  // settingText_ keeps the textChanged handler from restarting the debounce during setPlainText.
  settingText_ = true;
  // Only a text over kMaxEditableLength is held apart; a shorter one clears longText_, and the
  // field then holds the whole text.
  longText_ = text.size() > kMaxEditableLength ? std::optional<QString>(text) : std::nullopt;
  field_->showText(text);
  settingText_ = false;
}

bool ImportScreen::_takeText(const QString& text, bool fromScan) {
  // A text over kMaxFieldLength leaves the page unchanged and returns false.
  if (text.size() > kMaxFieldLength) {
    _showMessage(_tooLongToImport());
    return false;
  }
  _setFieldText(text);
  _reparse(text, false, fromScan);
  return true;
}

void ImportScreen::_pasteFromClipboard() {
  const QString text = QGuiApplication::clipboard()->text();
  // A clipboard with no text leaves the page as it is.
  if (text.isEmpty()) return;
  _takeText(text, false);
}

void ImportScreen::_scanQr() {
  // The scan may finish after the page is gone; the QPointer makes the callback do nothing then,
  // as it does for no text or an empty one.
  QPointer<ImportScreen> self(this);
  scanQrPuzzle(this, [self](std::optional<QString> text) {
    if (!self || !text || text->isEmpty()) return;
    self->_takeText(*text, true);
  });
}

void ImportScreen::_pickImage() {
  FileSelectionService* picker = PlatformServices::instance().fileSelection.get();
  if (!picker) return;
  QPointer<ImportScreen> self(this);
  const std::optional<QString> path =
      picker->pickFile(this, "Choose a picture of a puzzle", "Images (*.png *.jpg *.jpeg *.bmp *.gif *.webp)");
  // The picker may return after the page has been deleted.
  if (!path || !self) return;
  // A file's reported size can be wrong (a pipe, a growing file), so the
  // read itself is bounded too.
  const QString tooLarge =
      QStringLiteral("This picture is too large to open (more than %1 MB).").arg(kMaxImageBytes / (1024 * 1024));
  QFile file(*path);
  if (!file.open(QIODevice::ReadOnly)) {
    _showMessage(QStringLiteral("Could not open that image."));
    return;
  }
  // The reported size is checked first, so a large file is refused without being read.
  if (file.size() > kMaxImageBytes) {
    _showMessage(tooLarge);
    return;
  }
  // One byte past the limit is requested, so a file that grew beyond it shows up as kMaxImageBytes
  // + 1 bytes.
  const QByteArray bytes = file.read(kMaxImageBytes + 1);
  if (bytes.size() > kMaxImageBytes) {
    _showMessage(tooLarge);
    return;
  }
  // An empty read counts as a file that could not be opened.
  if (bytes.isEmpty()) {
    _showMessage(QStringLiteral("Could not open that image."));
    return;
  }
  // Only the bytes are emitted.
  Q_EMIT imagePicked(bytes);
}

void ImportScreen::_addToAlbum() {
  // A pending edit is parsed first, so the add never acts on a verdict for older text.
  _flushPendingParse();
  if (reading_.running()) {
    // Deferred: the reading's callback calls _addToAlbum again once result_ is set.
    addWhenRead_ = true;
    return;
  }
  // adding_ keeps a second press from adding the puzzle again while a save is in flight.
  if (!result_ || result_->error || !result_->difficulty || adding_) return;
  // A press that reaches the page while it is already giving way adds nothing.
  if (const Navigator* navigator = Navigator::of(this); navigator && !navigator->holds(this)) return;
  adding_ = true;
  try {
    // A scan takes precedence over the format; a kvrjson file counts as imported, and any other
    // text as pasted.
    const PuzzleOrigin origin = fromScan_                             ? PuzzleOrigin::qrCode
                                : result_->parsed.format == "kvrjson" ? PuzzleOrigin::imported
                                                                      : PuzzleOrigin::paste;
    // The engine's handle before the build; a different handle afterwards is taken as the engine
    // now holding the new puzzle.
    const PuzzleFFI* played = engine_.ffi();
    // The stored text is text(), the whole text even when the field shows only part of it.
    const SavedGameRef game = buildImportedGame(*result_, engine_, origin, text());
    if (!game) {
      _showMessage(QStringLiteral("Could not build the puzzle — import failed."));
      adding_ = false;
      return;
    }
    // Success is told once the file is written; a failure leaves the page
    // as it was, to be tried again.
    const std::optional<QString> refused =
        store_.save(game, [self = QPointer(this), game](const std::optional<QString>& failure) {
          // The write may finish after the page is gone; the QPointer drops the callback then.
          if (self) self->_saved(game, failure);
        });
    // The engine holds the new puzzle from now on, whatever the write does.
    if (engine_.ffi() != played) Q_EMIT loadedForPlay(game);
    // A save refused at once follows the same path as one that fails later.
    if (refused) _saved(game, refused);
  } catch (const std::exception& error) {
    // adding_ is cleared so the add can be tried again.
    adding_ = false;
    _showMessage(QStringLiteral("Could not add the puzzle: ") + QString::fromUtf8(error.what()));
  }
}

void ImportScreen::_saved(const SavedGameRef& game, const std::optional<QString>& failure) {
  adding_ = false;
  if (failure) {
    _showMessage(QStringLiteral("Could not save the puzzle: ") + *failure);
    return;
  }
  // The new game becomes the exemplar of its map type, adjacency and difficulty.
  store_.setExemplar(game->mapType(), game->adjType(), game->difficulty(), game->uuid());
  _showMessage(
      AppLocalizations::of().importImportedAs(label(game->difficulty()), variantName(game->mapType(), game->adjType())));
  Q_EMIT addedToAlbum(game);
}

void ImportScreen::_showMessage(const QString& message) {
  // Without a snack bar above this page, the message is dropped.
  if (SnackBar* snackBar = SnackBar::of(this)) snackBar->showMessage(message);
}
