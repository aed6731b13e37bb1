// Xvfb has no GPU: the web engine of the tests draws in software. Set before the test
// main makes the application.
#include <QByteArray>
#include <QtGlobal>

namespace {
const bool software_drawing = [] {
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", QByteArray("--disable-gpu"));
    return true;
}();
}  // namespace
