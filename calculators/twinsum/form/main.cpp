/*
 * Starts the application, shows the calculator window and returns the event loop's exit code. With
 * --screenshot the loop ends by itself once the picture has been saved or has failed.
 */
#include "twinsum/form/twinsum_window.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPixmap>
#include <QTimer>
#include <cstdio>

namespace {

// Lets the window paint once, saves it as a picture and ends with the save's result.
void grab_after_first_paint(QWidget& window, const QString& path) {
    // The path is captured by copy because the caller's string is gone when the timer fires.
    // Naming the window as context drops the call if the window is destroyed first.
    QTimer::singleShot(200, &window, [&window, path] {
        const bool saved = window.grab().save(path, "PNG");
        if (!saved) std::fprintf(stderr, "twinsum: cannot write %s\n", qPrintable(path));
        QCoreApplication::exit(saved ? 0 : 1);
    });
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("twinsum"));

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Save the window as a PNG and exit."),
                                        QStringLiteral("path"));
    parser.addOption(screenshot);
    // Handles --help and unknown options by exiting, before any window is created.
    parser.process(app);

    twinsum::TwinsumWindow window;
    window.show();
    if (parser.isSet(screenshot)) grab_after_first_paint(window, parser.value(screenshot));
    return QApplication::exec();
}
