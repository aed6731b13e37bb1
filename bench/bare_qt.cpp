// The floor of start-up: a bare Qt Widgets program that shows one frameless window and,
// once its event loop runs with the window shown, writes "shown" to the file it is given
// and exits. engine_footprint.sh times it the way it times the engine's first "load".
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QWidget w(nullptr, Qt::FramelessWindowHint | Qt::Window);
    w.setGeometry(100, 100, 50, 50);
    w.show();
    const char* out = argc > 1 ? argv[1] : nullptr;
    QTimer::singleShot(0, &app, [out] {
        if (std::FILE* f = out ? std::fopen(out, "a") : nullptr) {
            std::fputs("shown\n", f);
            std::fclose(f);
        }
        QCoreApplication::quit();
    });
    return app.exec();
}
