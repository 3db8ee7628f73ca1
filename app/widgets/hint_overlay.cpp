/*
 * Runs the hint card: two bodies in one stacked layout, a normal body that names the hint and
 * offers its actions, and a step player that walks an explanation's sentences. refresh() picks the
 * body by whether stepIndex_ holds a value and refills its widgets, so every change of state ends
 * in a refresh. The explanation is built once per hint by explanation() and cached until setHint
 * receives another hint. In the player, each move sets the index, refreshes, pushes that step to
 * the engine for the board and, when playing, rearms the timer, whose timeout advances the player
 * again.
 */
#include "app/widgets/hint_overlay.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/l10n/app_localizations.h"
#include "app/models/app_settings.h"
#include "app/puzzle/hint_atoms.h"
#include "app/puzzle/hint_explanations.h"
#include "app/puzzle/puzzle_engine.h"
#include "app/puzzle/technique_prose.h"
#include "app/theme/app_theme.h"
#include "app/widgets/line_icons.h"

namespace {

// preferredHeight repeats the margins built from these (kPadding - 4 top and bottom, kPadding
// left, kPadding - 6 right) and the spacing of 6, so a change here must be matched there.
constexpr int kPadding = 14;
constexpr int kRadius = 14;
constexpr int kTitlePx = 17;
constexpr int kSubtitlePx = 13;
constexpr int kTextPx = 14;
constexpr int kIconPx = 22;

// The mistake card's red tones and the technique card's regular colours.
struct _CardColours {
  // background and border are painted by paintEvent; title, subtitle and text are the label
  // colours set in refreshNormal.
  QRgb background, border, title, subtitle, text;
};
constexpr _CardColours kMistakeColours{0xFFFCE8E6, 0xFFE8A9A1, 0xFFB3261E, 0xFFB3261E, 0xFF5F1712};
constexpr _CardColours kTechniqueColours{AppTheme::kSurfaceContainerHigh, AppTheme::kOutlineVariant,
                                         AppTheme::kStrongText, AppTheme::kPrimary, AppTheme::kOnSurface};

const char* const kErasedCandidateText =
    "You pencilled out the only digit that can go here, so this cell can no longer be solved. Restore it and look "
    "again.";
const char* const kWrongDigitText =
    "The digit you placed there doesn't match the unique solution. Undo it (or change it) and look again.";

bool _onMainDiagonal(const CellData& c) { return c.row == c.col; }
// The anti-diagonal runs from top right to bottom left, e.g. row 2, column 6; the centre cell (4,
// 4) lies on both diagonals.
bool _onAntiDiagonal(const CellData& c) { return c.row + c.col == 8; }

// Plain text keeps markup in a text from being rendered; word wrap lets heightForWidth grow with
// the text, which preferredHeight relies on.
QLabel* _label(int pixelSize, QWidget* parent, QFont::Weight weight = QFont::Normal) {
  auto* label = new QLabel(parent);
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  font.setWeight(weight);
  label->setFont(font);
  return label;
}

// Both roles are set so the colour holds whichever one the label's style draws with.
void _setColour(QWidget* widget, QRgb colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(colour));
  palette.setColor(QPalette::Text, QColor::fromRgba(colour));
  widget->setPalette(palette);
}

// The area and its content stay transparent so the rounded card painted in paintEvent shows
// through; a resizable widget with no horizontal scroll bar takes the viewport's width and wraps
// to it.
QScrollArea* _scrollArea(QWidget* content, QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setWidget(content);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet("QScrollArea { background: transparent; }");
  scroll->viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
  return scroll;
}

}  // namespace

// The mask starts at 1022, bits 1 to 9 set and bit 0 unused; each digit a peer holds clears its
// bit, e.g. a peer holding 5 clears bit 5 (value 32), leaving 990.
int hintNaturalCandidates(const PuzzleEngine& engine, int cell) {
  const auto& cells = engine.cells();
  if (cell < 0 || cell >= 81 || !cells[cell]) return 0;
  const CellData& c = *cells[cell];
  if (c.given != 0 || c.userAnswer != 0) return 0;
  // Diagonals count as peers only on an X puzzle, and only when both cells lie on the same
  // diagonal.
  const bool x = engine.adjType() == SudokuAdjType::xSudoku;
  int mask = 1022;
  for (int other = 0; other < 81; ++other) {
    if (other == cell || !cells[other]) continue;
    const CellData& o = *cells[other];
    const bool peer = o.row == c.row || o.col == c.col || o.group == c.group ||
                      (x && _onMainDiagonal(c) && _onMainDiagonal(o)) || (x && _onAntiDiagonal(c) && _onAntiDiagonal(o));
    if (!peer) continue;
    // An empty peer holds 0, which the range check skips, so it takes no digit away.
    const int held = o.given != 0 ? o.solution : o.userAnswer;
    if (held >= 1 && held <= 9) mask &= ~(1 << held);
  }
  return mask;
}

