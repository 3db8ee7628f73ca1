// The program's one window: 560 x 800, in the application's page colour.
// The application library builds its root into it.
#pragma once

#include <QMainWindow>

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  MainWindow();
};
