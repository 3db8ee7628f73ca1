// The window's stack of pages. A page is any widget; pushing it lays it over
// the page below and pops hand a result back to whoever pushed it. Dialogs
// and bottom sheets are overlay routes on the same stack: they stay inside
// the window (so a floating button and a capture of the window see them),
// dim what lies below and close on a tap outside or Escape when allowed.
//
// Page changes animate over pictures of the pages taken when they start, in
// one layer above the stack, so the live pages never move. Widgets that two
// pages tag alike (setHeroTag, e.g. "slide_grid_" + a game's uuid) fly from
// one place to the other during the change. A new change finishes the
// running one at once.
//
// Results: every route's callback is called once, when it closes, with the
// value it was closed with, or with no value (an invalid QVariant) when it
// was dismissed, replaced or popped under popUntilFirst. The callback runs
// while the pages below are still alive; a popped page is deleted at the
// next turn of the event loop, so a QPointer to it tells a continuation
// whether the page is still there.
#pragma once

#include <QFuture>
#include <QPixmap>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QPainter;
class SnackBar;
namespace detail { class OverlayRoute; class TransitionLayer; struct HeroFlight; }

using RouteResult = std::function<void(const QVariant&)>;

// A callback for a route whose result is a T: the T, or none when the route
// closed without one (or with a value of another type).
template <typename T>
RouteResult routeResult(std::function<void(std::optional<T>)> onResult) {
  return [onResult = std::move(onResult)](const QVariant& result) {
    if (result.metaType() == QMetaType::fromType<T>()) onResult(result.value<T>());
    else onResult(std::nullopt);
  };
}

// One frame of a page change: `page` over `below` at `t` (0 closed, 1 open;
// it runs up when the page opens and down when it closes).
struct TransitionFrame {
  QPainter& painter;
  QRect area;
  const QPixmap& below;
  const QPixmap& page;
  double t;
  bool opening;
};

// How a page comes and goes. An empty painter is the default: the page
// slides in from the right over the page below, which drifts left.
struct PageTransition {
  int durationMs = 300;
  int reverseDurationMs = 300;
  std::function<void(const TransitionFrame&)> paint;
};

// A page that answers back requests itself (the game screen leaves through
// its own capture instead of a plain pop) implements this beside QWidget.
class BackRequestHandler {
 public:
  virtual ~BackRequestHandler() = default;
  virtual void onBackRequested() = 0;
};