// With five steps the result reads "Erase d at cell, d at cell, d at cell (+2 more)", only the
// first three named.
QString summariseEliminations(const HintTechnique& technique) {
  const auto& steps = technique.steps;
  if (steps.empty()) return "Apply technique";
  QStringList shown;
  for (size_t i = 0; i < steps.size() && i < 3; ++i)
    shown << QString::number(steps[i].target.digit) + " at " + cellLabel(steps[i].target.cell);
  QString summary = "Erase " + shown.join(", ");
  if (steps.size() > 3) summary += " (+" + QString::number(steps.size() - 3) + " more)";
  return summary;
}

// Text between matches is escaped; the matched word needs no escaping, as it is only letters. \b
// keeps "blues" or "reddish" uncoloured; "red and blue" gives two spans around an escaped " and ".
QString stepTextHtml(const QString& text) {
  static const QRegularExpression colourWord("\\b(blue|red)\\b");
  QString html;
  qsizetype at = 0;
  for (auto it = colourWord.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    html += text.mid(at, match.capturedStart() - at).toHtmlEscaped();
    const QColor colour = QColor::fromRgba(match.captured(1) == "blue" ? HintOverlay::kStepBlue : HintOverlay::kStepRed);
    html += "<span style=\"color:" + colour.name() + "; font-weight:800\">" + match.captured(1) + "</span>";
    at = match.capturedEnd();
  }
  return html + text.mid(at).toHtmlEscaped();
}

