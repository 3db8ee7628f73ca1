/*
 * Finds the file a history stands on, whether wholly in it or beneath moves made while it is
 * built.
 */
#include "app/models/game_history.h"

std::optional<GameHistory::InFile> GameHistory::file() const {
  if (const auto* in = std::get_if<InFile>(&state_)) return *in;
  if (const auto* building = std::get_if<Building>(&state_)) return building->base;
  return std::nullopt;
}

// A held history has no file, so it reports 0.
qsizetype GameHistory::fileSize() const {
  const std::optional<InFile> in = file();
  return in ? in->fileSize : 0;
}
