/*
 * Finds eliminations from wings and chains on a grid it only reads. The wing and rectangle
 * patterns search from per-digit holding sets and lists of bivalue cells. The two chain searches
 * keep their working state in a Search struct and recurse. After each branch they restore that
 * state so the next branch starts from the same prefix. Every elimination goes to the sink with a
 * Justification listing the literals that force it.
 */
#include "app/puzzle/techniques_wings_chains.h"

#include <algorithm>
#include <array>

#include "app/puzzle/step_search.h"

namespace {

// For each digit, the empty cells holding it.
std::array<CellSet, 10> _holding(const CandidateGrid& grid) {
  // Value-initialized so every set starts empty; index 0 is never filled because digits run 1 to
  // 9.
  std::array<CellSet, 10> sets{};
  for (int cell = 0; cell < 81; ++cell)
    if (grid.isEmpty(cell))
      for (int d = 1; d <= 9; ++d)
        if (grid.has(cell, d)) sets[d].add(cell);
  return sets;
}

// The empty cells with exactly `count` candidates, ascending.
std::vector<int> _cellsWithCount(const CandidateGrid& grid, int count) {
  std::vector<int> cells;
  for (int cell = 0; cell < 81; ++cell)
    if (grid.isEmpty(cell) && popcount(grid.mask(cell)) == count) cells.push_back(cell);
  return cells;
}

// The bivalue cells other than `pivot` whose candidates are exactly `mask`
// and that see the pivot.
std::vector<int> _wings(const CandidateGrid& grid, const std::vector<int>& bivalue, int pivot, int mask) {
  std::vector<int> wings;
  for (int cell : bivalue)
    if (cell != pivot && grid.mask(cell) == mask && grid.sees(pivot, cell)) wings.push_back(cell);
  return wings;
}

// Masks put digit d at bit d, so a pair {3,7} is _bit(3) | _bit(7).
int _bit(int digit) { return 1 << digit; }

}  // namespace

void XYWing::find(const CandidateGrid& grid, const EliminationSink& yield) const {
  const BoardGeometry& geometry = grid.geometry();
  const auto holding = _holding(grid);
  const auto bivalue = _cellsWithCount(grid, 2);
  for (int p : bivalue) {
    // The pivot's two digits: x is the lower, y the higher.
    const int x = lowestDigit(grid.mask(p));
    const int y = lowestDigit(grid.mask(p) & ~_bit(x));
    for (int z = 1; z <= 9; ++z) {
      if (z == x || z == y) continue;
      // Wing one holds {x,z} and wing two {z,y}. If either were absent the pattern could not
      // close, so the second list is skipped when the first is empty.
      const auto first = _wings(grid, bivalue, p, _bit(x) | _bit(z));
      if (first.empty()) continue;
      const auto second = _wings(grid, bivalue, p, _bit(z) | _bit(y));
      for (int f : first)
        for (int g : second) {
          // A target must hold z and see both wings. The pattern cells are then dropped from it.
          CellSet targets = holding[z] & geometry.peerSet(f) & geometry.peerSet(g);
          targets.remove(p);
          targets.remove(f);
          targets.remove(g);
          PatternYield emit(yield, [&] { return Justification{name(), {{f, z}, {g, z}}, std::nullopt, {}, {}}; });
          targets.forEach([&](int h) { emit(h, z); });
        }
    }
  }
}

void XYZWing::find(const CandidateGrid& grid, const EliminationSink& yield) const {
  const BoardGeometry& geometry = grid.geometry();
  const auto holding = _holding(grid);
  const auto bivalue = _cellsWithCount(grid, 2);
  for (int p : _cellsWithCount(grid, 3)) {
    const std::vector<int> digits = digitsOf(grid.mask(p));
    // Rotating j makes each of the pivot's three digits z once. For {2,5,7}, j=0 gives z=2, x=5,
    // y=7, and j=1 gives z=5, x=7, y=2.
    for (int j = 0; j < 3; ++j) {
      const int z = digits[j], x = digits[(j + 1) % 3], y = digits[(j + 2) % 3];
      const auto first = _wings(grid, bivalue, p, _bit(x) | _bit(z));
      if (first.empty()) continue;
      const auto second = _wings(grid, bivalue, p, _bit(z) | _bit(y));
      for (int e : first)
        for (int f : second) {
          // Unlike XY-Wing, the pivot also holds z, so targets must see it as well.
          CellSet targets = holding[z] & geometry.peerSet(p) & geometry.peerSet(e) & geometry.peerSet(f);
          targets.remove(p);
          targets.remove(e);
          targets.remove(f);
          PatternYield emit(yield, [&] {
            return Justification{name(), {{p, z}, {e, z}, {f, z}}, std::nullopt, {}, {}};
          });
          targets.forEach([&](int m) { emit(m, z); });
        }
    }
  }
}

