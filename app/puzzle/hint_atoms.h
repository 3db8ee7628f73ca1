// Technique codes ("atoms") 0-52: one numbering shared by the engine's
// classifier (each solved cell gets one), the hint decision and the hint
// texts. This file names them and groups the subset codes.
#pragma once

#include <QString>

// Codes the hint decision produces or the hint texts single out.
namespace atoms {
constexpr int kAlmostLockedSet = 5;
constexpr int kXWing = 7;
constexpr int kSwordfish = 8;
constexpr int kJellyfish = 9;
constexpr int kXChain = 10;
constexpr int kXYChain = 11;
constexpr int kXYWing = 13;
constexpr int kXYZWing = 14;
constexpr int kCellForcingNet = 26;
constexpr int kBruteForce = 27;
constexpr int kGivenClue = 29;
constexpr int kFullHouse = 30;
constexpr int kNakedSingle = 31;
constexpr int kHiddenSingleInBox = 32;
constexpr int kHiddenSingleInLine = 33;
constexpr int kPointing = 34;
constexpr int kClaiming = 35;
constexpr int kNakedPair = 36;
constexpr int kNakedTriple = 37;
constexpr int kNakedQuad = 38;
constexpr int kHiddenPair = 39;
constexpr int kHiddenTriple = 40;
constexpr int kHiddenQuad = 41;
constexpr int kSkyscraper = 42;
constexpr int kTwoStringKite = 43;
constexpr int kTurbotFish = 44;
constexpr int kEmptyRectangle = 45;
constexpr int kFinnedXWing = 46;
constexpr int kFinnedSwordfish = 47;
constexpr int kFinnedJellyfish = 48;
constexpr int kWWing = 51;
}  // namespace atoms

// The display name of a code; "Unknown technique" for 15, 28 and any code
// outside 0-52, negative ones included.
QString techniqueDisplayName(int atom);

// Naked and hidden pairs, triples and quads (36-41).
bool isSubsetAtom(int atom);
// Naked pairs, triples and quads (36-38).
bool isNakedSubsetAtom(int atom);
