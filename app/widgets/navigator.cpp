#include "app/widgets/navigator.h"

#include <QApplication>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <optional>

#include "app/background_pool.h"
#include "app/theme/app_theme.h"
#include "app/widgets/snack_bar.h"

namespace detail {

// A shared element in flight: the picture of the top page's widget, moving
// between its place on the page below (`from`) and on the top page (`to`).
struct HeroFlight {
  QPixmap shuttle;
  QRectF from;
  QRectF to;
};

}  // namespace detail

namespace {

constexpr const char* kHeroTagProperty = "heroTag";
constexpr double kBelowDrift = 0.3;  // how far the page below moves left as a page slides in

QColor _pageBackground() { return QColor::fromRgba(AppTheme::kPageBackground); }

double _eased(double progress, bool opening) {
  static const QEasingCurve curve(QEasingCurve::OutCubic);
  return opening ? curve.valueForProgress(progress) : 1.0 - curve.valueForProgress(progress);
}

// Tagged widgets under `root` that are shown and have a size, by tag.
QHash<QString, QWidget*> _heroes(QWidget* root) {
  QHash<QString, QWidget*> heroes;
  QList<QWidget*> widgets = root->findChildren<QWidget*>();
  widgets.prepend(root);
  for (QWidget* widget : widgets) {
    const QString tag = Navigator::heroTag(widget);
    if (!tag.isEmpty() && (widget == root || widget->isVisibleTo(root)) && !widget->size().isEmpty())
      heroes.insert(tag, widget);
  }
  return heroes;
}

// While alive, the given widgets draw nothing (their place stays empty in a
// picture of their page); layouts are not touched.
class _HiddenWhileGrabbing {
 public:
  explicit _HiddenWhileGrabbing(const std::vector<QWidget*>& widgets) {
    for (QWidget* widget : widgets) {
      if (widget->graphicsEffect() != nullptr) continue;  // never replace an effect of the page's own
      auto* effect = new QGraphicsOpacityEffect(widget);
      effect->setOpacity(0);
      widget->setGraphicsEffect(effect);
      hidden_.push_back(widget);
    }
  }
  ~_HiddenWhileGrabbing() {
    for (QWidget* widget : hidden_) widget->setGraphicsEffect(nullptr);
  }