void WWing::find(const CandidateGrid& grid, const EliminationSink& yield) const {
  const BoardGeometry& geometry = grid.geometry();
  const auto holding = _holding(grid);
  // The bivalue cells by mask, in order of each mask's first cell.
  std::vector<std::vector<int>> groups;
  // The largest mask has bits 1 to 9 set, which is 1022, so 1024 slots index any mask. A value of
  // -1 means no group yet.
  std::array<int, 1024> groupOfMask;
  groupOfMask.fill(-1);
  for (int cell : _cellsWithCount(grid, 2)) {
    int& at = groupOfMask[grid.mask(cell)];
    if (at < 0) {
      at = static_cast<int>(groups.size());
      groups.emplace_back();
    }
    groups[at].push_back(cell);
  }
  for (const auto& group : groups) {
    // A W-Wing needs two cells with the same candidate pair.
    if (group.size() < 2) continue;
    const int lo = lowestDigit(grid.mask(group[0]));
    const int hi = lowestDigit(grid.mask(group[0]) & ~_bit(lo));
    for (size_t i = 0; i < group.size(); ++i)
      for (size_t k = i + 1; k < group.size(); ++k) {
        const int c = group[i], d = group[k];
        // Only pairs of cells that do not see each other are tried.
        if (grid.sees(c, d)) continue;
        // Each digit of the pair is tried as the linking digit x. The other digit o is eliminated
        // from cells that see both ends.
        for (const int x : {hi, lo}) {
          const int o = x == hi ? lo : hi;
          const CellSet targets = holding[o] & geometry.peerSet(c) & geometry.peerSet(d);
          PatternYield emit(yield, [&] { return Justification{name(), {{c, o}, {d, o}}, std::nullopt, {}, {}}; });
          for (const auto& unit : grid.units()) {
            int link[2], count = 0;
            // Counts every spot of x in the unit other than c and d, but keeps only the first two.
            // The unit qualifies only when the count is exactly two.
            for (int cell : unit)
              if (cell != c && cell != d && grid.isEmpty(cell) && grid.has(cell, x)) {
                if (count < 2) link[count] = cell;
                ++count;
              }
            if (count != 2) continue;
            const int e = link[0], u = link[1];
            // The link's ends must split between the wing cells: one sees only c, the other only
            // d, in either orientation.
            const bool joins = (grid.sees(e, c) && grid.sees(u, d) && !grid.sees(e, d) && !grid.sees(u, c)) ||
                               (grid.sees(e, d) && grid.sees(u, c) && !grid.sees(e, c) && !grid.sees(u, d));
            if (joins) targets.forEach([&](int w) { emit(w, o); });
          }
        }
      }
  }
}

