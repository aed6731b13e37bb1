// The system and keyboard families in an engine made in the test process, on a display of
// the test's own (keys are held down through the X server).
#include <pwd.h>
#include <unistd.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include "engine_fixture.h"

namespace {

using vyr::test::EngineTest;

// Each test hands a script to the engine, fires one of its events and reads the results back with
// var(). Script values come back as text, so numbers are compared as strings too.
class SystemTest : public EngineTest {
  protected:
    // Runs one statement list as event "go" and gives back variable `name`.
    std::string run(const std::string& body, const char* name = "r") {
        // The body must be whole script lines, parted by line breaks, because it is pasted as it
        // stands between the event lines. Firing "go" has to come before var(), or the variable
        // would not hold this body's result.
        start("event.go\n" + body + "\nevent.end\n");
        host_->engine.fire_event("go", false, -1, false);
        return var(name);
    }
};

TEST_F(SystemTest, EngineFactsAndNames) {
    start(R"(
event.go
  &version = system.vyrengine.version()
  &file = system.vyrengine.filename()
  &os = system.os()
  &platform = system.plateform()
  &user = system.getusername()
  &computer = system.getcomputername()
  &colours = system.getcolors()
  &memory = system.getmemoryinfo()
  &id1 = system.createuniqueid()
  &id2 = system.createuniqueid()
  &message = system.winapi.errormsg(2)
  &bad = system.nosuch()
event.end
)");
    host_->engine.fire_event("go", false, -1, false);
    EXPECT_EQ(var("version"), "304");
    char self[4096] = {};
    // readlink adds no end mark, so the last byte of the zeroed buffer is held back to keep the
    // path a proper C string.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    EXPECT_EQ(var("file"), self);
    EXPECT_EQ(var("os"), "unknown");
    EXPECT_EQ(var("platform"), "0");
    // The expected name comes from the password database by effective user id, not from an
    // environment variable.
    EXPECT_EQ(var("user"), getpwuid(geteuid())->pw_name);
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    // Only the first 15 characters count: a host name of 20 characters must come back without its
    // last 5.
    EXPECT_EQ(var("computer"), std::string(host).substr(0, 15));
    EXPECT_EQ(var("colours"), "24");
    // Three fields parted by "^^". The first has one to three digits, the second may not be zero
    // and the third may: "42^^16000^^0" fits, "42^^0^^5" does not.
    EXPECT_TRUE(QRegularExpression("^\\d{1,3}\\^\\^[1-9]\\d*\\^\\^\\d+$")
                    .match(QString::fromStdString(var("memory")))
                    .hasMatch())
        << var("memory");
    // 16 characters in a fixed pattern, such as 12ABCD3456efGh78.
    const QRegularExpression id("^\\d{2}[A-Z]{4}\\d{4}[A-Za-z]{4}\\d{2}$");
    EXPECT_TRUE(id.match(QString::fromStdString(var("id1"))).hasMatch()) << var("id1");
    // Both ids are made in one run of the event, so a value taken only from a coarse clock would
    // fail here.
    EXPECT_NE(var("id1"), var("id2"));
    EXPECT_EQ(var("message"), "No such file or directory");
}

TEST_F(SystemTest, StartUpSettingsReachTheHost) {
    start("event._initialize\n  system._hidden(1)\n  system._showintaskbar(1)\n  "
          "system._objectversion(\"2.5b\")\n"
          "  system._debugmode(1)\nevent.end\nevent.go\n  &v = app.version()\nevent.end\n");
    // These two are checked before "go" is fired, so start() itself must already have run
    // event._initialize.
    EXPECT_TRUE(host_->hidden_mode);
    EXPECT_TRUE(host_->show_in_taskbar);
    host_->engine.fire_event("go", false, -1, false);
    EXPECT_EQ(var("v"), "2.5b");
}

TEST_F(SystemTest, LanguageFollowsTheLocaleVariablesInOrder) {
    // The environment belongs to the whole process, so the values are kept here and put back at
    // the end.
    const QByteArray all = qgetenv("LC_ALL"), messages = qgetenv("LC_MESSAGES"),
                     lang = qgetenv("LANG");
    qunsetenv("LC_ALL");
    // A variable that is set but empty must count as not set, which leaves LANG to decide.
    qputenv("LC_MESSAGES", "");
    qputenv("LANG", "de_DE.UTF-8");
    EXPECT_EQ(run("  &r = system.language()"), "GERMAN");
    // LANG still says German here, so the French answer shows that LC_MESSAGES goes before it.
    qputenv("LC_MESSAGES", "fr_FR");
    EXPECT_EQ(run("  &r = system.language()"), "FRENCH");
    // The other two keep their values, so LC_ALL has to win over both.
    qputenv("LC_ALL", "it_IT");
    EXPECT_EQ(run("  &r = system.language()"), "ITALIAN");
    qputenv("LC_ALL", all);
    qputenv("LC_MESSAGES", messages);
    qputenv("LANG", lang);
}

TEST_F(SystemTest, ClipboardTextIsCutAndFormatsAreTestedInOrder) {
    EXPECT_EQ(
        run("  system.clipboard.set.text(\"hello there\")\n  &r = system.clipboard.get.text()"),
        "hello there");
    EXPECT_EQ(run("  &r = system.clipboard.get.format()"), "text");
    // The text takes 600,000 bytes, well over the limit.
    QGuiApplication::clipboard()->setText(
        QString(300000, QChar(0x00E9))); // two bytes each in UTF-8
    const std::string cut = run("  &r = system.clipboard.get.text()");
    // The limit is odd and each character takes two bytes, so 127,999 characters fit: 127,999 * 2
    // = 255,998.
    EXPECT_EQ(cut.size(), 255998u); // 255,999 bytes at most, on a character boundary
    EXPECT_EQ(cut.substr(0, 2), "\xC3\xA9");
    // The clipboard takes ownership of the object in setMimeData, so it must not be deleted here.
    auto* both = new QMimeData;
    both->setText("words");
    QImage pic(7, 5, QImage::Format_RGB32);
    pic.fill(Qt::red);
    both->setImageData(pic);
    QGuiApplication::clipboard()->setMimeData(both);
    // Text and picture are both on offer, and the picture is the one reported.
    EXPECT_EQ(run("  &r = system.clipboard.get.format()"), "bitmap");
    run("  system.clipboard.clear()");
    EXPECT_EQ(run("  &r = system.clipboard.get.format()"), "unknown");
    // The "=" in front tells an empty text from a variable that was never set.
    EXPECT_EQ(run("  &r = \"=\" system.clipboard.get.text()"), "=");
}

TEST_F(SystemTest, ClipboardPicturesGoBothWays) {
    // Unequal sides and three different colour bytes make swapped dimensions or channels show up.
    QImage pic(7, 5, QImage::Format_RGB32);
    pic.fill(QColor(0x10, 0x20, 0x30));
    QGuiApplication::clipboard()->setImage(pic);
    // The call with 99999 stands last so that its error is the one last_message() finds.
    start(R"(
event.go
  &m = -3
  &n = -4
  system.clipboard.get.image(&m)
  &w = draw.&m.width()
  &c = draw.&m.getpixel(2, 2)
  draw.&n.size(3, 2)
  system.clipboard.set.image(&n)
  system.clipboard.get.image(99999)
event.end
)");
    host_->engine.fire_event("go", false, -1, false);
    EXPECT_EQ(var("w"), "7");
    // Red is the lowest byte: 16 + 32 * 256 + 48 * 65536 = 3153936.
    EXPECT_EQ(var("c"), std::to_string(0x10 + 0x20 * 256 + 0x30 * 65536));
    // The 3 x 2 picture from the script has replaced the 7 x 5 one set above.
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(3, 2));
    EXPECT_EQ(last_message(), "Invalid image.");
}

