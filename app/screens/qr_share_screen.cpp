/*
 * Turns an album game into a share link and shows it as a QR code on a white card, with the link
 * as wrapped, selectable text and a copy button below. extractSharedGrid restores the game's
 * puzzle bytes into a temporary PuzzleFFI and reads each of the 81 cells' given digit and group.
 * sharePayloadOf encodes that grid together with the game's types, and drawShareCode renders any
 * text with libqrencode into an image. The screen computes the payload once in its constructor and
 * shows an error label when that throws. Otherwise the card, the text and _copyLink all use that
 * one string.
 */
#include "app/screens/qr_share_screen.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include <qrencode.h>

#include <exception>
#include <memory>

#include "app/import/share_payload.h"
#include "app/puzzle/puzzle_ffi.h"
#include "app/screens/entry_page.h"
#include "app/screens/import_screen.h"
#include "app/theme/app_theme.h"
#include "app/widgets/line_icons.h"
#include "app/widgets/navigator.h"
#include "app/widgets/snack_bar.h"

namespace {

// The gap between the card's rounded edge and the code on every side; the card's fixed size adds
// it twice to kCodeSize.
constexpr int kCardPadding = 16;
constexpr int kCardRadius = 12;
// The widest the content column grows; the constructor adds 48 to it for the column's two 24 px
// side margins.
constexpr int kColumnMaxWidth = 520;
// Qt resource path of the icon drawn over the code's middle; if it fails to load, the code is
// drawn without an icon.
constexpr const char* kIconAsset = ":/assets/app_icon_64.png";

// The code at the device's pixel density, so its modules stay sharp.
class _QrCodeView : public QWidget {
 public:
  // Fixed at kCodeSize logical pixels so the card's padding around it comes out exact; the image
  // itself is built lazily on the first paint.
  _QrCodeView(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    setObjectName("qrCode");
    setFixedSize(QrShareScreen::kCodeSize, QrShareScreen::kCodeSize);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const qreal ratio = devicePixelRatioF();
    // The image is rebuilt only on the first paint or when the pixel ratio changes. At ratio 2 the
    // code is drawn at qRound(240 × 2) = 480 pixels and tagged with ratio 2, so drawImage shows it
    // at 240 logical pixels.
    if (image_.isNull() || image_.devicePixelRatio() != ratio) {
      image_ = drawShareCode(text_, qRound(QrShareScreen::kCodeSize * ratio));
      image_.setDevicePixelRatio(ratio);
    }
    // A null image means the text did not fit a QR code: nothing is painted, the card stays plain
    // white, and each later paint tries again.
    if (image_.isNull()) return;
    QPainter(this).drawImage(0, 0, image_);
  }

 private:
  QString text_;
  QImage image_;
};

// The white card with rounded corners the code sits on.
class _QrCard : public QWidget {
 public:
  explicit _QrCard(QWidget* parent) : QWidget(parent) { setObjectName("qrCard"); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // Paints its own antialiased white rounded rectangle over the whole widget instead of using a
    // stylesheet background.
    p.drawRoundedRect(rect(), kCardRadius, kCardRadius);
  }
};

// The link as selectable text, broken anywhere (a link has no spaces) and
// exactly as tall as its lines.
class _PayloadText : public QTextEdit {
 public:
  _PayloadText(const QString& text, QWidget* parent) : QTextEdit(parent) {
    setObjectName("payloadText");
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrapMode(QTextOption::WrapAnywhere);
    setStyleSheet("QTextEdit { background: transparent; border: none; }");
    QFont font("DejaVu Sans Mono");
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(11);
    setFont(font);
    QPalette colours = palette();
    colours.setColor(QPalette::Text, withOpacity(AppTheme::kMutedText, 0.8));
    setPalette(colours);
    document()->setDocumentMargin(0);
    setPlainText(text);
    // The default option is copied, changed and set back whole, with the wrap mode set again on
    // it, so centring and breaking anywhere both apply to the document's text.
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAnywhere);
    document()->setDefaultTextOption(option);
    // Fixed vertical policy: the height is set only by resizeEvent below.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QTextEdit::resizeEvent(event);
    // Each new width rewraps the text at the viewport's width. The height becomes the laid-out
    // height rounded up plus 2, so 27.3 gives 30. Setting it only when it differs ends the resize
    // that setFixedHeight itself causes.
    document()->setTextWidth(viewport()->width());
    const int height = qCeil(document()->size().height()) + 2;
    if (height != this->height()) setFixedHeight(height);
  }
};

}  // namespace

// Cells are read in order 0 to 80. A clue is the cell's solution digit when the engine marks it
// given and 0 otherwise, so nothing the player entered reaches the link. Exceptions from the
// bridge calls are not caught here.
SharedGrid extractSharedGrid(const SavedGame& game) {
  PuzzleFFI ffi;
  ffi.restoreBytes(game.puzzleBytes());
  ffi.setupLoaded(game.mapType(), game.adjType());
  SharedGrid grid{std::vector<int>(81), std::vector<int>(81)};
  for (int cell = 0; cell < 81; ++cell) {
    const CellData data = ffi.getCell(cell);
    grid.clues[cell] = data.given != 0 ? data.solution : 0;
    grid.groups[cell] = data.group;
  }
  return grid;
}

QString sharePayloadOf(const SavedGame& game) {
  const SharedGrid grid = extractSharedGrid(game);
  // The map type goes last, after the clues and groups, in encodeSharePayload's argument order.
  return encodeSharePayload(game.adjType(), grid.clues, grid.groups, game.mapType());
}

