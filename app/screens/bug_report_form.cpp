/*
 * Builds the bug-report page: a white bar with Cancel, the title and Send or a spinner, above a
 * scrolling column with the To and Subject rows, a growing description editor, the screenshot or a
 * note when none decodes, a diagnostics checkbox and a monospace diagnostics block. The sending_
 * flag is the state the parts share: _send sets it, rebuild mirrors it in the bar, and the
 * sender's callback clears it. On failure it clears at once; on success it clears after
 * kSentMessageMs, and close_ then runs. The checkbox shows or hides the block, and at send time it
 * decides whether the diagnostics and the repro text go into the report.
 */
#include "app/screens/bug_report_form.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "app/app_version.h"
#include "app/l10n/app_localizations.h"
#include "app/theme/app_theme.h"
#include "app/widgets/snack_bar.h"

namespace detail {

// A small turning arc: the report is on its way.
class ReportSpinner : public QWidget {
 public:
  // The animation loops without end (-1) from 0 to 360 once a second, and each new value repaints
  // the arc.
  explicit ReportSpinner(QWidget* parent) : QWidget(parent) {
    setFixedSize(24, 24);
    turn_.setStartValue(0.0);
    turn_.setEndValue(360.0);
    turn_.setDuration(1000);
    turn_.setLoopCount(-1);
    connect(&turn_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  }

 protected:
  // The animation runs only while the spinner is shown, so a hidden spinner causes no repaints.
  void showEvent(QShowEvent*) override { turn_.start(); }
  void hideEvent(QHideEvent*) override { turn_.stop(); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor::fromRgba(AppTheme::kBrown), 2.5, Qt::SolidLine, Qt::RoundCap));
    // Qt arc angles are sixteenths of a degree, with positive angles turning counter-clockwise;
    // negating makes the arc turn clockwise, e.g. a value of 90 gives a start of -1440.
    const int start = -qRound(turn_.currentValue().toDouble() * 16);
    // A 270-degree arc with a 3 px inset keeps the 2.5 px round-capped pen inside the 24 by 24
    // widget.
    p.drawArc(QRectF(rect()).adjusted(3, 3, -3, -3), start, 270 * 16);
  }

 private:
  QVariantAnimation turn_;
};

}  // namespace detail

namespace {

constexpr int kMargin = 16;
constexpr int kLabelColumn = 64;
constexpr int kMinLines = 3;
constexpr int kMaxLines = 8;
constexpr QRgb kDiagnosticsBlock = 0xFFF2F2F2;
constexpr QRgb kGreyLabel = 0xFF757575;
constexpr QRgb kDarkText = 0xFF1C1B1F;

// The same fallback feeds the subject, the diagnostics and the report's build field, so all three
// agree.
QString _buildNumberText() { return appBuildNumber.isEmpty() ? QString("?") : appBuildNumber; }

// A row of the form: its label in grey in a fixed column, then its value.
QWidget* _fieldRow(const QString& label, const QString& value, const QString& name, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 6, 0, 6);
  layout->setSpacing(0);
  QLabel* caption = AppTheme::makeLabel(label, AppTheme::kBodyPixelSize, kGreyLabel, row);
  // The fixed caption width lines up the values of all rows.
  caption->setFixedWidth(kLabelColumn);
  QLabel* text = AppTheme::makeLabel(value, AppTheme::kBodyPixelSize, kDarkText, row);
  text->setObjectName(name);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Top alignment keeps the caption on the first line when a long value wraps.
  layout->addWidget(caption, 0, Qt::AlignTop);
  layout->addWidget(text, 1);
  return row;
}

// A 1 px divider, painted by filling its window colour through the palette.
QWidget* _line(QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setFixedHeight(1);
  line->setAutoFillBackground(true);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, QColor::fromRgba(AppTheme::kOutlineVariant));
  line->setPalette(palette);
  return line;
}

// The screenshot scaled to the width it is given, in its own proportions.
class _ScreenshotView : public QWidget {
 public:
  _ScreenshotView(QImage image, QWidget* parent) : QWidget(parent), image_(std::move(image)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    // The height keeps the image's proportions, e.g. a 1080 by 2400 picture at width 320 asks for
    // 711; an image of zero width asks for 0.
    return image_.width() > 0 ? qRound(width * double(image_.height()) / image_.width()) : 0;
  }
  QSize sizeHint() const override { return QSize(320, heightForWidth(320)); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The image is fitted into whatever size the layout actually gives and centred, so a mismatch
    // leaves bands rather than stretching it.
    const QSize fitted = image_.size().scaled(size(), Qt::KeepAspectRatio);
    QRect place(QPoint(0, 0), fitted);
    place.moveCenter(rect().center());
    p.drawImage(place, image_);
  }

 private:
  QImage image_;
};

}  // namespace