TEST_F(SystemTest, ExecuteStartsProgramsWithoutAShell) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    // The quotes keep "a b.txt" together, while "$(touch" and "evil)" are split at the blank and
    // passed on as plain names. The names are relative, so the files land in the folder only if
    // the third argument becomes the working folder.
    EXPECT_EQ(
        run("  &r = system.execute(\"/usr/bin/touch\", \"'a b.txt' c.txt $(touch evil)\", \"" +
            folder + "\")"),
        "42");
    // execute may return before touch has made its files, so this looks again for up to 50 rounds.
    for (int i = 0; i < 50 && !QFile::exists(dir.filePath("c.txt")); ++i)
        settle(20);
    EXPECT_TRUE(QFile::exists(dir.filePath("a b.txt")));
    EXPECT_TRUE(QFile::exists(dir.filePath("c.txt")));
    EXPECT_TRUE(QFile::exists(dir.filePath("$(touch")));
    // A file called "evil", without the bracket, could only come from a shell running the inner
    // command.
    EXPECT_FALSE(QFile::exists(dir.filePath("evil")));
    EXPECT_EQ(run("  &r = system.execute(\"/no/such/program\")"), "2");
    EXPECT_EQ(run("  &r = system.execute(\"no-such-program-anywhere\")"), "2");
    // The program exists this time, so only the folder can be at fault, and that has an answer of
    // its own.
    EXPECT_EQ(run("  &r = system.execute(\"/usr/bin/touch\", x, \"/no/such/folder\")"), "3");
    EXPECT_EQ(run("  &r = system.execute(\"\")"), "2");
}