QImage drawShareCode(const QString& text, int size) {
  const QByteArray utf8 = text.toUtf8();
  std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_H, QR_MODE_8, 1), &QRcode_free);
  if (!code) return QImage();
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  // Transparent background, so the white card shows between the modules.
  image.fill(Qt::transparent);
  QPainter p(&image);
  // Module edges fall on whole pixels, so neighbouring modules meet without
  // seams or overlaps even when the module size is fractional.
  const int modules = code->width;
  const double margin = size * double(QrShareScreen::kQuietMargin) / QrShareScreen::kCodeSize;
  // The margin scales with size: 10 at 240 and 20 at 480. For a 25-module code at 240, step is
  // (240 − 20) / 25 = 8.8, and the edges 10, 19, 28, 36 give modules 9, 9 and 8 pixels wide.
  const double step = (size - 2 * margin) / modules;
  auto edge = [&](int i) { return qRound(margin + i * step); };
  const QColor dark = QColor::fromRgba(QrShareScreen::kModuleColour);
  for (int y = 0; y < modules; ++y)
    for (int x = 0; x < modules; ++x)
      if (code->data[y * modules + x] & 1)
        p.fillRect(QRect(QPoint(edge(x), edge(y)), QPoint(edge(x + 1) - 1, edge(y + 1) - 1)), dark);
  const QImage icon(kIconAsset);
  if (!icon.isNull()) {
    // The icon side scales like the margin: 48 at 240 and 96 at 480. It is centred and scaled
    // smoothly.
    const double side = size * double(QrShareScreen::kIconSize) / QrShareScreen::kCodeSize;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF((size - side) / 2, (size - side) / 2, side, side), icon);
  }
  return image;
}

// The code, the text and the copied link all come from payload_, computed once here. Any
// std::exception leaves it empty, and that empty value selects the error layout below.
QrShareScreen::QrShareScreen(SavedGameRef game, QWidget* parent) : QWidget(parent), game_(std::move(game)) {
  setObjectName("qrShareScreen");
  setPageColour(this, AppTheme::kPageBackground);
  try {
    payload_ = sharePayloadOf(*game_);
  } catch (const std::exception&) {
    payload_.clear();
  }

  QWidget* bar = makeBackBar(this, "Share Puzzle", "shareBack");

  auto* column = new QWidget();
  column->setMaximumWidth(kColumnMaxWidth + 48);
  auto* rows = new QVBoxLayout(column);
  rows->setContentsMargins(24, 24, 24, 24);
  rows->setSpacing(0);

  QLabel* header = AppTheme::makeLabel(
      variantName(game_->mapType(), game_->adjType()) + QStringLiteral(" · ") + label(game_->difficulty()), 16,
      AppTheme::kBrown, column);
  header->setObjectName("shareHeader");
  header->setAlignment(Qt::AlignHCenter);
  QFont bold = header->font();
  bold.setBold(true);
  header->setFont(bold);
  rows->addWidget(header);
  rows->addSpacing(4);
  QLabel* caption = AppTheme::makeLabel("Scan with Kivara to add this puzzle to the album.", 12,
                                        withOpacity(AppTheme::kMutedText, 0.9).rgba(), column);
  caption->setAlignment(Qt::AlignHCenter);
  rows->addWidget(caption);
  rows->addSpacing(20);

  if (payload_.isEmpty()) {
    // A damaged game file: there is nothing to draw or copy.
    QLabel* problem = AppTheme::makeLabel(kUnreadableMessage, AppTheme::kBodyPixelSize, AppTheme::kDestructive, column);
    problem->setObjectName("shareProblem");
    problem->setAlignment(Qt::AlignHCenter);
    rows->addWidget(problem);
    rows->addStretch(1);
    layOutScrollingPage(this, bar, column);
    // Returns before the card, button and text are built, so the copy action is never wired to an
    // empty payload.
    return;
  }

  auto* card = new _QrCard(column);
  auto* cardLayout = new QVBoxLayout(card);
  cardLayout->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
  cardLayout->addWidget(new _QrCodeView(payload_, card));
  // 240 + 2 × 16 = 272 px square, so the code sits exactly inside the padding.
  card->setFixedSize(kCodeSize + 2 * kCardPadding, kCodeSize + 2 * kCardPadding);
  rows->addWidget(card, 0, Qt::AlignHCenter);
  rows->addSpacing(20);

  QPushButton* copy = AppTheme::makeButton("Copy link", ButtonKind::outlined, column);
  copy->setObjectName("copyLink");
  copy->setIcon(makeLineIcon(LineIcon::copy, QColor::fromRgba(AppTheme::kPrimary), 18));
  copy->setIconSize(QSize(18, 18));
  connect(copy, &QPushButton::clicked, this, [this] { _copyLink(); });
  rows->addWidget(copy, 0, Qt::AlignHCenter);
  rows->addSpacing(12);
  rows->addWidget(new _PayloadText(payload_, column));
  rows->addStretch(1);

  layOutScrollingPage(this, bar, column);
}

void QrShareScreen::_copyLink() {
  // Puts the whole link on the system clipboard; the confirmation appears only when a SnackBar is
  // found for this widget.
  QGuiApplication::clipboard()->setText(payload_);
  if (SnackBar* snackBar = SnackBar::of(this)) snackBar->showMessage("Link copied");
}
