#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tabwell");
    QMainWindow window;
    window.setWindowTitle("Tabwell");
    window.show();
    return app.exec();
}