 private:
  std::vector<QWidget*> hidden_;
};

// Delivers the move and resize events still pending anywhere in the window
// of `widget`, with updates on, until none is left. A widget placed while
// hidden (a page just taken in, its children laid out by its layouts) keeps
// its resize pending until it is shown or rendered, and QWidget::render
// delivers every pending event of the window with updates switched off:
// widgets made inside such an event (a grid that builds its cards on its
// first resize) would then never paint. So every picture of a page is taken
// only after this.
void _sendPendingGeometry(QWidget* widget) {
  QWidget* window = widget->window();
  for (bool sent = true; sent;) {
    sent = false;
    QList<QPointer<QWidget>> widgets;
    widgets.append(window);
    for (QWidget* child : window->findChildren<QWidget*>()) widgets.append(child);
    for (const QPointer<QWidget>& w : widgets) {
      if (w && w->testAttribute(Qt::WA_PendingMoveEvent)) {
        w->setAttribute(Qt::WA_PendingMoveEvent, false);
        QMoveEvent event(w->pos(), QPoint());
        QCoreApplication::sendEvent(w, &event);
      }
      if (w && w->testAttribute(Qt::WA_PendingResizeEvent)) {
        w->setAttribute(Qt::WA_PendingResizeEvent, false);
        QResizeEvent event(w->size(), QSize());
        QCoreApplication::sendEvent(w, &event);
        sent = true;
      }
    }
  }
}

// A picture of `widget` at its size, over `fill` (transparent keeps the
// corners of a rounded dialog see-through).
QPixmap _snapshot(QWidget* widget, const QColor& fill, const std::vector<QWidget*>& hiddenHeroes = {}) {
  _sendPendingGeometry(widget);
  _HiddenWhileGrabbing hidden(hiddenHeroes);
  const qreal ratio = widget->devicePixelRatioF();
  QPixmap pixmap(widget->size() * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(fill);
  widget->render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren);
  return pixmap;
}

QRectF _rectIn(const QWidget* widget, const QWidget* ancestor) {
  return QRectF(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

// The shared elements of the page below and the top page, paired by tag:
// the widgets to leave out of each page's picture, and their flights (the
// top page's widget flies, opening or closing).
struct _HeroPairs {
  std::vector<QWidget*> below;
  std::vector<QWidget*> top;
  std::vector<detail::HeroFlight> flights;
};

_HeroPairs _pairHeroes(QWidget* belowPage, QWidget* topPage, const QWidget* navigator) {
  _sendPendingGeometry(topPage);
  _HeroPairs pairs;
  const QHash<QString, QWidget*> onTop = _heroes(topPage);
  for (auto [tag, below] : _heroes(belowPage).asKeyValueRange()) {
    QWidget* top = onTop.value(tag);
    if (top == nullptr) continue;
    pairs.below.push_back(below);
    pairs.top.push_back(top);
    pairs.flights.push_back({top->grab(), _rectIn(below, navigator), _rectIn(top, navigator)});
  }
  return pairs;
}

// Paints over the places of `heroes` in `picture`, a picture of the navigator
// showing `page`, with the page as it looks without them.
void _leaveOut(QPixmap& picture, QWidget* page, const std::vector<QWidget*>& heroes, const QWidget* navigator) {
  if (heroes.empty()) return;
  QRegion places;
  for (QWidget* hero : heroes) places += _rectIn(hero, page).toAlignedRect();
  _HiddenWhileGrabbing hidden(heroes);
  QPainter painter(&picture);
  painter.setClipRegion(places.translated(page->mapTo(navigator, QPoint(0, 0))));
  painter.fillRect(picture.rect(), _pageBackground());
  painter.end();
  page->render(&picture, page->mapTo(navigator, QPoint(0, 0)) + places.boundingRect().topLeft(), places,
               QWidget::DrawChildren);
}

// Layouts of newly shown widgets are laid out before their picture is taken.
void _layOutPending() { QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest); }

// The default page change: the page slides in from the right edge, a soft
// shadow on its left, over the page below, which drifts left and dims.
void _slide(const TransitionFrame& frame, double e) {
  QPainter& painter = frame.painter;
  const double width = frame.area.width();
  const double pageX = width * (1 - e);
  painter.drawPixmap(QPointF(-kBelowDrift * width * e, 0), frame.below);
  painter.fillRect(frame.area, QColor(0, 0, 0, qRound(40 * e)));
  QLinearGradient shadow(pageX - 12, 0, pageX, 0);
  shadow.setColorAt(0, QColor(0, 0, 0, 0));
  shadow.setColorAt(1, QColor(0, 0, 0, qRound(60 * e)));
  painter.fillRect(QRectF(pageX - 12, 0, 12, frame.area.height()), shadow);
  if (frame.page.isNull())  // its picture is still to come: its background
    painter.fillRect(QRectF(pageX, 0, width - pageX, frame.area.height()), _pageBackground());
  else
    painter.drawPixmap(QPointF(pageX, 0), frame.page);
}

// A late result's value once it is made: none for a failed or cancelled
// future.
QVariant _valueOf(QFuture<QVariant> future) {
  try {
    future.waitForFinished();
    return future.resultCount() > 0 ? future.result() : QVariant();
  } catch (...) {
    return QVariant();
  }
}

QRectF _lerp(const QRectF& from, const QRectF& to, double e) {
  return QRectF(from.x() + (to.x() - from.x()) * e, from.y() + (to.y() - from.y()) * e,
                from.width() + (to.width() - from.width()) * e, from.height() + (to.height() - from.height()) * e);
}

}  // namespace

namespace detail {

// The layer over the stack that draws a change from pictures, then hides.
class TransitionLayer : public QWidget {
 public:
  enum class Kind { page, dialog, sheet };

