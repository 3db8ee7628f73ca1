// A single-choice row of segments that together make one pill-shaped
// outline; the chosen segment is filled. A click on a segment never changes
// the choice by itself: the control says which segment was chosen and its
// owner shows the new choice with setCurrent (or keeps the old one).
//
// The settings screen marks the chosen segment with a drawn check mark (and
// keeps room for it in every segment); the grid editor's mode bar puts a
// small line icon before every label; the new-game dialog's "Square" /
// "Irregular" parts share its width and put "✓ " before the chosen label.
#pragma once

#include <QAbstractButton>
#include <QFont>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

#include "app/widgets/line_icons.h"

enum class SegmentMark {
  drawnCheck,  // a check mark drawn before the chosen label
  checkText,   // "✓ " before the chosen label
  none,        // the fill only
};

struct SegmentLook {
  int height;
  int paddingX;                          // on either side of a segment's content
  int pixelSize = 0;                     // of the labels; 0 keeps the widget's font
  QFont::Weight weight = QFont::Normal;  // of the labels, with a pixel size
  SegmentMark mark = SegmentMark::none;
  // Segments share the control's width equally, each rounded on its outer
  // side only; otherwise each is as wide as its content and a line parts it
  // from the one before.
  bool fillsWidth = false;
};

class SegmentedControl : public QWidget {
  Q_OBJECT

 public:
  explicit SegmentedControl(const SegmentLook& look, QWidget* parent = nullptr);

  // Adds a segment at the end, with an optional icon before its label. The
  // first and last segment close the outline, so all segments are added
  // before the control is shown.
  QAbstractButton* addSegment(const QString& label, std::optional<LineIcon> icon = std::nullopt);
  QAbstractButton* segment(int index) const { return segments_[index]; }
  int count() const { return static_cast<int>(segments_.size()); }

  // Checks exactly the segment `index`.
  void setCurrent(int index);
  int current() const { return current_; }

 Q_SIGNALS:
  // A click on a segment other than the current one.
  void chosen(int index);

 private:
  SegmentLook look_;
  std::vector<QAbstractButton*> segments_;
  int current_ = -1;
};
