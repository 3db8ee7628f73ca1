// The outside sudoku-coaching website whose solver links the application
// reads and writes. Its host, display name and the format label of its links
// live here and nowhere else: the link parser, the share links, the import
// screen's formats line and the tests all take them from this constant.
#pragma once

struct CoachingSite {
  const char* host;         // as it appears in links, without "www."
  const char* name;         // shown to the user ("Coach link")
  const char* formatLabel;  // the format label of a puzzle read from its link
};

inline constexpr CoachingSite kCoachingSite{"coach.example", "Coach", "coach-url"};
