/*
 * An unset variable and an empty one alike leave setDir uncalled.
 */
#include "app/platform/init_group_maps_io.h"

#include <QtGlobal>

void initGroupMaps(const std::function<void(const QString&)>& setDir) {
  const QString dir = qEnvironmentVariable("SUDOKU_GROUP_MAPS_DIR");
  if (!dir.isEmpty()) setDir(dir);
}