// sender_ is a child of the form, so it and any request it holds are deleted with the form.
_BugReportForm::_BugReportForm(std::optional<QByteArray> screenshot, std::optional<QByteArray> thumbnail,
                               std::optional<QString> repro, std::function<void()> close, BugReportSettings settings,
                               QWidget* parent)
    : QWidget(parent),
      screenshot_(std::move(screenshot)),
      thumbnail_(std::move(thumbnail)),
      repro_(std::move(repro)),
      close_(std::move(close)),
      settings_(std::move(settings)),
      sender_(new BugReportSender(settings_, this)) {
  setObjectName("bugReportForm");
  setAutoFillBackground(true);  // the theme's page colour

  // The white app bar: "Cancel", the title, "Send" (or the spinner).
  auto* bar = new QWidget(this);
  bar->setObjectName("bugReportBar");
  bar->setAttribute(Qt::WA_StyledBackground, true);
  // A plain QWidget paints a style-sheet background only with WA_StyledBackground set.
  bar->setStyleSheet("#bugReportBar { background: white; }");
  bar->setFixedHeight(AppTheme::kAppBarHeight);
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(4, 0, 12, 0);
  cancel_ = AppTheme::makeButton("Cancel", ButtonKind::text, bar);
  // The disabled colour is the bug red at low alpha, which is how Cancel looks while a report is
  // on its way.
  cancel_->setStyleSheet(QString("QPushButton { color: %1; font-size: 16px; font-weight: 600; }"
                                 "QPushButton:disabled { color: rgba(211, 47, 47, 97); }")
                             .arg(QColor::fromRgba(AppTheme::kBugRed).name()));
  connect(cancel_, &QPushButton::clicked, this, [this] {
    // close_ may be empty, so it is tested before the call.
    if (!sending_ && close_) close_();
  });
  QLabel* title = AppTheme::makeLabel("Report a bug", 20, kDarkText, bar);
  title->setWordWrap(false);
  send_ = AppTheme::makeButton("Send", ButtonKind::filled, bar);
  connect(send_, &QPushButton::clicked, this, [this] { _send(); });
  // The spinner shares the bar's end slot with Send; rebuild shows exactly one of the two.
  spinner_ = new detail::ReportSpinner(bar);
  spinner_->hide();
  barRow->addWidget(cancel_);
  barRow->addSpacing(8);
  barRow->addWidget(title);
  barRow->addStretch(1);
  barRow->addWidget(send_);
  barRow->addWidget(spinner_);

  // The body gets no parent here because the scroll area takes it over in setWidget.
  auto* body = new QWidget();
  body->setObjectName("bugReportBody");
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  column->setSpacing(0);
  column->addWidget(_fieldRow("To", settings_.mailAddress, "bugReportTo", body));
  column->addWidget(_fieldRow("Subject", _subject(), "bugReportSubject", body));
  column->addSpacing(8);
  column->addWidget(_line(body));
  column->addSpacing(16);

  description_ = new QPlainTextEdit(body);
  description_->setObjectName("bugReportDescription");
  description_->setPlaceholderText("Describe what happened…");
  description_->setTabChangesFocus(true);
  QFont descriptionFont = description_->font();
  descriptionFont.setPixelSize(16);
  description_->setFont(descriptionFont);
  // Every edit refits the editor's height to the text.
  connect(description_, &QPlainTextEdit::textChanged, this, [this] { fitDescription(); });
  column->addWidget(description_);
  column->addSpacing(16);

  QLabel* heading = AppTheme::makeLabel("Screenshot", AppTheme::kBodyPixelSize, kDarkText, body);
  QFont headingFont = heading->font();
  headingFont.setWeight(QFont::DemiBold);
  heading->setFont(headingFont);
  column->addWidget(heading);
  column->addSpacing(8);
  auto* frame = new QWidget(body);
  frame->setObjectName("bugReportScreenshot");
  frame->setAttribute(Qt::WA_StyledBackground, true);
  frame->setStyleSheet(QString("#bugReportScreenshot { border: 1px solid %1; }")
                           .arg(QColor::fromRgba(AppTheme::kOutlineVariant).name()));
  auto* frameLayout = new QVBoxLayout(frame);
  frameLayout->setContentsMargins(1, 1, 1, 1);
  // Missing bytes, or bytes that do not decode as PNG, give a null image and fall through to the
  // note.
  const QImage picture = screenshot_ ? QImage::fromData(*screenshot_, "PNG") : QImage();
  if (!picture.isNull()) {
    frameLayout->addWidget(new _ScreenshotView(picture, frame));
  } else {
    QLabel* none =
        AppTheme::makeLabel("Screenshot unavailable on this platform.", AppTheme::kBodyPixelSize, kGreyLabel, frame);
    none->setObjectName("bugReportNoScreenshot");
    none->setContentsMargins(12, 12, 12, 12);
    frameLayout->addWidget(none);
  }
  column->addWidget(frame);
  column->addSpacing(8);

  includeDiagnostics_ = new QCheckBox("Include diagnostics", body);
  // The box starts checked, so a report includes diagnostics unless the user clears it.
  includeDiagnostics_->setChecked(true);
  connect(includeDiagnostics_, &QCheckBox::toggled, this, [this] { rebuild(); });
  column->addWidget(includeDiagnostics_);
  column->addSpacing(8);

  diagnostics_ = AppTheme::makeLabel(_diagnostics(), 12, kDarkText, body);
  diagnostics_->setObjectName("bugReportDiagnostics");
  // No wrapping keeps each diagnostics line whole; the style hint picks another monospace font
  // when that family is absent.
  diagnostics_->setWordWrap(false);
  QFont mono = diagnostics_->font();
  mono.setFamily("DejaVu Sans Mono");
  mono.setStyleHint(QFont::Monospace);
  diagnostics_->setFont(mono);
  diagnostics_->setAutoFillBackground(true);
  QPalette block = diagnostics_->palette();
  block.setColor(QPalette::Window, QColor::fromRgba(kDiagnosticsBlock));
  diagnostics_->setPalette(block);
  diagnostics_->setContentsMargins(8, 8, 8, 8);
  diagnostics_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(diagnostics_);
  column->addStretch(1);

  auto* scroll = new QScrollArea(this);
  scroll->setWidget(body);
  // The body follows the viewport's width, and with the horizontal bar off, long text wraps
  // instead of scrolling sideways.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Transparent so the form's own page colour shows through.
  scroll->setStyleSheet("QScrollArea, #bugReportBody { background: transparent; }");

  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  page->addWidget(bar);
  page->addWidget(_line(this));
  page->addWidget(scroll, 1);

  // The snack bar stays out of the layouts; created after the other children, it is stacked above
  // them.
  snackBar_ = new SnackBar(this);
  // Sets the editor's first height and the bar's first state before the form is shown.
  fitDescription();
  rebuild();
  // The description takes the keyboard once the form is on screen.
  QTimer::singleShot(0, description_, [this] { description_->setFocus(Qt::OtherFocusReason); });
}

