// Shows one album game's picture from the shared thumbnail cache: the cached
// picture at once when it is current, else a plain placeholder until the
// cache delivers. It follows the cache, so a picture rendered for another
// view of the same game appears here too, and a picture the cache drops as
// out of date (a play saved back) is asked for again, the old one shown
// until the new one comes.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <optional>

#include "app/models/saved_game.h"
#include "app/models/thumbnail_cache.h"

class CachedThumbnail : public QWidget {
  Q_OBJECT

 public:
  // How long after a size's first paint its smoothly scaled picture is made.
  static constexpr int kFineScaleAfterMs = 350;

  CachedThumbnail(ThumbnailCache& cache, SavedGameRef game, QWidget* parent = nullptr);

  const SavedGameRef& game() const { return game_; }
  // Another game, or the same game in another state, is resolved again; the
  // same uuid and signature change nothing.
  void setGame(SavedGameRef game);
  // Rounds the corners of both the picture and the placeholder.
  void setCornerRadius(qreal radius);
  bool showsImage() const { return image_.has_value(); }
  // Whether the smoothly scaled picture of some size has been made.
  bool finelyScaled() const { return !scaled_.isNull(); }

  QSize sizeHint() const override { return {128, 128}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // `keepShown`: the picture on screen stays until the new one comes.
  void _resolveImage(bool keepShown = false);
  void _onCacheChanged();
  void _onPictureDropped(const QString& uuid);
  void _setImage(std::optional<QImage> image);
  bool _isCurrent(const QString& uuid, qint64 thumbSig) const;

  QPointer<ThumbnailCache> cache_;
  SavedGameRef game_;
  std::optional<QImage> image_;
  QPixmap scaled_;  // image_ fitted to the widget, made at the first paint of a size
  qreal cornerRadius_ = 0;
  bool fineScalePending_ = false;
  quint64 resolves_ = 0;  // counts the resolves, so a refresh already overtaken is dropped
};
