// The step solver's wing, empty-rectangle and chain techniques. The chains
// record their ordered chain, which the hint draws as arrows.
#pragma once

#include "app/puzzle/technique_move.h"

// A bivalue pivot {x, y} seeing wings {x, z} and {z, y}: z goes from the
// cells that see both wings.
class XYWing : public Move {
 public:
  QString name() const override { return QStringLiteral("XY-Wing"); }
  void find(const CandidateGrid& grid, const EliminationSink& yield) const override;
};

// A trivalue pivot {x, y, z} seeing wings {x, z} and {z, y}: z goes from the
// cells that see the pivot and both wings.
class XYZWing : public Move {
 public:
  QString name() const override { return QStringLiteral("XYZ-Wing"); }
  void find(const CandidateGrid& grid, const EliminationSink& yield) const override;
};

// Two equal bivalue cells {x, o} that do not see each other, joined by a
// strong link on x: o goes from the cells that see both.
class WWing : public Move {
 public:
  QString name() const override { return QStringLiteral("W-Wing"); }
  void find(const CandidateGrid& grid, const EliminationSink& yield) const override;
};

// A group whose spots of a digit lie on one row and one column, with a
// strong link on a line crossing them outside the group.
class EmptyRectangle : public Move {
 public:
  QString name() const override { return QStringLiteral("Empty Rectangle"); }
  void find(const CandidateGrid& grid, const EliminationSink& yield) const override;
};

// Chains of one digit alternating strong and weak links, 2 to 8 cells: the
// digit goes from the cells that see both ends.
class XChain : public Move {
 public:
  static constexpr int kMaxCells = 8;
  QString name() const override { return QStringLiteral("X-Chain"); }
  void find(const CandidateGrid& grid, const EliminationSink& yield) const override;

 private:
  struct Search;
  void _extend(Search& search, int length) const;
};

// Chains of bivalue cells, each seeing the one before and sharing its link
// digit, up to 8 cells, from z at one end to z at the other: z goes from
// the cells that see both ends.
class XYChain : public Move {
 public:
  static constexpr int kMaxCells = 8;
  QString name() const override { return QStringLiteral("XY-Chain"); }
  void find(const CandidateGrid& grid, const EliminationSink& yield) const override;

 private:
  struct Search;
  void _walk(Search& search, int linkDigit) const;
};
