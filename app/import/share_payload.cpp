/*
 * Builds share links. The coaching site's solver link carries only the clue string, so only a
 * square board with the normal rule and box regions uses it. Every other board becomes a kivara
 * import link with numeric map and adjacency codes, plus the region string when the board is
 * irregular.
 */
#include "app/import/share_payload.h"

#include "app/import/coaching_site.h"
#include "app/import/parsed_puzzle.h"

QString encodeSharePayload(SudokuAdjType adjType, const std::vector<int>& clues, const std::vector<int>& groupMap,
                           SudokuMapType mapType) {
  const QString c = cluesToString(clues);
  // Regions other than the boxes are always written out, so that a game
  // stored as square with other regions still reads back as its puzzle.
  if (groupMap != boxGroupMap()) mapType = SudokuMapType::irregular;
  if (mapType == SudokuMapType::square && adjType == SudokuAdjType::normal)
    return QStringLiteral("https://") + QString::fromUtf8(kCoachingSite.host) + QStringLiteral("/en/solver/") + c;
  QString link = QStringLiteral("kivara://import?m=") + QString::number(code(mapType)) + QStringLiteral("&a=") +
                 QString::number(code(adjType)) + QStringLiteral("&c=") + c;
  // A board that is not irregular at this point has box regions, so its regions can be left out.
  if (mapType == SudokuMapType::irregular) link += QStringLiteral("&g=") + groupMapToString(groupMap);
  return link;
}

QString cluesToString(const std::vector<int>& clues) {
  QString text;
  text.reserve(static_cast<qsizetype>(clues.size()));
  // For example, clues 5, 0, 3 give "5.3".
  for (int clue : clues) text += clue == 0 ? QStringLiteral(".") : QString::number(clue);
  return text;
}

QString groupMapToString(const std::vector<int>& groupMap) {
  QString text;
  text.reserve(static_cast<qsizetype>(groupMap.size()));
  for (int region : groupMap) text += QString::number(region);
  return text;
}
