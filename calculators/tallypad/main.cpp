// tallypad: a standard calculator with memory keys, digit grouping and a
// private copy/paste buffer.
#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include "form/main_form.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("tallypad"));
  QApplication::setApplicationDisplayName(QStringLiteral("计算器"));

  QCommandLineParser parser;
  parser.addHelpOption();
  const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                      QStringLiteral("Save a picture of the window to PATH and exit."),
                                      QStringLiteral("PATH"));
  parser.addOption(screenshot);
  parser.process(app);

  tallypad::MainForm form;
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