QString _BugReportForm::_subject() { return "Build " + _buildNumberText() + " (" + displayVersion() + ") bug"; }

QString _BugReportForm::_diagnostics() {
  return QStringList{"build: " + _buildNumberText(), "commit: " + displayVersion(), "platform: Linux",
                     "app: " + kBetaTitle()}
      .join('\n');
}

bool _BugReportForm::includesDiagnostics() const { return includeDiagnostics_->isChecked(); }

void _BugReportForm::_send() {
  if (sending_) return;
  sending_ = true;
  rebuild();
  // The box is read once so the diagnostics text and the repro text come from the same choice; the
  // repro travels only with diagnostics, while the screenshot and thumbnail always go, empty when
  // absent.
  const bool diagnostics = includesDiagnostics();
  BugReport report{settings_.mailAddress,
                   _subject(),
                   _buildNumberText(),
                   description_->toPlainText(),
                   diagnostics ? _diagnostics() : QString(),
                   diagnostics ? repro_.value_or(QString()) : QString(),
                   screenshot_.value_or(QByteArray()),
                   thumbnail_.value_or(QByteArray())};
  // The sender belongs to the form: when the form goes, the request goes
  // with it and nothing below runs.
  sender_->send(report, [this](std::optional<QString> failure) {
    // A failure shows its message and restores Send and Cancel, leaving the text in place for
    // another try.
    if (failure) {
      _fail(*failure);
      sending_ = false;
      rebuild();
      return;
    }
    snackBar_->showMessage("Bug report sent — thank you!");
    // The spinner stays up while the thanks message shows; the timer is tied to the form, so it
    // never fires after the form is gone.
    QTimer::singleShot(kSentMessageMs, this, [this] {
      sending_ = false;
      rebuild();
      if (close_) close_();
    });
  });
}

void _BugReportForm::_fail(const QString& message) {
  // The message is wrapped in the localised failure text and shown in the bug red for the default
  // time.
  snackBar_->showMessage(AppLocalizations::of().bugReportFailed(message), SnackBar::kDefaultDurationMs,
                         QColor::fromRgba(AppTheme::kBugRed));
}

// Derives the whole bar and block state from sending_ and the checkbox, so calling it again
// changes nothing.
void _BugReportForm::rebuild() {
  cancel_->setEnabled(!sending_);
  send_->setVisible(!sending_);
  spinner_->setVisible(sending_);
  diagnostics_->setVisible(includesDiagnostics());
}

// Three lines at first, growing with the text up to eight, then scrolling.
void _BugReportForm::fitDescription() {
  // A QPlainTextEdit's document reports its height in lines, e.g. 12 lines clamp to 8 with the
  // rest scrolling, and an empty text still gets 3.
  const int lines = std::clamp(static_cast<int>(description_->document()->size().height()), kMinLines, kMaxLines);
  const QMargins margins = description_->contentsMargins();
  // The fixed height must also hold the margins, the document margin at both ends and the frame on
  // both sides, besides the lines themselves.
  const int chrome = margins.top() + margins.bottom() + 2 * qRound(description_->document()->documentMargin()) +
                     2 * description_->frameWidth() + 16;
  // For example, 5 lines with a line spacing of 19 give 95 px plus that chrome.
  description_->setFixedHeight(lines * description_->fontMetrics().lineSpacing() + chrome);
}
