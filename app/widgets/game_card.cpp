/*
 * Builds each card from three stacked layers: its own rounded face, a CachedThumbnail made at the
 * first setGame and only handed new games afterwards, and the _CardDecor overlay raised above the
 * picture for the badges and frame. Both children let the mouse through, so the card alone turns
 * presses into taps and long presses with longPress_ and pressed_.
 */
#include "app/widgets/game_card.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "app/theme/app_theme.h"
#include "app/widgets/cached_thumbnail.h"

namespace {

QColor _pillColour() {
  QColor colour = QColor::fromRgba(AppTheme::kBrown);
  // One translucent brown, shared by the distance pill and the origin badge's circle.
  colour.setAlphaF(AppTheme::kBadgePillOpacity);
  return colour;
}

// The distance pill, or the orange circle with a check mark.
void _paintBadge(QPainter& p, const SavedGame& game, const QRectF& area) {
  const qreal size = GameCard::kBadgeSize;
  // A finished game shows the check circle in place of the number and returns before any font is
  // set.
  if (GameCard::showsCheckMark(game)) {
    const QRectF circle(area.right() - size, area.top(), size, size);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(AppTheme::kSolvedBadge));
    p.drawEllipse(circle);
    QPainterPath check;
    // Fitted to the 22-px circle, the check goes from 6 px in, down to 9.5 px in and 4 px below
    // centre, then up to 5.5 px short of the right edge.
    check.moveTo(circle.left() + 6, circle.center().y() + 0.5);
    check.lineTo(circle.left() + 9.5, circle.center().y() + 4);
    check.lineTo(circle.right() - 5.5, circle.top() + 7);
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(check);
    return;
  }
  QFont font = p.font();
  font.setPixelSize(12);
  font.setBold(true);
  p.setFont(font);
  // A stored distance is only ever 0-81; a damaged file's is shown in that range.
  const QString digits = QString::number(std::clamp(game.distance(), 0, 81));
  // The pill is never narrower than it is tall, so one digit gives a circle. Wider text gets 7 px
  // of padding on each side, and the half-height radius below keeps the ends fully round.
  const qreal width = std::max(size, QFontMetricsF(font).horizontalAdvance(digits) + 14);
  const QRectF pill(area.right() - width, area.top(), width, size);
  p.setPen(Qt::NoPen);
  p.setBrush(_pillColour());
  p.drawRoundedRect(pill, size / 2, size / 2);
  p.setPen(Qt::white);
  p.drawText(pill, Qt::AlignCenter, digits);
}

// Small white glyphs for the origin badge, drawn in a 12 x 12 box.
void _paintOriginIcon(QPainter& p, PuzzleOrigin kind, const QRectF& box) {
  p.setPen(QPen(Qt::white, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  const qreal x = box.left(), y = box.top(), s = box.width();
  switch (kind) {
    case PuzzleOrigin::paste:  // a clipboard: board and clip
      p.drawRoundedRect(QRectF(x + 1.5, y + 1.5, s - 3, s - 1.5), 1.5, 1.5);
      p.setBrush(Qt::white);
      p.drawRect(QRectF(x + s / 2 - 2.5, y, 5, 2.5));
      p.drawLine(QPointF(x + 4, y + 6), QPointF(x + s - 4, y + 6));
      p.drawLine(QPointF(x + 4, y + 9), QPointF(x + s - 4, y + 9));
      break;
    case PuzzleOrigin::qrCode: {  // three finder squares and a dot
      const qreal f = s * 0.42;
      for (const QPointF corner : {QPointF(x, y), QPointF(x + s - f, y), QPointF(x, y + s - f)})
        p.drawRect(QRectF(corner, QSizeF(f, f)).adjusted(0.7, 0.7, -0.7, -0.7));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(x + s - f + 1, y + s - f + 1, f - 2, f - 2));
      break;
    }
    case PuzzleOrigin::camera:  // a body, a lens and the viewfinder bump
      p.drawRoundedRect(QRectF(x + 0.5, y + 3, s - 1, s - 4), 2, 2);
      p.drawEllipse(QPointF(x + s / 2, y + 3 + (s - 4) / 2), 2.4, 2.4);
      p.drawLine(QPointF(x + 4, y + 3), QPointF(x + 5, y + 1.2));
      p.drawLine(QPointF(x + 5, y + 1.2), QPointF(x + 7.5, y + 1.2));
      p.drawLine(QPointF(x + 7.5, y + 1.2), QPointF(x + 8.5, y + 3));
      break;
    case PuzzleOrigin::imported: {  // an open folder
      QPainterPath folder;
      folder.moveTo(x + 0.5, y + s - 1.5);
      folder.lineTo(x + 0.5, y + 2);
      folder.lineTo(x + 4.5, y + 2);
      folder.lineTo(x + 6, y + 3.5);
      folder.lineTo(x + s - 1.5, y + 3.5);
      folder.lineTo(x + s - 1.5, y + 5.5);
      p.drawPath(folder);
      QPainterPath flap;
      flap.moveTo(x + 0.5, y + s - 1.5);
      flap.lineTo(x + 3, y + 5.5);
      flap.lineTo(x + s, y + 5.5);
      flap.lineTo(x + s - 2.5, y + s - 1.5);
      flap.closeSubpath();
      p.drawPath(flap);
      break;
    }
    // Generated games draw nothing; hasOriginBadge already keeps them from reaching here.
    case PuzzleOrigin::generated:
      break;
  }
}

void _paintOriginBadge(QPainter& p, PuzzleOrigin kind, const QRectF& area) {
  const QRectF circle(area.left(), area.top(), GameCard::kBadgeSize, GameCard::kBadgeSize);
  p.setPen(Qt::NoPen);
  p.setBrush(_pillColour());
  p.drawEllipse(circle);
  // The 12-px icon box is centred in the 22-px circle, 5 px from its edge.
  _paintOriginIcon(p, kind, QRectF(circle.center() - QPointF(6, 6), QSizeF(12, 12)));
}

// What lies over the picture: the badges and the exemplar frame.
class _CardDecor : public QWidget {
 public:
  explicit _CardDecor(GameCard* card) : QWidget(card), card_(card) {
    // Mouse events pass through to the card beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const SavedGameRef& game = card_->game();
    if (!game) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF inner = QRectF(rect()).adjusted(GameCard::kBadgeInset, GameCard::kBadgeInset,
                                                 -GameCard::kBadgeInset, -GameCard::kBadgeInset);
    _paintBadge(p, *game, inner);
    if (GameCard::hasOriginBadge(*game)) _paintOriginBadge(p, game->origin()->kind, inner);
    if (card_->isExemplar()) {
      // The stroke is centred on its path, so insetting by half its width keeps all 3 px inside
      // the card. The radius shrinks by the same half so the frame follows the card's 12-px
      // corner.
      const qreal half = GameCard::kFrameWidth / 2.0;
      p.setPen(QPen(QColor::fromRgba(AppTheme::kExemplarFrame), GameCard::kFrameWidth));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), GameCard::kCornerRadius - half,
                        GameCard::kCornerRadius - half);
    }
  }

 private:
  GameCard* card_;
};

}  // namespace

