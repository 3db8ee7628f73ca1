// The icon buttons of the brown app bars: flat, a white 24-px line icon and a
// tooltip. The pages with a back bar (help, settings, the level list, the
// editors) draw them with square ends; the game and album bars with round.
#pragma once

#include <QString>

#include "app/widgets/line_icons.h"

class QToolButton;
class QWidget;

QToolButton* makeAppBarButton(LineIcon icon, const QString& tooltip, QWidget* parent, LineEnds ends = LineEnds::square);