  explicit TransitionLayer(QWidget* parent) : QWidget(parent) {
    hide();
    animation_.setStartValue(0.0);
    animation_.setEndValue(1.0);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(&animation_, &QVariantAnimation::finished, this, [this] { finish(); });
  }

  struct Change {
    Kind kind = Kind::page;
    QPixmap below;
    QPixmap top;
    QRectF topRect;  // where the top picture sits when fully open
    bool opening = true;
    int durationMs = 300;
    std::function<void(const TransitionFrame&)> paint;
    std::vector<HeroFlight> heroes;
    std::function<void()> onFinished;
    // Completes the pictures the first frame did without: run once that
    // frame is painted, or at a press on the change before.
    std::function<void(QPixmap& below, QPixmap& top, std::vector<HeroFlight>& heroes)> fillIn;
    // Runs once the first frame is painted, or when the change ends before.
    std::function<void()> underWay;
  };

  void start(Change change) {
    finish();
    change_ = std::move(change);
    ++changes_;
    fillInPosted_ = false;
    running_ = true;
    // Each frame covers the whole layer, so the live pages under it are not
    // painted again for every frame.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    animation_.setDuration(std::max(1, change_.durationMs));
    setGeometry(parentWidget()->rect());
    show();
    raise();
    animation_.start();
    update();
  }

  bool isRunning() const { return running_; }

  void finish() {
    if (!running_) return;
    running_ = false;
    animation_.stop();
    setAttribute(Qt::WA_OpaquePaintEvent, false);  // a gesture going on keeps it shown, drawing nothing
    if (!forwarding_) hide();
    std::function<void()> underWay = std::move(change_.underWay);
    std::function<void()> onFinished = std::move(change_.onFinished);
    change_ = Change();
    if (underWay) underWay();
    if (onFinished) onFinished();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!running_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double progress = animation_.currentValue().toDouble();
    const double t = change_.opening ? progress : 1 - progress;
    const double e = _eased(progress, change_.opening);
    switch (change_.kind) {
      case Kind::page: {
        const TransitionFrame frame{painter, rect(), change_.below, change_.top, t, change_.opening};
        if (change_.paint) {
          painter.fillRect(rect(), _pageBackground());  // a page's own change may leave parts uncovered
          change_.paint(frame);
        }
        else _slide(frame, e);
        for (const HeroFlight& hero : change_.heroes) painter.drawPixmap(_lerp(hero.from, hero.to, e), hero.shuttle, {});
        _fillInLater();
        break;
      }
      case Kind::dialog:
      case Kind::sheet: {
        painter.drawPixmap(QPointF(0, 0), change_.below);
        QColor scrim = QColor::fromRgba(AppTheme::kScrim);
        scrim.setAlphaF(scrim.alphaF() * e);
        painter.fillRect(rect(), scrim);
        QRectF place = change_.topRect;
        if (change_.kind == Kind::dialog) {
          const double scale = 0.9 + 0.1 * e;
          const QPointF centre = place.center();
          place.setSize(place.size() * scale);
          place.moveCenter(centre);
          painter.setOpacity(e);
        } else {
          place.translate(0, (1 - e) * place.height());
        }
        painter.drawPixmap(place, change_.top, {});
        break;
      }
    }
  }

  // A press on a page change is the player's tap on what the frame shows:
  // the change ends at once and the press, and every event of its gesture
  // after it, goes to the widget that lies, with the change ended, where the
  // press landed on the picture (on the shared element in flight, the same
  // spot of it in its place). A press on the page going away, or on a
  // change whose frames the layer cannot map back (a transition painted by
  // its page, a dialog or sheet), is taken and dropped, as before. The layer
  // stays shown, painting nothing, until the gesture's last button is up, so
  // the gesture's events keep coming to it.
  void mousePressEvent(QMouseEvent* event) override { _gesture(event); }
  void mouseDoubleClickEvent(QMouseEvent* event) override { _gesture(event); }
  void mouseMoveEvent(QMouseEvent* event) override { _gesture(event); }
  void mouseReleaseEvent(QMouseEvent* event) override { _gesture(event); }

