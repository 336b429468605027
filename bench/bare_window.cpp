// The floor the program's start-up is measured against: one QWidget in a QApplication, at the
// program's first size so that both fill the same area, and nothing else.
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1280, 800);
    window.show();
    return QApplication::exec();
}
