// Lays its items out left to right at their preferred sizes, wrapping to a
// new row when one does not fit the width: the import buttons on a narrow
// window, the new-game dialog's level chips. Its height follows its width.
#pragma once

#include <QLayout>

#include <vector>

class FlowLayout : public QLayout {
 public:
  FlowLayout(QWidget* parent, int spacingX, int spacingY);
  ~FlowLayout() override;

  // The width the layout asks for, with the height its rows take then; 0
  // (the default) asks only for the widest item.
  void setPreferredWidth(int width) { preferredWidth_ = width; }

  void addItem(QLayoutItem* item) override { items_.push_back(item); }
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return _place(QRect(0, 0, width, 0), false); }
  void setGeometry(const QRect& rect) override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;

 private:
  // Places the items in `rect` (when `apply`); the height they take.
  int _place(const QRect& rect, bool apply) const;

  std::vector<QLayoutItem*> items_;
  int spacingX_;
  int spacingY_;
  int preferredWidth_ = 0;
};
