/*
 * Shows the bundled help pages in a read-only browser and paints the viewer's page turn. The
 * constructor builds an app bar with back and close buttons above the browser, then loads the
 * first page. Every link click passes through followLink, which admits only bare page names.
 * _loadPage reads a page, records it in history_ and calls rebuild, which shows the text, sets the
 * back button and emits changed. paintHelpFlip draws one frame of the turn using _turn's
 * perspective transform and _easeInOut's timing.
 */
#include "app/screens/help_screen.h"

#include <QEasingCurve>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMatrix4x4>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtMath>

#include "app/l10n/app_localizations.h"
#include "app/theme/app_theme.h"
#include "app/widgets/app_bar_button.h"

namespace {

constexpr const char* kHelpFolder = ":/assets/help/";
constexpr int kTextMargin = 16;
// The turn's perspective: the projective entry of the 4 x 4 transform.
constexpr float kPerspective = 0.0008f;

// Never reads images or style sheets from anywhere: the pages are text.
class _HelpText : public QTextBrowser {
 public:
  using QTextBrowser::QTextBrowser;

 protected:
  QVariant loadResource(int, const QUrl&) override { return {}; }
};

// Turns `area` about its vertical centre line by `angle` radians, seen in
// perspective: the identity with the projective entry (row 3, column 2) set,
// rotated about Y, flattened to a 2-D projective transform and centred on
// the area.
QTransform _turn(const QRectF& area, double angle) {
  QMatrix4x4 matrix;
  matrix(3, 2) = kPerspective;
  matrix.rotate(static_cast<float>(qRadiansToDegrees(angle)), 0, 1, 0);
  const QPointF centre = area.center();
  // QTransform products apply left to right: the centre moves to the origin, is turned and
  // projected, then moves back, so the page turns about its centre line rather than its left edge.
  return QTransform::fromTranslate(-centre.x(), -centre.y()) * matrix.toTransform() *
         QTransform::fromTranslate(centre.x(), centre.y());
}

// The standard ease-in-out curve, cubic-bezier(0.42, 0, 0.58, 1).
double _easeInOut(double t) {
  static const QEasingCurve curve = [] {
    QEasingCurve c(QEasingCurve::BezierSpline);
    c.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return c;
  }();
  return curve.valueForProgress(t);
}

}  // namespace

HelpScreen::HelpScreen(QWidget* parent) : QWidget(parent) {
  setObjectName("helpScreen");
  setAutoFillBackground(true);  // the theme's page colour

  auto* bar = new QWidget(this);
  AppTheme::setAppBar(bar);
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(4, 0, 4, 0);
  barRow->setSpacing(4);
  back_ = makeAppBarButton(LineIcon::back, QString(), bar);
  back_->setObjectName("helpBack");
  connect(back_, &QToolButton::clicked, this, [this] { _goBack(); });
  auto* title = new QLabel("Help", bar);
  auto* close = makeAppBarButton(LineIcon::close, "Close Help", bar);
  close->setObjectName("helpClose");
  connect(close, &QToolButton::clicked, this, [this] {
    if (Navigator* navigator = Navigator::of(this)) navigator->close(this);
  });
  barRow->addWidget(back_);
  barRow->addSpacing(12);
  barRow->addWidget(title);
  barRow->addStretch(1);
  barRow->addWidget(close);

  browser_ = new _HelpText(this);
  browser_->setObjectName("helpText");
  // The browser never follows a link itself; each click arrives at anchorClicked and must pass
  // followLink's page-name check.
  browser_->setOpenLinks(false);
  browser_->setOpenExternalLinks(false);
  browser_->setFrameShape(QFrame::NoFrame);
  browser_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  browser_->setStyleSheet("QTextBrowser { background: transparent; border: none; padding: 0px; }");
  browser_->document()->setDocumentMargin(kTextMargin);
  QFont font = browser_->font();
  font.setPixelSize(15);
  browser_->setFont(font);
  connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) { followLink(link.toString()); });

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(bar);
  column->addWidget(browser_, 1);

  _loadPage(kFirstPage);
}

bool HelpScreen::isPageName(const QString& target) {
  // \A and \z anchor the whole string, with no leeway for a trailing newline: "rules.html"
  // matches, while "../rules.html", "rules.html#top" and "qrc:/rules.html" do not.
  static const QRegularExpression pageName("\\A[A-Za-z0-9_-]+\\.html\\z");
  return pageName.match(target).hasMatch();
}

bool HelpScreen::followLink(const QString& target) {
  if (!isPageName(target)) return false;
  _loadPage(target);
  return true;
}

// The pages are compiled into the application, so a page is read at once;
// the loading flag is set around the read as for any slower source.
void HelpScreen::_loadPage(const QString& page) {
  // This first rebuild runs with loading_ set, so it updates the back button and emits changed but
  // leaves the browser on the previous page.
  loading_ = true;
  rebuild();
  QFile file(kHelpFolder + page);
  if (file.open(QIODevice::ReadOnly)) {
    const QString text = QString::fromUtf8(file.readAll());
    // A page is recorded only once it reads, and never twice in a row, so reloading the shown page
    // leaves history_ as it is. An unreadable page leaves history_ unchanged.
    if (history_.isEmpty() || history_.last() != page) history_.append(page);
    currentText_ = text;
  } else {
    currentText_ = "<h3>Error</h3><p>" + AppLocalizations::of().helpErrorCouldNotLoad(page).toHtmlEscaped() + "</p>";
  }
  loading_ = false;
  rebuild();
}

void HelpScreen::_goBack() {
  // With history [index, a, b], b is dropped and a is taken off, then _loadPage appends a again,
  // leaving [index, a].
  if (history_.size() <= 1) return;
  history_.removeLast();
  const QString previous = history_.takeLast();
  _loadPage(previous);
}

void HelpScreen::rebuild() {
  back_->setVisible(history_.size() >= 2);
  if (!loading_) browser_->setHtml(currentText_);
  Q_EMIT changed();
}

void paintHelpFlip(const TransitionFrame& frame) {
  QPainter& painter = frame.painter;
  painter.fillRect(frame.area, QColor::fromRgba(AppTheme::kBrown));
  // At t = 0.5 the symmetric curve gives 0.5, so angle is π/2 and the page is edge-on; below that
  // the blank page is still turning away.
  const double angle = _easeInOut(frame.t) * M_PI;
  const bool blankHalf = angle < M_PI / 2;
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::Antialiasing);
  // In the second half the page is drawn at angle − π, which runs from −π/2 to 0, so it comes in
  // edge-on and lies flat at t = 1; the transform is combined with the painter's current one.
  painter.setTransform(_turn(frame.area, blankHalf ? angle : angle - M_PI), true);
  if (blankHalf)
    painter.fillRect(frame.area, QColor::fromRgba(AppTheme::kPageBackground));
  else
    painter.drawPixmap(QPointF(frame.area.topLeft()), frame.page);
  painter.restore();
}

PageTransition helpFlipTransition() { return PageTransition{HelpScreen::kFlipMs, HelpScreen::kFlipMs, paintHelpFlip}; }