class Navigator : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kDialogMs = 150;
  static constexpr int kSheetMs = 250;

  explicit Navigator(QWidget* parent = nullptr);
  ~Navigator() override;

  // The navigator that holds `context` (or is it), or null.
  static Navigator* of(const QWidget* context);

  // Pages. The navigator takes ownership of the page. The first page pushed
  // is the home page: it appears without a change and is never popped.
  void push(QWidget* page, RouteResult onResult = {}, PageTransition transition = {});
  // Puts `page` in place of the top route, which closes with `replacedResult`.
  void pushReplacement(QWidget* page, RouteResult onResult = {}, const QVariant& replacedResult = {},
                       PageTransition transition = {});
  // Closes the top route with `result`; false at the home page.
  bool pop(const QVariant& result = {});
  // Closes the route that holds `widget` (a page, a dialog or anything inside
  // one) with `result`: animated when it is on top, at once otherwise. False
  // when no route above the home page holds it.
  bool close(const QWidget* widget, const QVariant& result = {});
  // Closes the route that holds `widget` like close(), with a result that is
  // made while its page goes: when the route is the top page and the change
  // animates, the change starts from its pictures at once, `makeResult`
  // runs once its first frame is painted, and the route's callback gets the
  // future's value when it is there, at the latest when the change ends or
  // anything else changes the stack (which then waits for it). Otherwise
  // the result is made and waited for first. A failed future is no value.
  using LateResult = std::function<QFuture<QVariant>()>;
  bool closeWithLateResult(const QWidget* widget, LateResult makeResult);
  // Closes every route above the home page, top first, each without a result.
  void popUntilFirst();
  // A back request from outside the page (a mouse back button, the window
  // closing): an overlay that allows it is dismissed; a page that is a
  // BackRequestHandler decides itself; any other page above home is popped.
  // True when something was closed or a page was asked.
  bool maybePop();

  // Overlays. The navigator takes ownership of the dialog or sheet; it is
  // centred (a dialog) or anchored to the bottom edge (a sheet) over a scrim.
  // With `barrierDismissible` a tap on the scrim or Escape closes it without
  // a result.
  void showDialog(QWidget* dialog, RouteResult onResult = {}, bool barrierDismissible = true);
  void showBottomSheet(QWidget* sheet, RouteResult onResult = {}, bool barrierDismissible = true);

  // Shared elements: widgets with the same tag on the page below and the
  // page coming or going fly between their places.
  static void setHeroTag(QWidget* widget, const QString& tag);
  static QString heroTag(const QWidget* widget);

  int depth() const { return static_cast<int>(routes_.size()); }
  // The widget given for the top route (page, dialog or sheet), or null.
  QWidget* topRoute() const;
  // The top page, under any overlays.
  QWidget* currentPage() const;
  bool isOverlayOnTop() const;
  // Whether `widget` lies in a route of the stack.
  bool holds(const QWidget* widget) const;

  bool isTransitionRunning() const;
  // Ends the running change at once; a late result still being made is
  // waited for and handed over.
  void finishTransition();
  // Off: every change happens at once (tests of screens, captures).
  void setAnimated(bool animated) { animated_ = animated; }

  SnackBar* snackBar() const { return snackBar_; }

 Q_SIGNALS:
  // The stack changed (a route came or went).
  void changed();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  enum class RouteKind { page, dialog, sheet };
  struct Route {
    RouteKind kind = RouteKind::page;
    QPointer<QWidget> widget;   // the page, or the overlay host of a dialog or sheet
    QPointer<QWidget> content;  // the page, or the dialog or sheet itself
    RouteResult onResult;
    PageTransition transition;
    bool barrierDismissible = true;
  };
  friend class detail::OverlayRoute;

  // A route's result still being made (closeWithLateResult).
  struct PendingResult {
    quint64 id;
    RouteResult onResult;
    LateResult make;
    QFuture<QVariant> value;
    bool started = false;
  };

  // Closes the top route with `result`, or with the result `late` makes.
  bool popTop(const QVariant& result, LateResult late);
  void startLateResult(quint64 id);
  // Hands the late result over, waiting for it when `wait`, else only when
  // it is there.
  void deliverLateResult(quint64 id, bool wait);
  void deliverLateResults();
  void showOverlay(RouteKind kind, QWidget* content, RouteResult onResult, bool barrierDismissible);
  void barrierTapped(const QWidget* host);
  int indexOf(const QWidget* widget) const;
  int topPageIndex() const;
  Route takeRoute(int index);
  void retire(Route& route, const QVariant& result);
  bool canAnimate() const;
  void adopt(QWidget* widget);
  void settle();
  QPixmap composeVisible(const std::vector<QWidget*>& hiddenHeroes) const;
  // Completes a change's pictures once its first frame is painted: the page
  // below, the page and the flights, in place.
  using PictureFill = std::function<void(QPixmap& below, QPixmap& page, std::vector<detail::HeroFlight>& heroes)>;
  // `underWay` runs once the change's first frame is painted, or when the
  // change ends before that.
  void startPageChange(const PageTransition& transition, QPixmap below, QPixmap page, bool opening,
                       std::vector<detail::HeroFlight> heroes, PictureFill fillIn = {},
                       std::function<void()> underWay = {});
  void startOverlayChange(RouteKind kind, QWidget* content, QPixmap below, bool opening);

  std::vector<Route> routes_;
  SnackBar* snackBar_;
  detail::TransitionLayer* layer_;
  bool animated_ = true;
  std::vector<PendingResult> pendingResults_;
  quint64 lateResults_ = 0;  // counts the late results asked for, naming each
};