GameCard::GameCard(ThumbnailCache& cache, QWidget* parent)
    : QWidget(parent), cache_(cache), decor_(new _CardDecor(this)) {
  setCursor(Qt::PointingHandCursor);
  longPress_.setSingleShot(true);
  longPress_.setInterval(kLongPressMs);
  // pressed_ is cleared first so the release that follows does not also emit tapped.
  connect(&longPress_, &QTimer::timeout, this, [this] {
    pressed_ = false;
    Q_EMIT longPressed();
  });
}

bool GameCard::hasOriginBadge(const SavedGame& game) {
  return game.origin().has_value() && game.origin()->kind != PuzzleOrigin::generated;
}

void GameCard::setGame(SavedGameRef game, bool exemplar) {
  game_ = std::move(game);
  exemplar_ = exemplar;
  if (thumbnail_ == nullptr) {
    // Made once, on the first game, and reused for every later one as the list scrolls.
    thumbnail_ = new CachedThumbnail(cache_, game_, this);
    thumbnail_->setCornerRadius(kCornerRadius);
    thumbnail_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Sized here because the card's last resizeEvent may have come before the thumbnail existed.
    thumbnail_->setGeometry(rect());
    thumbnail_->show();
    // A new child is stacked above older siblings, so without this the picture would cover the
    // badges.
    decor_->raise();
  } else {
    thumbnail_->setGame(game_);
  }
  // The badges and frame depend on the game and the exemplar flag that setGame just changed.
  decor_->update();
}

void GameCard::paintEvent(QPaintEvent*) {
  // The card's face, behind the picture.
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(AppTheme::kHighlight));
  p.drawRoundedRect(rect(), kCornerRadius, kCornerRadius);
}

void GameCard::resizeEvent(QResizeEvent*) {
  // thumbnail_ is null until the first setGame.
  if (thumbnail_) thumbnail_->setGeometry(rect());
  decor_->setGeometry(rect());
}

void GameCard::mousePressEvent(QMouseEvent* event) {
  // A secondary click is a long press at once, without the timer or pressed_.
  if (event->button() == Qt::RightButton) {
    event->accept();
    Q_EMIT longPressed();
    return;
  }
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  event->accept();
  pressed_ = true;
  longPress_.start();
}

void GameCard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  // A tap needs the press still live, meaning the timer has not fired, and the release inside the
  // card; releasing outside cancels it.
  const bool tap = pressed_ && rect().contains(event->position().toPoint());
  pressed_ = false;
  longPress_.stop();
  if (tap) Q_EMIT tapped();
}
