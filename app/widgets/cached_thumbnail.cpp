#include "app/widgets/cached_thumbnail.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include "app/theme/app_theme.h"

namespace {

constexpr QRgb kPlaceholder = AppTheme::kPageBackground;

}  // namespace

CachedThumbnail::CachedThumbnail(ThumbnailCache& cache, SavedGameRef game, QWidget* parent)
    : QWidget(parent), cache_(&cache), game_(std::move(game)) {
  connect(&cache, &ThumbnailCache::changed, this, &CachedThumbnail::_onCacheChanged);
  connect(&cache, &ThumbnailCache::pictureDropped, this, &CachedThumbnail::_onPictureDropped);
  _resolveImage();
}

void CachedThumbnail::setGame(SavedGameRef game) {
  const bool same = game && game_ && game->uuid() == game_->uuid() && game->thumbSig() == game_->thumbSig();
  game_ = std::move(game);
  if (!same) _resolveImage();
}

void CachedThumbnail::setCornerRadius(qreal radius) {
  cornerRadius_ = radius;
  update();
}

bool CachedThumbnail::_isCurrent(const QString& uuid, qint64 thumbSig) const {
  return game_ && game_->uuid() == uuid && game_->thumbSig() == thumbSig;
}

void CachedThumbnail::_resolveImage(bool keepShown) {
  ++resolves_;
  if (!game_ || !cache_) return _setImage(std::nullopt);
  if (std::optional<QImage> image = cache_->imageFor(*game_)) return _setImage(std::move(image));
  if (!keepShown) _setImage(std::nullopt);
  // The view may show another game by the time the picture arrives, or be
  // gone; then the picture is dropped. The continuation runs on the
  // application object, which outlives every render.
  cache_->get(*game_).then(qApp, [self = QPointer(this), uuid = game_->uuid(), sig = game_->thumbSig()](
                                     const QImage& image) {
    if (self && self->_isCurrent(uuid, sig)) self->_setImage(image);
  });
}

void CachedThumbnail::_onCacheChanged() {
  if (image_ || !game_ || !cache_) return;
  if (std::optional<QImage> image = cache_->imageFor(*game_)) _setImage(std::move(image));
}

// The save-back drops the picture just before the album takes the game's
// new state: the view asks again once that has come (a new signature has
// then resolved it already).
void CachedThumbnail::_onPictureDropped(const QString& uuid) {
  if (!game_ || game_->uuid() != uuid) return;
  QTimer::singleShot(0, this, [this, resolves = resolves_] {
    if (resolves == resolves_) _resolveImage(true);
  });
}

void CachedThumbnail::_setImage(std::optional<QImage> image) {
  image_ = std::move(image);
  scaled_ = QPixmap();
  update();
}

void CachedThumbnail::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!image_) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(kPlaceholder));
    painter.drawRoundedRect(rect(), cornerRadius_, cornerRadius_);
    return;
  }
  const qreal ratio = devicePixelRatioF();
  const QSize fitted = image_->size().scaled(size() * ratio, Qt::KeepAspectRatio);
  const QSizeF logical = QSizeF(fitted) / ratio;
  const QRectF target(QPointF((width() - logical.width()) / 2, (height() - logical.height()) / 2), logical);
  if (cornerRadius_ > 0) {
    QPainterPath clip;
    clip.addRoundedRect(target, cornerRadius_, cornerRadius_);
    painter.setClipPath(clip);
  }
  if (scaled_.size() == fitted) {
    painter.drawPixmap(target.topLeft(), scaled_);
    return;
  }
  // A size painted for the first time (a page about to slide in, where a
  // screenful of pictures is painted at once) is drawn straight from the
  // picture, which is quick; the picture scaled with area averaging, which
  // drawing a 512-pixel picture into a small square needs not to alias,
  // follows once the page has come in.
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, *image_);
  if (fineScalePending_) return;
  fineScalePending_ = true;
  QTimer::singleShot(kFineScaleAfterMs, this, [this] {
    fineScalePending_ = false;
    if (!image_) return;
    const qreal ratio = devicePixelRatioF();
    const QSize fitted = image_->size().scaled(size() * ratio, Qt::KeepAspectRatio);
    if (fitted.isEmpty() || scaled_.size() == fitted) return;
    scaled_ = QPixmap::fromImage(image_->scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    scaled_.setDevicePixelRatio(ratio);
    update();
  });
}
