#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Zorim Pelvar Skill Test & Interview"));
    window.resize(1280, 800);
    window.setMinimumSize(960, 640);
    window.show();
    return app.exec();
}
