// The second start-up floor: one QWidget in a QApplication with the program's theme and bundled
// fonts loaded as the program loads them, at the program's first size, and nothing else. What
// the program takes beyond it is its own work.
#include "kit/theme.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zorim-pelvar"));
    zp::applyTheme(app);
    QWidget window;
    window.resize(1280, 800);
    window.show();
    return QApplication::exec();
}
