// sumdesk: a scientific calculator that stays on top of other windows.
#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include "form/main_form.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("sumdesk"));
  QApplication::setApplicationDisplayName(QStringLiteral("sumdesk"));

  QCommandLineParser parser;
  parser.addHelpOption();
  const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                      QStringLiteral("Save a picture of the window to PATH and exit."),
                                      QStringLiteral("PATH"));
  parser.addOption(screenshot);
  parser.process(app);

  sumdesk::MainForm form;
  form.show();
  if (parser.isSet(screenshot)) {
    const QString path = parser.value(screenshot);
    // Give the window a moment to be mapped and painted before grabbing it.
    QTimer::singleShot(300, &form, [&form, path] {
      QApplication::exit(form.grab().save(path, "PNG") ? 0 : 1);
    });
  }
  return QApplication::exec();
}
