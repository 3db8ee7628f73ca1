// Display names of the technique codes and the subset groups.
#include "app/puzzle/hint_atoms.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
  int atom;
  const char* name;
};

// Codes without a name read "Unknown technique": gaps such as 15 and 28, the value past 52, and
// negatives.
const NameCase kNames[] = {
    {0, "Elimination"},
    {2, "Locked Candidate / Naked Pair"},
    {12, "XY-Wing or XYZ-Wing"},
    {20, "ALS-XZ (single)"},
    {26, "Cell Forcing Net"},
    {27, "Brute Force"},
    {29, "Given Clue"},
    {30, "Full House"},
    {34, "Locked Candidates (Pointing)"},
    {43, "2-String Kite"},
    {52, "WXYZ-Wing"},
    {15, "Unknown technique"},
    {28, "Unknown technique"},
    {53, "Unknown technique"},
    {-2, "Unknown technique"},
};

TEST(TechniqueCodes, DisplayNames) {
  for (const NameCase& c : kNames) EXPECT_EQ(techniqueDisplayName(c.atom).toStdString(), c.name) << c.atom;
}

TEST(TechniqueCodes, SubsetGroups) {
  // The loop starts at -1 and ends at 53, so each range is checked on both sides: subsets are
  // 36-41, and of those only 36-38 are naked.
  for (int atom = -1; atom <= 53; ++atom) {
    EXPECT_EQ(isSubsetAtom(atom), atom >= 36 && atom <= 41) << atom;
    EXPECT_EQ(isNakedSubsetAtom(atom), atom >= 36 && atom <= 38) << atom;
  }
}

}  // namespace