 private:
  // Where point `at` of the frame on screen now lies once the change has
  // ended, in the navigator's coordinates; none when it lies on the page
  // going away or the frame cannot be mapped back.
  std::optional<QPointF> _landing(QPointF at) const {
    if (change_.kind != Kind::page) return std::nullopt;
    const double progress = animation_.currentValue().toDouble();
    const double e = _eased(progress, change_.opening);
    for (auto hero = change_.heroes.rbegin(); hero != change_.heroes.rend(); ++hero) {
      const QRectF now = _lerp(hero->from, hero->to, e);
      if (!now.contains(at) || now.isEmpty()) continue;
      const QRectF place = change_.opening ? hero->to : hero->from;
      return place.topLeft() + QPointF((at.x() - now.x()) * place.width() / now.width(),
                                       (at.y() - now.y()) * place.height() / now.height());
    }
    if (change_.paint) return std::nullopt;
    const double width = rect().width();
    const double pageX = width * (1 - e);
    if (change_.opening) return at.x() >= pageX ? std::optional(at - QPointF(pageX, 0)) : std::nullopt;
    return at.x() < pageX ? std::optional(at + QPointF(kBelowDrift * width * e, 0)) : std::nullopt;
  }

  void _gesture(QMouseEvent* event) {
    event->accept();
    const bool press = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if (press && running_ && !forwarding_) {
      _fillIn();  // the press lands on what the change shows once complete
      const std::optional<QPointF> landing = _landing(event->position());
      if (!landing) return;
      shift_ = *landing - event->position();
      forwarding_ = true;
      finish();
      setAttribute(Qt::WA_TransparentForMouseEvents, true);  // childAt looks through the layer
      target_ = parentWidget()->childAt(landing->toPoint());
      setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }
    if (!forwarding_) return;
    if (target_) {
      QWidget* navigator = parentWidget();
      const QPointF at = event->position() + shift_;
      QMouseEvent forwarded(event->type(), target_->mapFrom(navigator, at), navigator->mapTo(window(), at),
                            navigator->mapToGlobal(at), event->button(), event->buttons(), event->modifiers(),
                            event->pointingDevice());
      forwarded.setTimestamp(event->timestamp());
      QCoreApplication::sendEvent(target_, &forwarded);
    }
    if (event->type() == QEvent::MouseButtonRelease && event->buttons() == Qt::NoButton) {
      forwarding_ = false;
      target_ = nullptr;
      if (!running_) hide();
    }
  }

  // Completes the running change's pictures, and starts what waits for the
  // change to be under way, after the frame being painted.
  void _fillInLater() {
    if ((!change_.fillIn && !change_.underWay) || fillInPosted_) return;
    fillInPosted_ = true;
    QTimer::singleShot(0, this, [this, change = changes_] {
      if (change != changes_ || !running_) return;
      _fillIn();
      if (const std::function<void()> underWay = std::move(change_.underWay)) underWay();
    });
  }
  void _fillIn() {
    if (!running_ || !change_.fillIn) return;
    const auto fillIn = std::move(change_.fillIn);
    change_.fillIn = nullptr;
    fillIn(change_.below, change_.top, change_.heroes);
    update();
  }

  QVariantAnimation animation_;
  Change change_;
  quint64 changes_ = 0;  // counts the changes started, so a late fill-in finds its own
  bool fillInPosted_ = false;
  bool running_ = false;
  bool forwarding_ = false;  // a gesture begun on a change goes on to target_
  QPointer<QWidget> target_;
  QPointF shift_;
};

// The host of a dialog or sheet: fills the navigator with the scrim and
// places its content; a press on the scrim goes to the navigator.
class OverlayRoute : public QWidget {
 public:
  OverlayRoute(Navigator* navigator, bool sheet, QWidget* content)
      : QWidget(navigator), navigator_(navigator), sheet_(sheet), content_(content) {
    content->setParent(this);
    content->installEventFilter(this);
    setFocusPolicy(Qt::StrongFocus);
  }