void EmptyRectangle::find(const CandidateGrid& grid, const EliminationSink& yield) const {
  const std::vector<int>& groupMap = grid.geometry().groupMap();
  auto holds = [&](int cell, int d) { return grid.isEmpty(cell) && grid.has(cell, d); };
  for (int d = 1; d <= 9; ++d)
    for (int g = 0; g < 9; ++g) {
      std::vector<int> spots;
      // Unit 18 + g is the g-th unit after the nine rows and nine columns. The digit's spots there
      // form the rectangle.
      for (int cell : grid.units()[18 + g])
        if (holds(cell, d)) spots.push_back(cell);
      if (spots.size() < 2 || spots.size() > 5) continue;
      std::vector<int> rows, cols;
      for (int cell : spots) {
        if (std::find(rows.begin(), rows.end(), cell / 9) == rows.end()) rows.push_back(cell / 9);
        if (std::find(cols.begin(), cols.end(), cell % 9) == cols.end()) cols.push_back(cell % 9);
      }
      // Tries every row r and column c through the spots. All spots must lie on that cross, with
      // at least one off the centre in each arm. For spots (0,1), (0,2), (1,0), the cross r=0, c=0
      // passes.
      for (int r : rows)
        for (int c : cols) {
          bool onCross = true, rowArm = false, colArm = false;
          for (int cell : spots) {
            const int sr = cell / 9, sc = cell % 9;
            onCross = onCross && (sr == r || sc == c);
            rowArm = rowArm || (sr == r && sc != c);
            colArm = colArm || (sc == c && sr != r);
          }
          if (!onCross || !rowArm || !colArm) continue;
          auto emit = [&](int target, int linkA, int linkB) {
            // The base units are the box, row r and column 9 + c, matching the unit numbering of
            // rows then columns.
            Justification why{name(), {}, std::nullopt, {18 + g, r, 9 + c}, {}};
            for (int cell : spots) why.literals.push_back({cell, d});
            why.literals.push_back({linkA, d});
            why.literals.push_back({linkB, d});
            yield(Elimination{target, d, std::make_shared<const Justification>(std::move(why))});
          };
          // Row links: a row whose only two spots are in column c and in column e.
          for (int l = 0; l < 9; ++l) {
            // The link row must differ from r and meet column c outside the box.
            if (l == r || groupMap[l * 9 + c] == g) continue;
            std::vector<int> inRow;
            for (int k = 0; k < 9; ++k)
              if (holds(l * 9 + k, d)) inRow.push_back(k);
            // The row must have exactly two spots, one in column c. The other spot's column e then
            // gives the target at row r, column e.
            if (inRow.size() != 2 || (inRow[0] != c && inRow[1] != c)) continue;
            const int e = inRow[0] == c ? inRow[1] : inRow[0];
            const int target = r * 9 + e;
            if (groupMap[target] != g && holds(target, d)) emit(target, l * 9 + c, l * 9 + e);
          }
          // Column links: a column whose only two spots are in row r and in row e.
          for (int l = 0; l < 9; ++l) {
            // The mirror case: a link column meeting row r outside the box, giving the target at
            // row e, column c.
            if (l == c || groupMap[r * 9 + l] == g) continue;
            std::vector<int> inCol;
            for (int k = 0; k < 9; ++k)
              if (holds(k * 9 + l, d)) inCol.push_back(k);
            if (inCol.size() != 2 || (inCol[0] != r && inCol[1] != r)) continue;
            const int e = inCol[0] == r ? inCol[1] : inCol[0];
            const int target = e * 9 + c;
            if (groupMap[target] != g && holds(target, d)) emit(target, r * 9 + l, e * 9 + l);
          }
        }
    }
}

// The working state of one digit's chain search.
struct XChain::Search {
  const CandidateGrid& grid;
  const EliminationSink& yield;
  int digit;
  CellSet digitCells;    // the empty cells holding the digit
  CellSet withPartners;  // the cells with a strong link
  // The strong-link partners of each cell. A pair that shares two units, such as a row and a box,
  // is listed twice.
  std::array<std::vector<int>, 81> partners;
  int chain[kMaxCells];
  CellSet inChain;
};

void XChain::find(const CandidateGrid& grid, const EliminationSink& yield) const {
  const auto holding = _holding(grid);
  for (int d = 1; d <= 9; ++d) {
    Search search{grid, yield, d, holding[d], {}, {}, {}, {}};
    // Strong links: the units where the digit has exactly two spots.
    std::vector<int> mentioned;
    // mentioned keeps cells in the order of their first strong link, so chains start in that
    // order.
    auto link = [&](int a, int b) {
      if (!search.withPartners.has(a)) mentioned.push_back(a);
      search.withPartners.add(a);
      search.partners[a].push_back(b);
    };
    for (int u = 0; u < static_cast<int>(grid.units().size()); ++u) {
      const CellSet spots = holding[d] & grid.geometry().unitSet(u);
      if (spots.count() != 2) continue;
      int pair[2], n = 0;
      spots.forEach([&](int cell) { pair[n++] = cell; });
      link(pair[0], pair[1]);
      link(pair[1], pair[0]);
    }
    // Every strong link, in both directions, seeds a two-cell chain.
    for (int s : mentioned)
      for (int t : search.partners[s]) {
        search.chain[0] = s;
        search.chain[1] = t;
        search.inChain = CellSet::of(s) | CellSet::of(t);
        _extend(search, 2);
      }
  }
}

