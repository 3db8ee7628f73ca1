// The widgets of a long run of items of which only a few are in view (the
// game list's cards, the slideshow's pages): only the items in view have a
// widget; a widget whose item leaves the view is hidden and kept, and the
// next item that comes into view takes it, so a run of hundreds of items
// costs no more widgets than a screenful.
#pragma once

#include <functional>
#include <map>
#include <utility>
#include <vector>

template <typename Item>
class RecyclingStrip {
 public:
  // `make` builds a widget when none is kept.
  explicit RecyclingStrip(std::function<Item*()> make) : make_(std::move(make)) {}

  // Gives the items `first` to `last` (none when `last` < `first`) a widget
  // each and hides the others'. `place(index, widget, fresh)` then fills and
  // places each widget of the range, `fresh` when the widget has just come
  // to that item; each is shown after it is placed.
  template <typename Place>
  void showRange(int first, int last, Place&& place) {
    for (auto it = shown_.begin(); it != shown_.end();) {
      if (it->first < first || it->first > last) {
        it->second->hide();
        kept_.push_back(it->second);
        it = shown_.erase(it);
      } else {
        ++it;
      }
    }
    for (int i = first; i <= last; ++i) {
      Item*& item = shown_[i];
      const bool fresh = item == nullptr;
      if (fresh) item = _take();
      place(i, item, fresh);
      item->show();
    }
  }

  // Hides every widget and keeps it for the next range.
  void hideAll() {
    for (auto& [index, item] : shown_) {
      item->hide();
      kept_.push_back(item);
    }
    shown_.clear();
  }

  // The widget of item `index`, or null when it has none.
  Item* at(int index) const {
    const auto it = shown_.find(index);
    return it == shown_.end() ? nullptr : it->second;
  }
  // The item `widget` stands for, or -1 when it stands for none.
  int indexOf(const Item* widget) const {
    for (const auto& [index, item] : shown_)
      if (item == widget) return index;
    return -1;
  }
  // The widgets shown, in item order.
  std::vector<Item*> shown() const {
    std::vector<Item*> items;
    for (const auto& [index, item] : shown_) items.push_back(item);
    return items;
  }

 private:
  Item* _take() {
    if (kept_.empty()) return make_();
    Item* item = kept_.back();
    kept_.pop_back();
    return item;
  }

  std::function<Item*()> make_;
  std::map<int, Item*> shown_;
  std::vector<Item*> kept_;
};