HintOverlay::HintOverlay(PuzzleEngine& engine, AppSettings& settings, std::function<void()> onDismiss,
                         std::function<void()> onApply, QWidget* parent)
    : QWidget(parent),
      engine_(engine),
      settings_(settings),
      onDismiss_(std::move(onDismiss)),
      onApply_(std::move(onApply)),
      timer_(new QTimer(this)) {
  setObjectName("hintCard");
  // The timer's timeout passes automatic = true, so an advance it makes rearms it for the next
  // step.
  connect(timer_, &QTimer::timeout, this, [this] { nextStep(true); });

  // The normal body: title and subtitle beside the close button, the text
  // (scrolling when long), then the buttons.
  normal_ = new QWidget(this);
  title_ = _label(kTitlePx, normal_, QFont::Bold);
  title_->setObjectName("hintTitle");
  subtitle_ = _label(kSubtitlePx, normal_, QFont::Medium);
  subtitle_->setObjectName("hintSubtitle");
  dismiss_ = makeLineIconButton(LineIcon::close, QColor::fromRgba(AppTheme::kOnSurfaceVariant), "Dismiss hint", normal_,
                                kIconPx);
  dismiss_->setObjectName("hintDismiss");
  connect(dismiss_, &QToolButton::clicked, this, [this] {
    if (onDismiss_) onDismiss_();
  });
  auto* headings = new QVBoxLayout();
  headings->setSpacing(2);
  headings->addWidget(title_);
  headings->addWidget(subtitle_);
  auto* header = new QHBoxLayout();
  header->setSpacing(8);
  header->addLayout(headings, 1);
  header->addWidget(dismiss_, 0, Qt::AlignTop);

  // Made without a parent; the scroll area takes it as its widget.
  text_ = _label(kTextPx, nullptr);
  text_->setObjectName("hintText");
  text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  textScroll_ = _scrollArea(text_, normal_);
  // The text takes whatever height is left; a long one scrolls.
  textScroll_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);

  showMe_ = AppTheme::makeButton("Show me", ButtonKind::outlined, normal_);
  showMe_->setObjectName("hintShowMe");
  showMe_->setIcon(makeLineIcon(LineIcon::play, QColor::fromRgba(AppTheme::kPrimary), 18));
  connect(showMe_, &QPushButton::clicked, this, &HintOverlay::startStepPlayer);
  apply_ = AppTheme::makeButton(QString(), ButtonKind::filled, normal_);
  apply_->setObjectName("hintApply");
  connect(apply_, &QPushButton::clicked, this, [this] {
    if (onApply_) onApply_();
  });
  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(8);
  buttons->addStretch(1);
  buttons->addWidget(showMe_);
  buttons->addWidget(apply_);

  auto* normalColumn = new QVBoxLayout(normal_);
  normalColumn->setContentsMargins(kPadding, kPadding - 4, kPadding - 6, kPadding - 4);
  normalColumn->setSpacing(6);
  normalColumn->addLayout(header);
  normalColumn->addWidget(textScroll_, 1);
  normalColumn->addLayout(buttons);

  // The step player: "Step i of n" beside its close button, the sentence in
  // a fixed-height area, then the controls; the whole body scrolls.
  auto* player = new QWidget();
  stepHeader_ = _label(kTitlePx - 1, player, QFont::Bold);
  stepHeader_->setObjectName("hintStepHeader");
  stepClose_ = makeLineIconButton(LineIcon::close, QColor::fromRgba(AppTheme::kOnSurfaceVariant), "Back to hint",
                                  player, kIconPx);
  stepClose_->setObjectName("hintStepClose");
  connect(stepClose_, &QToolButton::clicked, this, &HintOverlay::stopStepPlayer);
  auto* stepTop = new QHBoxLayout();
  stepTop->addWidget(stepHeader_, 1);
  stepTop->addWidget(stepClose_, 0, Qt::AlignTop);

  stepText_ = _label(kTextPx, player);
  stepText_->setObjectName("hintStepText");
  stepText_->setTextFormat(Qt::RichText);
  stepText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // A fixed height keeps the controls below in place as sentences of different lengths are shown.
  stepText_->setFixedHeight(kStepTextHeight);

  const QColor controlColour = QColor::fromRgba(AppTheme::kPrimary);
  back_ = makeLineIconButton(LineIcon::skipBack, controlColour, "Back", player, 26);
  back_->setObjectName("hintStepBack");
  play_ = makeLineIconButton(LineIcon::play, controlColour, "Play", player, 30);
  play_->setObjectName("hintStepPlay");
  forward_ = makeLineIconButton(LineIcon::skipForward, controlColour, "Forward", player, 26);
  forward_->setObjectName("hintStepForward");
  connect(back_, &QToolButton::clicked, this, &HintOverlay::previousStep);
  connect(play_, &QToolButton::clicked, this, &HintOverlay::togglePlay);
  connect(forward_, &QToolButton::clicked, this, [this] { nextStep(false); });
  auto* controls = new QHBoxLayout();
  controls->setSpacing(18);
  controls->addStretch(1);
  controls->addWidget(back_);
  controls->addWidget(play_);
  controls->addWidget(forward_);
  controls->addStretch(1);

  auto* playerColumn = new QVBoxLayout(player);
  playerColumn->setContentsMargins(kPadding, kPadding - 4, kPadding - 6, kPadding - 6);
  playerColumn->setSpacing(6);
  playerColumn->addLayout(stepTop);
  playerColumn->addWidget(stepText_);
  playerColumn->addLayout(controls);
  playerColumn->addStretch(1);
  playerScroll_ = _scrollArea(player, this);

  // The order matters only for what refresh names: normal_ for no step, playerScroll_ while a step
  // is shown.
  bodies_ = new QStackedLayout(this);
  bodies_->setContentsMargins(0, 0, 0, 0);
  bodies_->addWidget(normal_);
  bodies_->addWidget(playerScroll_);
  // Called last, as refresh reads every widget made above.
  refresh();
}

HintOverlay::~HintOverlay() {
  timer_->stop();
  // Clears the board's step only while the player is open, so the board does not keep a step from
  // a destroyed card.
  if (stepIndex_) engine_.setExplainStep(nullptr);
}

// Only a different hint object resets the timer, explanation and player; a change of map type
// alone keeps them and just refreshes.
void HintOverlay::setHint(HintRef hint, SudokuMapType mapType) {
  if (hint == hint_ && mapType == mapType_) return;
  const bool another = hint != hint_;
  hint_ = std::move(hint);
  mapType_ = mapType;
  if (another) {
    // The earlier hint's explanation and step position belong to it alone.
    timer_->stop();
    explanation_.reset();
    playing_ = false;
    if (stepIndex_) {
      stepIndex_.reset();
      engine_.setExplainStep(nullptr);
    }
  }
  refresh();
}