  void layOutContent() {
    if (content_ == nullptr) return;
    if (sheet_) {
      const int width = std::min(this->width(), 640);
      const int height = std::min(_heightFor(width), this->height() * 9 / 16);
      content_->setGeometry((this->width() - width) / 2, this->height() - height, width, height);
    } else {
      const QRect room = rect().adjusted(40, 24, -40, -24);
      const int width = std::clamp(content_->sizeHint().width(), std::min(280, room.width()),
                                   std::max(0, std::min(560, room.width())));
      const int height = std::min(_heightFor(width), std::max(0, room.height()));
      content_->setGeometry(room.x() + (room.width() - width) / 2, room.y() + (room.height() - height) / 2, width,
                            height);
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(AppTheme::kScrim));
  }
  void resizeEvent(QResizeEvent*) override { layOutContent(); }
  void mousePressEvent(QMouseEvent* event) override {
    event->accept();
    if (content_ != nullptr && !content_->geometry().contains(event->position().toPoint()))
      navigator_->barrierTapped(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == content_ && event->type() == QEvent::LayoutRequest) layOutContent();
    return QWidget::eventFilter(watched, event);
  }

 private:
  int _heightFor(int width) const {
    return content_->hasHeightForWidth() ? content_->heightForWidth(width) : content_->sizeHint().height();
  }