void XChain::_extend(Search& search, int length) const {
  const BoardGeometry& geometry = search.grid.geometry();
  const int a = search.chain[0], b = search.chain[length - 1], d = search.digit;
  // The chain alternates strong and weak links and ends on a strong link, so one end holds the
  // digit. Cells seeing both ends lose it, except cells on the chain.
  const CellSet targets = (search.digitCells & geometry.peerSet(a) & geometry.peerSet(b)).minus(search.inChain);
  PatternYield emit(search.yield, [&] {
    Justification why{name(), {{a, d}, {b, d}}, std::vector<Literal>{}, {}, {}};
    for (int i = 0; i < length; ++i) why.chain->push_back({search.chain[i], d});
    return why;
  });
  targets.forEach([&](int x) { emit(x, d); });
  if (length >= kMaxCells) return;
  // A weak link from the last cell, then a strong link on.
  const CellSet next = (search.withPartners & geometry.peerSet(b)).minus(search.inChain);
  next.forEach([&](int x) {
    for (int y : search.partners[x]) {
      if (search.inChain.has(y)) continue;
      search.chain[length] = x;
      search.chain[length + 1] = y;
      // chain[] is overwritten by position, so only inChain needs restoring after the recursive
      // call.
      const CellSet before = search.inChain;
      search.inChain.add(x);
      search.inChain.add(y);
      _extend(search, length + 2);
      search.inChain = before;
    }
  });
}

// The working state of the walks from one start cell and digit.
struct XYChain::Search {
  const CandidateGrid& grid;
  const EliminationSink& yield;
  std::array<CellSet, 10> holding;         // empty cells holding each digit
  std::array<CellSet, 10> bivalueHolding;  // bivalue cells holding each digit
  int start = 0;
  int z = 0;
  int path[kMaxCells];
  int pathLength = 0;
  CellSet inPath;
  std::vector<Literal> chain;
};

void XYChain::find(const CandidateGrid& grid, const EliminationSink& yield) const {
  Search search{grid, yield, _holding(grid), {}, 0, 0, {}, 0, {}, {}};
  const auto bivalue = _cellsWithCount(grid, 2);
  for (int cell : bivalue)
    for (int d : digitsOf(grid.mask(cell))) search.bivalueHolding[d].add(cell);
  // Each bivalue start is tried with each of its digits as z. The chain opens "s is z or x" and
  // walks on x.
  for (int s : bivalue)
    for (int z : digitsOf(grid.mask(s))) {
      const int x = lowestDigit(grid.mask(s) & ~_bit(z));
      search.start = s;
      search.z = z;
      search.path[0] = s;
      search.pathLength = 1;
      search.inPath = CellSet::of(s);
      search.chain = {{s, z}, {s, x}};
      _walk(search, x);
    }
}

void XYChain::_walk(Search& search, int linkDigit) const {
  // Paths stop growing at kMaxCells cells.
  if (search.pathLength >= kMaxCells) return;
  const BoardGeometry& geometry = search.grid.geometry();
  const int last = search.path[search.pathLength - 1], s = search.start, z = search.z;
  // The next cell must be bivalue, hold the link digit, see the last cell and be off the path.
  const CellSet next = (search.bivalueHolding[linkDigit] & geometry.peerSet(last)).minus(search.inPath);
  next.forEach([&](int c) {
    const int o = lowestDigit(search.grid.mask(c) & ~_bit(linkDigit));
    search.chain.push_back({c, linkDigit});
    search.chain.push_back({c, o});
    // If c's other digit is not z the walk goes on. Otherwise both ends yield z. For s{1,2}, z=1,
    // the walk s to c{2,3} to c'{3,1} ends at c', and cells seeing s and c' lose 1.
    if (o != z) {
      search.path[search.pathLength++] = c;
      search.inPath.add(c);
      _walk(search, o);
      search.inPath.remove(c);
      --search.pathLength;
    } else {
      const CellSet targets = (search.holding[z] & geometry.peerSet(s) & geometry.peerSet(c)).minus(search.inPath);
      PatternYield emit(search.yield, [&] { return Justification{name(), {{s, z}, {c, z}}, search.chain, {}, {}}; });
      targets.forEach([&](int i) { emit(i, z); });
    }
    // Drops c's two literals so the next sibling of c starts from the same chain.
    search.chain.resize(search.chain.size() - 2);
  });
}
