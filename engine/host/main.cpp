// OrrelObjects: runs one script package.
#include <QApplication>
#include <string>
#include <vector>

#include "host/startup.h"

int main(int argc, char** argv) {
    // The engine places its own windows all the time, which only X11 allows.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    std::vector<std::string> args(argv, argv + argc);
    vyr::gui::run_engine(app, args);
    return 0;
}