  Navigator* navigator_;
  bool sheet_;
  QPointer<QWidget> content_;
};

}  // namespace detail

Navigator::Navigator(QWidget* parent) : QWidget(parent), snackBar_(nullptr), layer_(nullptr) {
  setAutoFillBackground(true);
  QPalette background = palette();
  background.setColor(QPalette::Window, _pageBackground());
  setPalette(background);
  setFocusPolicy(Qt::ClickFocus);
  layer_ = new detail::TransitionLayer(this);
  snackBar_ = new SnackBar(this);
}

// A result still being made reaches its callback while the pages below
// are still here.
Navigator::~Navigator() { deliverLateResults(); }

Navigator* Navigator::of(const QWidget* context) {
  for (QWidget* widget = const_cast<QWidget*>(context); widget != nullptr; widget = widget->parentWidget())
    if (auto* navigator = qobject_cast<Navigator*>(widget)) return navigator;
  return nullptr;
}

void Navigator::setHeroTag(QWidget* widget, const QString& tag) { widget->setProperty(kHeroTagProperty, tag); }

QString Navigator::heroTag(const QWidget* widget) { return widget->property(kHeroTagProperty).toString(); }

void Navigator::push(QWidget* page, RouteResult onResult, PageTransition transition) {
  finishTransition();
  adopt(page);
  Route route{RouteKind::page, page, page, std::move(onResult), transition};
  if (routes_.empty() || !canAnimate()) {
    routes_.push_back(std::move(route));
    settle();
    Q_EMIT changed();
    return;
  }
  const QPointer<QWidget> belowPage = routes_[topPageIndex()].widget;
  // The slide's first frame shows the page below as it stands, with the new
  // page still beyond the right edge: only the picture below is taken before
  // it. The new page is shown and pictured, and the flights of the shared
  // elements are made, once that frame is painted (the change's fill-in);
  // the stack itself changes at once.
  QPixmap below = composeVisible({});
  routes_.push_back(std::move(route));
  const QPointer<QWidget> top = page;
  startPageChange(transition, std::move(below), QPixmap(), true, {},
                  [this, belowPage, top](QPixmap& below, QPixmap& picture, std::vector<detail::HeroFlight>& flights) {
                    settle();
                    if (!belowPage || !top) return;
                    _layOutPending();
                    _HeroPairs heroes = _pairHeroes(belowPage, top, this);
                    _leaveOut(below, belowPage, heroes.below, this);
                    picture = _snapshot(top, _pageBackground(), heroes.top);
                    flights = std::move(heroes.flights);
                  });
  Q_EMIT changed();
}

void Navigator::pushReplacement(QWidget* page, RouteResult onResult, const QVariant& replacedResult,
                                PageTransition transition) {
  finishTransition();
  if (routes_.empty()) {
    push(page, std::move(onResult), transition);
    return;
  }
  adopt(page);
  const bool animate = canAnimate();
  QPixmap below;
  if (animate) below = composeVisible({});
  Route replaced = takeRoute(depth() - 1);
  routes_.push_back(Route{RouteKind::page, page, page, std::move(onResult), transition});
  if (animate) {
    page->show();
    page->raise();
    _layOutPending();
    startPageChange(transition, std::move(below), _snapshot(page, _pageBackground()), true, {});
  }
  settle();
  retire(replaced, replacedResult);
  Q_EMIT changed();
}

bool Navigator::pop(const QVariant& result) { return popTop(result, {}); }

bool Navigator::popTop(const QVariant& result, LateResult late) {
  finishTransition();
  if (depth() <= 1) return false;
  const bool animate = canAnimate();
  Route closing = takeRoute(depth() - 1);
  settle();
  // A late result of a page that slides away is made once the slide is
  // under way; any other is made now.
  QVariant value = result;
  if (late && !(animate && closing.kind == RouteKind::page)) {
    value = _valueOf(late());
    late = nullptr;
  }
  std::function<void()> underWay;
  if (late) {
    const quint64 id = ++lateResults_;
    pendingResults_.push_back({id, std::move(closing.onResult), std::move(late)});
    closing.onResult = nullptr;
    underWay = [this, id] { startLateResult(id); };
  }
  if (animate && closing.kind == RouteKind::page) {
    _layOutPending();
    _HeroPairs heroes = _pairHeroes(routes_[topPageIndex()].widget, closing.widget, this);
    QPixmap picture = _snapshot(closing.widget, _pageBackground(), heroes.top);
    startPageChange(closing.transition, composeVisible(heroes.below), std::move(picture), false,
                    std::move(heroes.flights), {}, std::move(underWay));
  } else if (animate && closing.content != nullptr) {
    startOverlayChange(closing.kind, closing.content, composeVisible({}), false);
  }
  retire(closing, value);
  Q_EMIT changed();
  return true;
}

void Navigator::startLateResult(quint64 id) {
  const auto pending = std::find_if(pendingResults_.begin(), pendingResults_.end(),
                                    [id](const PendingResult& p) { return p.id == id; });
  if (pending == pendingResults_.end() || pending->started) return;
  pending->started = true;
  pending->value = pending->make ? pending->make() : QFuture<QVariant>();
  if (pending->value.isFinished()) return deliverLateResult(id, false);
  finishedOnUiThread(pending->value).then(this, [this, id](const QFuture<QVariant>&) { deliverLateResult(id, false); });
}

void Navigator::deliverLateResult(quint64 id, bool wait) {
  auto pending = std::find_if(pendingResults_.begin(), pendingResults_.end(),
                              [id](const PendingResult& p) { return p.id == id; });
  if (pending == pendingResults_.end()) return;
  if (!pending->started) startLateResult(id);
  // Starting may have handed it over already.
  pending = std::find_if(pendingResults_.begin(), pendingResults_.end(),
                         [id](const PendingResult& p) { return p.id == id; });
  if (pending == pendingResults_.end()) return;
  const QFuture<QVariant> value = pending->value;
  if (!value.isFinished() && !wait) return;
  const RouteResult onResult = std::move(pending->onResult);
  pendingResults_.erase(pending);  // before the callback, which may change the stack
  const QVariant result = _valueOf(value);
  if (onResult) onResult(result);
}

void Navigator::deliverLateResults() {
  while (!pendingResults_.empty()) deliverLateResult(pendingResults_.front().id, true);
}

bool Navigator::closeWithLateResult(const QWidget* widget, LateResult makeResult) {
  const int index = indexOf(widget);
  if (index <= 0) return false;
  if (index == depth() - 1) return popTop(QVariant(), std::move(makeResult));
  return close(widget, _valueOf(makeResult()));
}

bool Navigator::close(const QWidget* widget, const QVariant& result) {
  const int index = indexOf(widget);
  if (index <= 0) return false;
  if (index == depth() - 1) return pop(result);
  finishTransition();
  Route closing = takeRoute(index);
  settle();
  retire(closing, result);
  Q_EMIT changed();
  return true;
}

void Navigator::popUntilFirst() {
  finishTransition();
  if (depth() <= 1) return;
  const bool animate = canAnimate();
  QPixmap leaving;
  if (animate) leaving = composeVisible({});
  std::vector<Route> closing;
  while (depth() > 1) closing.push_back(takeRoute(depth() - 1));
  settle();
  if (animate) {
    const Route& top = closing.front();
    const PageTransition transition = top.kind == RouteKind::page ? top.transition : PageTransition();
    _layOutPending();
    startPageChange(transition, composeVisible({}), std::move(leaving), false, {});
  }
  for (Route& route : closing) retire(route, QVariant());
  Q_EMIT changed();
}

bool Navigator::maybePop() {
  finishTransition();
  if (depth() <= 1) return false;
  const Route& top = routes_.back();
  if (top.kind != RouteKind::page) return top.barrierDismissible && pop();
  if (auto* handler = dynamic_cast<BackRequestHandler*>(top.widget.data())) {
    handler->onBackRequested();
    return true;
  }
  return pop();
}

void Navigator::showDialog(QWidget* dialog, RouteResult onResult, bool barrierDismissible) {
  showOverlay(RouteKind::dialog, dialog, std::move(onResult), barrierDismissible);
}

void Navigator::showBottomSheet(QWidget* sheet, RouteResult onResult, bool barrierDismissible) {
  showOverlay(RouteKind::sheet, sheet, std::move(onResult), barrierDismissible);
}

void Navigator::showOverlay(RouteKind kind, QWidget* content, RouteResult onResult, bool barrierDismissible) {
  finishTransition();
  auto* host = new detail::OverlayRoute(this, kind == RouteKind::sheet, content);
  adopt(host);
  content->show();
  const bool animate = canAnimate() && !routes_.empty();
  QPixmap below;
  if (animate) below = composeVisible({});
  routes_.push_back(Route{kind, host, content, std::move(onResult), {}, barrierDismissible});
  host->show();
  host->raise();
  _layOutPending();
  host->layOutContent();
  if (animate) startOverlayChange(kind, content, std::move(below), true);
  settle();
  Q_EMIT changed();
}

void Navigator::barrierTapped(const QWidget* host) {
  if (depth() > 1 && routes_.back().widget == host && routes_.back().barrierDismissible) pop();
}

QWidget* Navigator::topRoute() const { return routes_.empty() ? nullptr : routes_.back().content.data(); }

QWidget* Navigator::currentPage() const {
  return routes_.empty() ? nullptr : routes_[topPageIndex()].content.data();
}

bool Navigator::isOverlayOnTop() const { return !routes_.empty() && routes_.back().kind != RouteKind::page; }

bool Navigator::holds(const QWidget* widget) const { return indexOf(widget) >= 0; }

bool Navigator::isTransitionRunning() const { return layer_->isRunning(); }

void Navigator::finishTransition() {
  layer_->finish();
  deliverLateResults();
}

void Navigator::resizeEvent(QResizeEvent*) {
  finishTransition();
  for (const Route& route : routes_)
    if (route.widget) route.widget->setGeometry(rect());
}

void Navigator::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && isOverlayOnTop()) {
    if (routes_.back().barrierDismissible) pop();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void Navigator::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::BackButton) {
    maybePop();
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

int Navigator::indexOf(const QWidget* widget) const {
  if (widget == nullptr) return -1;
  for (int i = depth() - 1; i >= 0; --i) {
    const Route& route = routes_[i];
    if (route.widget == widget || route.content == widget || (route.widget && route.widget->isAncestorOf(widget)))
      return i;
  }
  return -1;
}

int Navigator::topPageIndex() const {
  for (int i = depth() - 1; i >= 0; --i)
    if (routes_[i].kind == RouteKind::page) return i;
  return 0;
}

Navigator::Route Navigator::takeRoute(int index) {
  Route route = std::move(routes_[index]);
  routes_.erase(routes_.begin() + index);
  return route;
}

// The route's widget goes at the next turn of the event loop; the callback
// runs now, while the pages below are still in place.
void Navigator::retire(Route& route, const QVariant& result) {
  if (route.widget) {
    route.widget->hide();
    route.widget->deleteLater();
  }
  if (route.onResult) route.onResult(result);
}

bool Navigator::canAnimate() const { return animated_ && isVisible() && !size().isEmpty(); }

void Navigator::adopt(QWidget* widget) {
  if (widget->parentWidget() != this) widget->setParent(this);
  widget->setGeometry(rect());
}

// Shows the top page and the overlays above it, hides the pages below,
// keeps the stacking order, the change layer and the snack bar on top, and
// moves the keyboard focus into the top route.
void Navigator::settle() {
  const int lowest = topPageIndex();
  for (int i = 0; i < depth(); ++i)
    if (routes_[i].widget) routes_[i].widget->setVisible(i >= lowest);
  for (int i = lowest; i < depth(); ++i)
    if (routes_[i].widget) routes_[i].widget->raise();
  if (layer_->isRunning()) layer_->raise();
  snackBar_->raise();
  if (routes_.empty() || !isVisible()) return;
  QWidget* top = routes_.back().widget;
  QWidget* focus = QApplication::focusWidget();
  if (top != nullptr && (focus == nullptr || !top->isAncestorOf(focus)))
    (isOverlayOnTop() ? top : static_cast<QWidget*>(this))->setFocus(Qt::OtherFocusReason);
}

QPixmap Navigator::composeVisible(const std::vector<QWidget*>& hiddenHeroes) const {
  _sendPendingGeometry(const_cast<Navigator*>(this));
  _HiddenWhileGrabbing hidden(hiddenHeroes);
  const qreal ratio = devicePixelRatioF();
  QPixmap pixmap(size() * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(_pageBackground());
  QPainter painter(&pixmap);
  for (const Route& route : routes_)
    if (route.widget && route.widget->isVisibleTo(this))
      route.widget->render(&painter, route.widget->pos(), QRegion(), QWidget::DrawChildren);
  return pixmap;
}

// Dialogs fade and grow a little; sheets slide up from the bottom edge.
void Navigator::startOverlayChange(RouteKind kind, QWidget* content, QPixmap below, bool opening) {
  detail::TransitionLayer::Change change;
  change.kind =
      kind == RouteKind::dialog ? detail::TransitionLayer::Kind::dialog : detail::TransitionLayer::Kind::sheet;
  change.below = std::move(below);
  change.top = _snapshot(content, Qt::transparent);
  change.topRect = _rectIn(content, this);
  change.opening = opening;
  change.durationMs = kind == RouteKind::dialog ? kDialogMs : kSheetMs;
  change.onFinished = [this] { settle(); };
  layer_->start(std::move(change));
  snackBar_->raise();
}

void Navigator::startPageChange(const PageTransition& transition, QPixmap below, QPixmap page, bool opening,
                                std::vector<detail::HeroFlight> heroes, PictureFill fillIn,
                                std::function<void()> underWay) {
  detail::TransitionLayer::Change change;
  change.fillIn = std::move(fillIn);
  change.underWay = std::move(underWay);
  change.below = std::move(below);
  change.top = std::move(page);
  change.topRect = rect();
  change.opening = opening;
  change.durationMs = opening ? transition.durationMs : transition.reverseDurationMs;
  change.paint = transition.paint;
  change.heroes = std::move(heroes);
  // A late result is handed over by the end of its change at the latest.
  change.onFinished = [this] {
    settle();
    deliverLateResults();
  };
  layer_->start(std::move(change));
  snackBar_->raise();
}
