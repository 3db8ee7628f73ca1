/*
 * Turns technique codes into display names and tests whether a code is a subset technique. Names
 * come from a fixed table with one entry per code, where the position in the table is the code.
 * The two subset tests rely on the naked codes 36-38 and the hidden codes 39-41 being numbered
 * next to each other.
 */
#include "app/puzzle/hint_atoms.h"

#include <array>

namespace {

// Indexed by code; null for the codes that name nothing.
constexpr std::array<const char*, 53> kDisplayNames = {
    "Elimination",                    // 0
    "Hidden Single",                  // 1
    "Locked Candidate / Naked Pair",  // 2
    "Hidden / Naked Triple or Quad",  // 3
    "Double Restriction",             // 4
    "Almost Locked Set",              // 5
    "Single-Digit Fish",              // 6
    "X-Wing",                         // 7
    "Swordfish",                      // 8
    "Jellyfish",                      // 9
    "X-Chain",                        // 10
    "XY-Chain",                       // 11
    "XY-Wing or XYZ-Wing",            // 12
    "XY-Wing",                        // 13
    "XYZ-Wing",                       // 14
    nullptr,                          // 15
    "Franken X-Wing",                 // 16
    "Franken Fish",                   // 17
    "Finned Fish",                    // 18
    "Double-Finned Fish",             // 19
    "ALS-XZ (single)",                // 20
    "ALS-XZ (double)",                // 21
    "ALS-XY-Wing (single)",           // 22
    "ALS-XY-Wing (double)",           // 23
    "Mutant Fish",                    // 24
    "Chains",                         // 25
    "Cell Forcing Net",               // 26
    "Brute Force",                    // 27
    nullptr,                          // 28
    "Given Clue",                     // 29
    "Full House",                     // 30
    "Naked Single",                   // 31
    "Hidden Single in a Box",         // 32
    "Hidden Single in a Line",        // 33
    "Locked Candidates (Pointing)",   // 34
    "Locked Candidates (Claiming)",   // 35
    "Naked Pair",                     // 36
    "Naked Triple",                   // 37
    "Naked Quad",                     // 38
    "Hidden Pair",                    // 39
    "Hidden Triple",                  // 40
    "Hidden Quad",                    // 41
    "Skyscraper",                     // 42
    "2-String Kite",                  // 43
    "Turbot Fish",                    // 44
    "Empty Rectangle",                // 45
    "Finned X-Wing",                  // 46
    "Finned Swordfish",               // 47
    "Finned Jellyfish",               // 48
    "Franken Swordfish",              // 49
    "Franken Jellyfish",              // 50
    "W-Wing",                         // 51
    "WXYZ-Wing",                      // 52
};

}  // namespace

// The bounds are checked before the table is read, so a negative code or one of 53 and above never
// indexes the array. Table entries that are null fall back to the same text. For example, 15 hits
// a null entry and 53 is out of range, and both give "Unknown technique".
QString techniqueDisplayName(int atom) {
  if (atom < 0 || atom >= static_cast<int>(kDisplayNames.size()) || !kDisplayNames[atom])
    return QStringLiteral("Unknown technique");
  // Every name in the table is plain ASCII, so decoding it as Latin-1 gives the text unchanged.
  return QString::fromLatin1(kDisplayNames[atom]);
}

// This is a range test, so it holds only while naked pair through hidden quad keep consecutive
// codes. For example, 40 (Hidden Triple) gives true, and 42 (Skyscraper) gives false.
bool isSubsetAtom(int atom) { return atom >= atoms::kNakedPair && atom <= atoms::kHiddenQuad; }

// Hidden subsets (39-41) give false here. The explanation code uses this to choose between naked
// and hidden wording.
bool isNakedSubsetAtom(int atom) { return atom >= atoms::kNakedPair && atom <= atoms::kNakedQuad; }