bool HintOverlay::isMistake() const { return hint_ && hint_->mistake().has_value(); }

// The two callbacks hold the engine by reference and read the game when the explanation calls
// them; a cell without a record gives group -1. The arrows setting is read once, at build time.
HintExplanationRef HintOverlay::explanation() {
  if (!hint_ || !hint_->technique()) return nullptr;
  if (!explanation_) {
    const PuzzleEngine& engine = engine_;
    explanation_ = buildExplanation(
        *hint_->technique(), [&engine](int cell) { return hintNaturalCandidates(engine, cell); },
        [&engine](int cell) {
          const auto record = engine.cell(cell);
          return record ? record->group : -1;
        },
        mapType_, settings_.hintArrows());
  }
  return explanation_;
}

// Does nothing unless the explanation asks for Show me. The body switches to the player before the
// board gets step 0 and the timer starts.
void HintOverlay::startStepPlayer() {
  const HintExplanationRef e = explanation();
  if (!e || !e->needsShowMe()) return;
  stepIndex_ = 0;
  playing_ = true;
  refresh();
  showStepOnBoard();
  arm();
}

// Stopping before starting gives the current step a full kStepPeriodMs (2600 ms) from now; when
// paused the timer stays stopped.
void HintOverlay::arm() {
  timer_->stop();
  if (playing_) timer_->start(kStepPeriodMs);
}

// A manual forward does not rearm, so a running timer keeps its current period. On the last step
// either kind closes the player: with 4 steps at index 3, 4 < 4 fails and stopStepPlayer runs.
void HintOverlay::nextStep(bool automatic) {
  if (!stepIndex_) return;
  const int count = explanation_ ? static_cast<int>(explanation_->steps.size()) : 0;
  if (*stepIndex_ + 1 < count) {
    stepIndex_ = *stepIndex_ + 1;
    refresh();
    showStepOnBoard();
    if (automatic) arm();
  } else {
    stopStepPlayer();
  }
}

// At step 0 nothing happens; stepping back leaves the timer as it is.
void HintOverlay::previousStep() {
  if (!stepIndex_ || *stepIndex_ <= 0) return;
  stepIndex_ = *stepIndex_ - 1;
  refresh();
  showStepOnBoard();
}

// Pausing stops the timer through arm; resuming gives the current step a fresh full period.
void HintOverlay::togglePlay() {
  playing_ = !playing_;
  refresh();
  arm();
}

// Resetting the index first makes refresh show the normal body; the board's step is cleared last.
void HintOverlay::stopStepPlayer() {
  timer_->stop();
  stepIndex_.reset();
  playing_ = false;
  refresh();
  engine_.setExplainStep(nullptr);
}

void HintOverlay::showStepOnBoard() {
  // Without a step or an explanation the board's step is cleared instead.
  if (!stepIndex_ || !explanation_) return engine_.setExplainStep(nullptr);
  engine_.setExplainStep(explanation_->steps[*stepIndex_]);
}

void HintOverlay::refresh() {
  if (stepIndex_) {
    refreshStepPlayer();
    bodies_->setCurrentWidget(playerScroll_);
  } else {
    refreshNormal();
    bodies_->setCurrentWidget(normal_);
  }
  update();
}

