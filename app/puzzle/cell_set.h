// A set of board cells 0-80 in two 64-bit words. The step solver's searches
// intersect peer sets and candidate sets with it instead of scanning all 81
// cells; iteration runs in ascending cell order, which is the order the
// techniques yield in.
#pragma once

#include <bit>
#include <cstdint>

struct CellSet {
  std::uint64_t low = 0;   // cells 0-63
  std::uint64_t high = 0;  // cells 64-80

  static CellSet of(int cell) {
    CellSet s;
    s.add(cell);
    return s;
  }
  void add(int cell) {
    if (cell < 64)
      low |= std::uint64_t{1} << cell;
    else
      high |= std::uint64_t{1} << (cell - 64);
  }
  void remove(int cell) {
    if (cell < 64)
      low &= ~(std::uint64_t{1} << cell);
    else
      high &= ~(std::uint64_t{1} << (cell - 64));
  }
  bool has(int cell) const { return cell < 64 ? (low >> cell) & 1 : (high >> (cell - 64)) & 1; }
  bool empty() const { return (low | high) == 0; }
  int count() const { return std::popcount(low) + std::popcount(high); }

  CellSet operator&(const CellSet& o) const { return {low & o.low, high & o.high}; }
  CellSet operator|(const CellSet& o) const { return {low | o.low, high | o.high}; }
  // The cells of this set that are not in `o`.
  CellSet minus(const CellSet& o) const { return {low & ~o.low, high & ~o.high}; }
  CellSet& operator&=(const CellSet& o) { return *this = *this & o; }
  CellSet& operator|=(const CellSet& o) { return *this = *this | o; }
  friend bool operator==(const CellSet&, const CellSet&) = default;

  // Calls f(cell) for every cell, ascending.
  template <class F>
  void forEach(F&& f) const {
    for (std::uint64_t w = low; w; w &= w - 1) f(std::countr_zero(w));
    for (std::uint64_t w = high; w; w &= w - 1) f(64 + std::countr_zero(w));
  }
};
