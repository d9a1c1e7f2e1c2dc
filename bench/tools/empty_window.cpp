// An empty Qt 6 window, the yardstick of the program's start: the least a
// Qt Widgets program does before its first window shows.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QMainWindow window;
  window.resize(716, 482);
  window.show();
  return application.exec();
}
