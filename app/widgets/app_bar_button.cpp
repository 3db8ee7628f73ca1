/*
 * Makes the app-bar buttons: makeLineIconButton with a white icon at a fixed 24-px size.
 */
#include "app/widgets/app_bar_button.h"

#include <QToolButton>

namespace {

constexpr int kIconSize = 24;

}  // namespace

QToolButton* makeAppBarButton(LineIcon icon, const QString& tooltip, QWidget* parent, LineEnds ends) {
  return makeLineIconButton(icon, Qt::white, tooltip, parent, kIconSize, ends);
}