TEST_F(SystemTest, LoadLibraryTakesOnlyFilesThatAreThere) {
    const QString core = QLibraryInfo::path(QLibraryInfo::LibrariesPath) + "/libQt6Core.so.6";
    // Without this check a wrong path would look like a failure of loadlibrary.
    ASSERT_TRUE(QFile::exists(core));
    EXPECT_EQ(run("  &r = system.loadlibrary(\"" + core.toStdString() + "\")"), "1");
    EXPECT_EQ(run("  &r = system.loadlibrary(\"libQt6Core.so.6\")"),
              "0"); // no search of the loader's folders
    EXPECT_EQ(run("  &r = system.loadlibrary(\"/etc/hostname\")"), "0"); // there, but no library
    EXPECT_EQ(run("  &r = system.loadlibrary(\"\")"), "0");
}

struct DialogRow {
    // Serves as the test's name, so it must be unique and made of letters, digits and underscores.
    // AnswerTheButtonsNumber also compares it to pick extra checks, so a renamed row would
    // silently lose them.
    const char* name;
    // Pasted unquoted into the script call after caption and text; arguments left off the end are
    // simply not passed.
    const char* args; // buttons, default button, icon, owner, modality, foreground, topmost, rtl
    QMessageBox::StandardButton press; // NoButton: Escape
    const char* answer;
};

class Dialogs : public SystemTest, public ::testing::WithParamInterface<DialogRow> {};

TEST_P(Dialogs, AnswerTheButtonsNumber) {
    const DialogRow& row = GetParam();
    QString seen_default, seen_icon;
    bool on_top = false, rtl = false, owned = false;
    // run() does not return until the dialog is answered, so the click has to be planned
    // beforehand. The timer fires inside the dialog's own event loop.
    QTimer::singleShot(300, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // What the box looks like is copied out now, because it is checked only after the box has
        // been closed.
        seen_default = box->defaultButton() ? box->defaultButton()->text() : QString();
        seen_icon = box->icon() == QMessageBox::Question   ? "question"
                    : box->icon() == QMessageBox::Critical ? "stop"
                                                           : "";
        on_top = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        rtl = box->layoutDirection() == Qt::RightToLeft;
        owned = box->parentWidget() != nullptr;
        if (row.press == QMessageBox::NoButton)
            box->reject();
        else
            box->button(row.press)->click();
    });
    EXPECT_EQ(run(std::string("  &r = system.dialog(\"Caption\", \"Text\", ") + row.args + ")"),
              row.answer);
    if (std::string(row.name) == "yes_no_with_second_default") {
        // Button texts depend on style and language, so the expected one is read from a real box
        // rather than written out.
        QMessageBox names(QMessageBox::NoIcon, "", "", QMessageBox::No);
        EXPECT_EQ(seen_default, names.button(QMessageBox::No)->text());
    }
    if (std::string(row.name) == "question_icon_system_modal") {
        EXPECT_EQ(seen_icon, "question");
        // The row passes 2 for modality and no topmost argument, so modality alone must keep the
        // box on top.
        EXPECT_TRUE(on_top);
    }
    if (std::string(row.name) == "stop_icon_right_to_left_owned") {
        EXPECT_EQ(seen_icon, "stop");
        EXPECT_TRUE(rtl);
        EXPECT_TRUE(owned);
    }
}