// Colours and the apply button's style are set before the no-hint return, so an empty card gets
// the technique colours and the theme's button.
void HintOverlay::refreshNormal() {
  const _CardColours& colours = isMistake() ? kMistakeColours : kTechniqueColours;
  _setColour(title_, colours.title);
  _setColour(subtitle_, colours.subtitle);
  _setColour(text_, colours.text);
  // The mistake card's repair is a filled button in its red; the
  // technique card's the theme's filled brown one.
  apply_->setStyleSheet(isMistake() ? QString("QPushButton { background: %1; color: white; }")
                                          .arg(QColor::fromRgba(colours.title).name())
                                    : QString());
  if (!hint_) {
    title_->clear();
    subtitle_->hide();
    text_->clear();
    showMe_->hide();
    return;
  }
  if (const auto& mistake = hint_->mistake()) {
    // A mistake with a digit above 0 is an erased candidate, else a wrong digit, choosing title,
    // text and button label together.
    const bool erased = mistake->digit > 0;
    const AppLocalizations& texts = AppLocalizations::of();
    title_->setText(erased ? texts.hintErasedCandidateTitle(cellLabel(mistake->cell))
                           : texts.hintWrongDigitTitle(cellLabel(mistake->cell)));
    text_->setText(erased ? kErasedCandidateText : kWrongDigitText);
    apply_->setText(erased ? "Restore it" : "Clear it");
    subtitle_->hide();
    showMe_->hide();
    return;
  }
  // Past the mistake branch the hint is taken to carry a technique, so explanation() returns an
  // explanation here.
  const HintTechnique& technique = *hint_->technique();
  const HintExplanationRef e = explanation();
  title_->setText(techniqueDisplayName(technique.atom));
  // Without an explanation the technique's general prose is shown instead of the summary.
  text_->setText(e->isAbsent() ? techniqueProse(technique, mapType_) : e->summary);
  QString subtitle;
  if (technique.placement) {
    subtitle = AppLocalizations::of().hintPlaceDigit(technique.placement->digit, cellLabel(technique.placement->cell));
    apply_->setText("Place it");
  } else {
    // A subset technique with an explanation gets no subtitle; any other elimination technique
    // lists its eliminations. An empty subtitle hides the line.
    if (!(isSubsetAtom(technique.atom) && !e->isAbsent())) subtitle = summariseEliminations(technique);
    apply_->setText(AppLocalizations::of().hintEraseNCandidate(static_cast<int>(technique.steps.size())));
  }
  subtitle_->setText(subtitle);
  subtitle_->setVisible(!subtitle.isEmpty());
  showMe_->setVisible(e->needsShowMe());
}

// Called only from refresh while stepIndex_ holds a value, which startStepPlayer sets after
// building explanation_.
void HintOverlay::refreshStepPlayer() {
  const int count = static_cast<int>(explanation_->steps.size());
  const int index = *stepIndex_;
  _setColour(stepHeader_, kTechniqueColours.title);
  _setColour(stepText_, kTechniqueColours.text);
  // The header counts from 1, e.g. index 0 of 4 reads as step 1 of 4.
  stepHeader_->setText(AppLocalizations::of().hintStepOf(index + 1, count));
  stepText_->setText(stepTextHtml(explanation_->steps[index]->text));
  back_->setEnabled(index > 0);
  const QColor controlColour = QColor::fromRgba(AppTheme::kPrimary);
  play_->setIcon(makeLineIcon(playing_ ? LineIcon::pause : LineIcon::play, controlColour, 30));
  play_->setToolTip(playing_ ? "Pause" : "Play");
  // On the last step the forward button closes the player, as nextStep does there, hence "Done".
  forward_->setToolTip(index + 1 < count ? "Forward" : "Done");
}

// In the player the height is its content's hint. For the normal body at width 300, inner is 300 -
// 22 = 278, and the headings wrap in 278 less the close button's width and the gap of 8.
int HintOverlay::preferredHeight(int width) const {
  if (stepIndex_) return playerScroll_->widget()->sizeHint().height();
  // The normal body's rows at this width: margins, the headings beside the
  // close button, the text, the buttons, and the gaps between them.
  const int inner = width - (kPadding + kPadding - 6);
  const int headingWidth = inner - dismiss_->sizeHint().width() - 8;
  const int headings = title_->heightForWidth(headingWidth) +
                       (subtitle_->isHidden() ? 0 : subtitle_->heightForWidth(headingWidth) + 2);
  const int buttons = std::max(apply_->sizeHint().height(), showMe_->isHidden() ? 0 : showMe_->sizeHint().height());
  // Top and bottom margins of 10, the taller of headings and close button, the text at the inner
  // width, the buttons, two gaps of 6 between the three rows, and 2 more.
  return 2 * (kPadding - 4) + std::max(headings, dismiss_->sizeHint().height()) + text_->heightForWidth(inner) +
         buttons + 2 * 6 + 2;
}

void HintOverlay::paintEvent(QPaintEvent*) {
  // The red tones apply to the normal body only; the step player uses the technique colours even
  // for a mistake.
  const _CardColours& colours = isMistake() && !stepIndex_ ? kMistakeColours : kTechniqueColours;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor::fromRgba(colours.border), 1));
  painter.setBrush(QColor::fromRgba(colours.background));
  // Insetting by half a pixel puts the 1 px border on pixel centres inside the widget.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}
