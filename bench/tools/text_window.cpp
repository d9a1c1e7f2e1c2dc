// The empty Qt 6 window with one label and one spin box, the least a Qt
// Widgets window with text does before it shows: its first text loads the
// font database (fontconfig's configuration and cache), and the spin box's
// line edit measures its text. A second yardstick beside the empty window.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QSpinBox>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QMainWindow window;
  window.resize(716, 482);
  auto* label = new QLabel(QStringLiteral("Candidates"), &window);
  label->setGeometry(8, 8, 75, 20);
  auto* spin = new QSpinBox(&window);
  spin->setGeometry(624, 312, 65, 33);
  window.show();
  return application.exec();
}