// In "3, 2" the buttons are Yes and No with the second as default, and pressing No answers 7. The
// last row gives values out of range and an owner that does not exist; it must still show a box
// with OK that answers 1.
INSTANTIATE_TEST_SUITE_P(
    System, Dialogs,
    ::testing::Values(
        DialogRow{"ok_only", "0", QMessageBox::Ok, "1"},
        DialogRow{"ok_cancel_cancelled", "1", QMessageBox::Cancel, "2"},
        DialogRow{"retry_cancel_retry", "2", QMessageBox::Retry, "4"},
        DialogRow{"yes_no_with_second_default", "3, 2", QMessageBox::No, "7"},
        DialogRow{"yes_no_cancel_yes", "4", QMessageBox::Yes, "6"},
        DialogRow{"abort_retry_ignore_ignore", "5", QMessageBox::Ignore, "5"},
        DialogRow{"abort_chosen", "5", QMessageBox::Abort, "3"},
        DialogRow{"escape_is_cancel", "1", QMessageBox::NoButton, "2"},
        DialogRow{"question_icon_system_modal", "3, 1, 2, \"\", 2", QMessageBox::Yes, "6"},
        DialogRow{"stop_icon_right_to_left_owned", "0, 1, 7, main, 1, 1, 0, 1", QMessageBox::Ok,
                  "1"},
        DialogRow{"absurd_arguments", "-5, 99, 12345, nowindow, 77", QMessageBox::Ok, "1"}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST_F(SystemTest, KeyCodesOfWindowsAndTheirErrors) {
    start(R"(
event.go
  &code = keyboard.main.code()
  &char = keyboard.main.char()
event.end
event.bad
  &a = "=" keyboard.global.x()
  &b = "=" keyboard.99.code()
event.end
)");
    // The event goes straight to the window, not through the X server. The key counts as held
    // until the release below.
    QTest::keyPress(win(0), Qt::Key_A, Qt::NoModifier);
    host_->engine.fire_event("go", false, -1, false);
    EXPECT_EQ(var("code"), "65");
    // The code is 65 for the key itself, while the character is small because no Shift is held.
    EXPECT_EQ(var("char"), "a");
    QTest::keyRelease(win(0), Qt::Key_A, Qt::NoModifier);
    host_->engine.fire_event("go", false, -1, false);
    EXPECT_EQ(var("char"), "");
    // The first statement fails on an unknown method and the second on window 99. Both must still
    // assign their "=", so a failed call gives empty text and the event runs on.
    host_->engine.fire_event("bad", false, -1, false);
    EXPECT_EQ(var("a"), "=");
    EXPECT_EQ(var("b"), "=");
    EXPECT_EQ(last_message(), "The window index is invalid.");
}

TEST_F(SystemTest, KeyStateIsTheServersLiveKeyMap) {
    // Asks for Shift, the A key and the left mouse button in that order; the "x" keeps the three
    // answers apart.
    const std::string script =
        "  &r = keyboard.keystate(16) \"x\" keyboard.keystate(65) \"x\" keyboard.keystate(1)";
    // xdotool acts on the X server and sends nothing to the engine directly. The check stops the
    // test if the tool is missing or fails.
    ASSERT_EQ(QProcess::execute("xdotool", {"keydown", "shift"}), 0);
    EXPECT_EQ(run(script), "1x0x0");
    // Shift is let go in the same call that presses A, so exactly one of the three is down at each
    // check.
    ASSERT_EQ(QProcess::execute("xdotool", {"keyup", "shift", "keydown", "a"}), 0);
    EXPECT_EQ(run(script), "0x1x0");
    ASSERT_EQ(QProcess::execute("xdotool", {"keyup", "a", "mousedown", "1"}), 0);
    EXPECT_EQ(run(script), "0x0x1");
    ASSERT_EQ(QProcess::execute("xdotool", {"mouseup", "1"}), 0);
    EXPECT_EQ(run(script), "0x0x0");
    // Codes outside the range of keys answer 0.
    EXPECT_EQ(run("  &r = keyboard.keystate(-1) \"x\" keyboard.keystate(99999)"), "0x0");
}

} // namespace
