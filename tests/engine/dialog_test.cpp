// The disk family's file dialogs, shown by an engine made inside the test process and
// answered as a user would: typing a name, choosing a filter, Enter, Escape, closing.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine_fixture.h"

using vyr::gui::QtHost;
namespace fs = std::filesystem;

namespace {

// Only a QFileDialog carrying this object name counts as the one under test; as_dialog treats a
// file dialog with another name as a stranger.
constexpr const char* kDialogName = "vyrFileDialog";

// Gives null for a null widget, another widget class or another object name, so callers can use it
// both as a test and as a cast.
QFileDialog* as_dialog(QWidget* w) {
    auto* d = qobject_cast<QFileDialog*>(w);
    return d && d->objectName() == kDialogName ? d : nullptr;
}

// Relies on the child names of Qt's own widget-based file dialog, as do the "fileTypeCombo" and
// "buttonBox" lookups; the result is null when there is no such child.
QLineEdit* name_edit(QWidget* dialog) { return dialog->findChild<QLineEdit*>("fileNameEdit"); }

// What a user does in the name box: replace its text, then Enter.
void type_and_enter(QWidget* dialog, const QString& text) {
    QLineEdit* edit = name_edit(dialog);
    // A failed ASSERT returns from this helper only. The calling test goes on, and the dialog
    // stays open until Answers gives up on it.
    ASSERT_NE(edit, nullptr);
    // Typing happens in the focused box of the active dialog: the dialog then follows the
    // text rather than what the list had selected.
    // A loaded X server can drop the first request: ask again before giving up.
    bool active = false;
    // At worst this takes four waits of 5 seconds each. The waits run the event loop, so Answers
    // keeps polling meanwhile.
    for (int attempt = 0; attempt < 4 && !active; ++attempt) {
        dialog->raise();
        dialog->activateWindow();
        active = QTest::qWaitForWindowActive(dialog, 5000);
    }
    // An EXPECT rather than an ASSERT: the failure is recorded, yet the name is still typed, so
    // the modal dialog gets its answer and does not hold up the test.
    EXPECT_TRUE(active);
    edit->setFocus();
    edit->clear();
    QTest::keyClicks(edit, text);
    // Typing may have opened the completion list. It is put away so that Enter confirms the text
    // exactly as typed, with no suggestion in between.
    if (QCompleter* c = edit->completer(); c && c->popup()) c->popup()->hide();
    QTest::keyClick(edit, Qt::Key_Return);
}

// The filter the dialog shows, from 0.
int filter_shown(QWidget* dialog) {
    auto* combo = dialog->findChild<QComboBox*>("fileTypeCombo");
    // -1 stands for a missing combo box as well as for one with nothing selected, so it never
    // equals a real filter index.
    return combo ? combo->currentIndex() : -1;
}

void press_escape(QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }

// Answers the modal widgets that come up, in order. The poll is re-armed before each
// answer, so it keeps running when an answer opens a nested loop of its own (Enter that
// brings up a confirmation box).
class Answers {
public:
    using Act = std::function<void(QWidget*)>;
    using Ready = std::function<bool()>;
    // Decides which modal widget a step waits for: Dialog fits what as_dialog accepts, Box fits a
    // QMessageBox. A step that does not fit stays next in line.
    enum class Kind { Dialog, Box };

    // With `ready` given, the step is held back until it returns true, and it is asked again on
    // each poll that finds a fitting widget. Without it the first fitting poll answers. Acts often
    // capture locals by reference, so those must outlive go().
    Answers& dialog(Act act, Ready ready = {}) {
        steps_.push_back({Kind::Dialog, std::move(act), std::move(ready)});
        return *this;
    }
    Answers& box(Act act) {
        steps_.push_back({Kind::Box, std::move(act), {}});
        return *this;
    }
    // Only sets a timer: nothing is answered until an event loop runs, normally the one inside the
    // modal dialog.
    void start() { arm(); }
    bool all_answered() const { return next_ == steps_.size(); }
    // Counts different dialog objects, not answers. A dialog answered twice counts once, and one
    // that appears without a step for it is counted too.
    int dialogs_seen() const { return static_cast<int>(seen_.size()); }

private:
    struct Step {
        Kind kind;
        Act act;
        Ready ready;
    };
    // Using context_ as the timer's context ties the callback to this object: once the Answers is
    // destroyed, a pending shot is dropped instead of calling poll() on a dead `this`.
    void arm() { QTimer::singleShot(20, &context_, [this] { poll(); }); }
    void poll() {
        arm();
        QWidget* m = QApplication::activeModalWidget();
        if (!m) return;
        // The list holds QPointers, which turn null when their dialog is destroyed. A later dialog
        // that happens to get the same address is therefore still counted as a new one.
        if (QFileDialog* d = as_dialog(m);
            d && std::none_of(seen_.begin(), seen_.end(), [d](const auto& p) { return p == d; }))
            seen_.emplace_back(d);
        const bool is_box = qobject_cast<QMessageBox*>(m) != nullptr;
        if (next_ < steps_.size()) {
            // This reference must stay valid while the act runs, which may include nested polls.
            // Add every step before start(), since a push_back could move the vector's storage.
            Step& s = steps_[next_];
            const bool fits = s.kind == Kind::Box ? is_box : as_dialog(m) != nullptr;
            if (fits && (!s.ready || s.ready())) {
                stuck_polls_ = 0;
                // Moved on before the act is called. An act can run an event loop, and a nested
                // poll must then see the next step (say, the confirmation box) and not repeat this
                // one.
                ++next_;
                s.act(m);
                return;
            }
        }
        // Something is waiting for an answer this test does not give: give up on it after
        // a generous while rather than hang.
        if (++stuck_polls_ > 500) {
            // Reached on the 501st unanswered poll, about 10 seconds at 20 ms each. Polls that
            // find no modal widget are not counted, but those that wait for a `ready` condition
            // are.
            ADD_FAILURE() << "a modal widget was left open: " << m->metaObject()->className();
            stuck_polls_ = 0;
            // Rejecting ends the modal loop, so the script and the test can finish after the
            // failure has been recorded. The counter starts again at zero for whatever comes up
            // next.
            if (auto* dlg = qobject_cast<QDialog*>(m)) dlg->reject();
        }
    }
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    int stuck_polls_ = 0;
    std::vector<QPointer<QFileDialog>> seen_;
    // Declared last, so it is destroyed first: the timer callback is cut off before the members
    // that poll() uses go away.
    QObject context_;
};

// Gives each test a fresh folder tree and the two-part pattern the tests share: start() with a
// script, then go() with the answers. The results are read back from script variables with var().
class DialogTest : public vyr::test::EngineTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid());
        dir_ = tmp_.path().toStdString();
        // Makes the folders before the files, because writing "sub/inner.txt" needs "sub" to be
        // there. "sub/deeper" stays empty.
        fs::create_directories(dir_ / "sub" / "deeper");
        for (const char* name : {"a.txt", "b.txt", "c.jpg", "sub/inner.txt"}) write(name);
        // Tests and dialogs may change the process-wide current folder, so it is remembered here
        // and put back in TearDown.
        saved_cwd_ = fs::current_path();
    }
    void TearDown() override {
        // The engine is stopped before the folder is restored. Both happen before tmp_ is
        // destroyed and deletes its tree, which may contain the current folder.
        stop();
        fs::current_path(saved_cwd_);
    }
    void write(const std::string& name) {
        QFile f(QString::fromStdString((dir_ / name).string()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // Runs "go" with the answers ready; the dialogs are modal, so it returns after them.
    void go(Answers& answers) {
        // The polling has to be armed first: fire() does not come back while a modal dialog is
        // open, so nothing after it could answer one.
        answers.start();
        host_->fire("go", 0);
        // Lets events still queued when the script ended be handled before the test looks at the
        // results.
        QTest::qWait(20);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    QString qpath(const std::string& name) const { return QString::fromStdString(path(name)); }
    bool error_reported(std::string_view message) const {
        // Matches a part of the message, so text the engine adds around it does not matter.
        return host_->engine.last_error.find(message) != std::string::npos;
    }

    QTemporaryDir tmp_;
    fs::path dir_;
    fs::path saved_cwd_;
};

// ---------------------------------------------------------------- open

TEST_F(DialogTest, OpenHandsBackTheChosenFiles) {
    struct Row {
        const char* what;
        const char* multi;
        const char* typed;  // %D stands for the folder
        std::vector<const char*> chosen;
    };
    // The last row shows what happens when two names are typed but only one may be chosen: the
    // first typed, b.txt, wins, although a.txt comes first by name.
    const Row rows[] = {
        {"one name in the folder", "0", "b.txt", {"b.txt"}},
        {"a full path elsewhere", "0", "%D/sub/inner.txt", {"sub/inner.txt"}},
        {"two names", "1", "\"a.txt\" \"c.jpg\"", {"a.txt", "c.jpg"}},
        {"one name where several may be", "1", "a.txt", {"a.txt"}},
        {"two names where one may be", "0", "\"b.txt\" \"a.txt\"", {"b.txt"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row starts the engine with its own script. The script puts nothing into flt, so
        // these rows ask for no filters. `&after` shows that the event went on past the dialog.
        start("event.go\n  &f = disk.dialogbox.open(\"Pick\", \"" + dir_.string() +
              "\", flt, \"\", \"\", " + row.multi + ")\n  &after = yes\nevent.end\n");
        const QString typed = QString(row.typed).replace("%D", tmp_.path());
        Answers answers;
        answers.dialog([&](QWidget* d) { type_and_enter(d, typed); });
        go(answers);
        std::string expected;
        // Builds the list the script should get: full paths joined by "^^" with none at the ends,
        // so a.txt and c.jpg give "<folder>/a.txt^^<folder>/c.jpg".
        for (const char* name : row.chosen) expected += (expected.empty() ? "" : "^^") + path(name);
        EXPECT_TRUE(answers.all_answered());
        EXPECT_EQ(var("f"), expected);
        EXPECT_EQ(var("after"), "yes");
        EXPECT_TRUE(host_->engine.last_error.empty()) << host_->engine.last_error;
    }
}

TEST_F(DialogTest, OpenWantsAFileThatExists) {
    start("event.go\n  &f = disk.dialogbox.open(\"Pick\", \"" + dir_.string() +
          "\", flt, \"\", \"\", 0)\nevent.end\n");
    Answers answers;
    bool still_open = false;
    // The missing name brings up a message box over the dialog. Enter dismisses it, the same
    // dialog becomes the active modal widget again, and the third step then types a name that
    // exists.
    answers.dialog([](QWidget* d) { type_and_enter(d, "missing.txt"); })
        .box([](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); })
        .dialog([&](QWidget* d) {
            still_open = true;
            type_and_enter(d, "a.txt");
        });
    go(answers);
    EXPECT_TRUE(answers.all_answered());
    EXPECT_TRUE(still_open);
    // Two dialog steps but one dialog object: the refused name kept the dialog open instead of
    // ending it and showing another.
    EXPECT_EQ(answers.dialogs_seen(), 1);
    EXPECT_EQ(var("f"), path("a.txt"));
}

// ---------------------------------------------------------------- cancelling

TEST_F(DialogTest, CancellingYieldsTheEmptyTextAndNoError) {
    const char* statements[] = {
        "disk.dialogbox.open(\"Pick\", \"%D\", flt, \"txt\", \"\", 1)",
        "disk.dialogbox.save(\"Save\", \"%D\", flt, \"txt\", \"a.txt\")",
        "disk.dialogbox.folder(\"\", \"Where?\", 1, \"%D\", 0, 1)",
    };
    // Each of the three statements is run with both ways of cancelling, six runs in all.
    const std::pair<const char*, std::function<void(QWidget*)>> ways[] = {
        {"escape", press_escape},
        {"closed", [](QWidget* d) { d->close(); }},
    };
    for (const char* statement : statements)
        for (const auto& [how, cancel] : ways) {
            std::string s = statement;
            // Replaces the first "%D" only, which is enough because each statement contains
            // exactly one.
            s.replace(s.find("%D"), 2, dir_.string());
            SCOPED_TRACE(s + " " + how);
            start("event.go\n  &f = " + s + "\n  &after = yes\nevent.end\n");
            Answers answers;
            answers.dialog(cancel);
            go(answers);
            EXPECT_TRUE(answers.all_answered());
            EXPECT_EQ(var("f"), "");
            EXPECT_EQ(var("after"), "yes");
            EXPECT_TRUE(host_->engine.last_error.empty()) << host_->engine.last_error;
        }
}

// ---------------------------------------------------------------- filters

// Elements 0/1 and 2/3 make two filters, the unpaired last one is left out; the filter
// chosen in a confirmed save is what save.getfilter tells and what the next save shows.
TEST_F(DialogTest, SaveFiltersAndTheChosenOne) {
    // The script reads getfilter three times: before any save, after a confirmed one and after a
    // cancelled one. Both saves run in one event, so the second shows what the first left behind.
    start("event.go\n"
          "  &flt[0] = \"Texts\"\n"
          "  &flt[1] = \"*.txt\"\n"
          "  &flt[2] = \"Pictures\"\n"
          "  &flt[3] = \"*.jpg;*.bmp\"\n"
          "  &flt[4] = \"unpaired\"\n"
          "  &before = disk.dialogbox.save.getfilter()\n"
          "  &first = disk.dialogbox.save(\"Save\", \"" + dir_.string() + "\", flt, \"\", \"\")\n"
          "  &after_first = disk.dialogbox.save.getfilter()\n"
          "  &second = disk.dialogbox.save(\"Save\", \"" + dir_.string() + "\", flt, \"\", \"\")\n"
          "  &after_second = disk.dialogbox.save.getfilter()\n"
          "event.end\n");
    QStringList filters_shown;
    int first_selected = -1, second_selected = -1;
    Answers answers;
    answers
        .dialog([&](QWidget* w) {
            // Cannot be null here: a dialog step is only handed a widget that as_dialog has
            // accepted.
            auto* d = as_dialog(w);
            filters_shown = d->nameFilters();
            auto* combo = d->findChild<QComboBox*>("fileTypeCombo");
            ASSERT_NE(combo, nullptr);
            first_selected = combo->currentIndex();
            QTest::keyClick(combo, Qt::Key_Down);  // the user picks the next filter
            type_and_enter(d, "picture.jpg");
        })
        .dialog([&](QWidget* w) {
            second_selected = filter_shown(w);
            press_escape(w);
        });
    go(answers);
    EXPECT_TRUE(answers.all_answered());
    // The ";" between patterns in the script becomes a space in the dialog's filter, so
    // "*.jpg;*.bmp" is shown as "(*.jpg *.bmp)".
    EXPECT_EQ(filters_shown, QStringList({"Texts (*.txt)", "Pictures (*.jpg *.bmp)"}));
    EXPECT_EQ(first_selected, 0);
    EXPECT_EQ(second_selected, 1);
    EXPECT_EQ(var("before"), "0");
    EXPECT_EQ(var("first"), path("picture.jpg"));
    // getfilter counts from 1 while the combo box counts from 0: Down moved the index from 0 to 1,
    // which the script sees as 2. The 0 before the first save means none chosen yet.
    EXPECT_EQ(var("after_first"), "2");
    EXPECT_EQ(var("second"), "");
    EXPECT_EQ(var("after_second"), "2");  // a cancelled save leaves it
}

// The open dialog keeps its own filter: a short array leaves it, and the filter chosen
// last is shown first the next time.
TEST_F(DialogTest, OpenKeepsItsFilterBetweenUses) {
    // `short` has a single element and so makes no pair. The second dialog must then still show
    // the two filters that the first call built from flt.
    start("event.go\n"
          "  &flt[0] = \"Texts\"\n"
          "  &flt[1] = \"*.txt\"\n"
          "  &flt[2] = \"Pictures\"\n"
          "  &flt[3] = \"*.jpg\"\n"
          "  &short[0] = \"Only a description\"\n"
          "  &one = disk.dialogbox.open(\"Pick\", \"" + dir_.string() + "\", flt, \"\", \"\", 0)\n"
          "  &two = disk.dialogbox.open(\"Pick\", \"" + dir_.string() + "\", short, \"\", \"\", 0)\n"
          "  &saved = disk.dialogbox.save.getfilter()\n"
          "event.end\n");
    QStringList second_filters;
    int second_selected = -1;
    Answers answers;
    answers
        .dialog([&](QWidget* w) {
            auto* combo = w->findChild<QComboBox*>("fileTypeCombo");
            ASSERT_NE(combo, nullptr);
            QTest::keyClick(combo, Qt::Key_Down);
            type_and_enter(w, "c.jpg");
        })
        .dialog([&](QWidget* w) {
            second_filters = as_dialog(w)->nameFilters();
            second_selected = filter_shown(w);
            // Confirmed rather than cancelled, so `two` also shows that choosing a file works
            // under the kept filters.
            type_and_enter(w, "c.jpg");
        });
    go(answers);
    EXPECT_TRUE(answers.all_answered());
    EXPECT_EQ(var("one"), path("c.jpg"));
    EXPECT_EQ(var("two"), path("c.jpg"));
    EXPECT_EQ(second_filters, QStringList({"Texts (*.txt)", "Pictures (*.jpg)"}));
    EXPECT_EQ(second_selected, 1);
    EXPECT_EQ(var("saved"), "0");  // only a save dialog sets it
}

// ---------------------------------------------------------------- save

TEST_F(DialogTest, SaveAsksBeforeReplacingAndWantsAnExistingFolder) {
    struct Row {
        const char* what;
        const char* typed;
        // Functions that each add one more step to the Answers, in the order the widgets appear
        // after the name has been typed.
        std::vector<std::function<void(Answers&)>> then;
        const char* expected;  // relative to the folder; "" for none
    };
    auto yes = [](Answers& a) {
        // The cast holds because a box step only ever receives a QMessageBox.
        a.box([](QWidget* b) { static_cast<QMessageBox*>(b)->button(QMessageBox::Yes)->click(); });
    };
    auto no = [](Answers& a) {
        a.box([](QWidget* b) { static_cast<QMessageBox*>(b)->button(QMessageBox::No)->click(); });
    };
    auto ok = [](Answers& a) { a.box([](QWidget* b) { QTest::keyClick(b, Qt::Key_Return); }); };
    auto cancel = [](Answers& a) { a.dialog(press_escape); };
    // Refusing to replace, or naming a missing folder, returns to the open dialog. Those rows
    // therefore need `cancel` as a last step, or the dialog would wait on. The default "txt" is
    // added only to a name without an extension: "fresh" becomes fresh.txt, fresh.jpg stays.
    const Row rows[] = {
        {"a new name gets the default extension", "fresh", {}, "fresh.txt"},
        {"a name with its own extension keeps it", "fresh.jpg", {}, "fresh.jpg"},
        {"replacing, confirmed", "a.txt", {yes}, "a.txt"},
        {"replacing, refused", "a.txt", {no, cancel}, ""},
        {"into a folder that does not exist", "nosuch/x.txt", {ok, cancel}, ""},
        {"into a subfolder", "sub/new.txt", {}, "sub/new.txt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        start("event.go\n  &f = disk.dialogbox.save(\"Save\", \"" + dir_.string() +
              "\", flt, \"txt\", \"\")\nevent.end\n");
        Answers answers;
        const QString typed = row.typed;
        answers.dialog([typed](QWidget* d) { type_and_enter(d, typed); });
        // Adds the row's steps behind the typing step, so a refused replacement runs as: type, No,
        // Escape.
        for (const auto& step : row.then) step(answers);
        go(answers);
        EXPECT_TRUE(answers.all_answered());
        EXPECT_EQ(answers.dialogs_seen(), 1);
        // Looks at the first character to tell "" from a name. path("") would give the folder
        // itself with a trailing separator, not the empty text a cancelled save yields.
        EXPECT_EQ(var("f"), *row.expected ? path(row.expected) : std::string());
    }
}

TEST_F(DialogTest, SaveStartsWithTheGivenName) {
    // The script receives the name with a backslash, sub\proposed.txt. The result is expected with
    // a forward slash and inside the subfolder, so the separator has to be converted before the
    // name is used.
    start("event.go\n  &f = disk.dialogbox.save(\"Save as\", \"" + dir_.string() +
          "\", flt, \"txt\", \"sub\\proposed.txt\")\nevent.end\n");
    QString title;
    Answers answers;
    answers.dialog([&](QWidget* d) {
        title = d->windowTitle();
        QTest::keyClick(name_edit(d), Qt::Key_Return);  // the name as proposed
    });
    go(answers);
    EXPECT_TRUE(answers.all_answered());
    EXPECT_EQ(title, "Save as");
    EXPECT_EQ(var("f"), path("sub/proposed.txt"));
}

// ---------------------------------------------------------------- folder

TEST_F(DialogTest, FolderOwnerMustBeAWindow) {
    struct Row {
        const char* owner;  // as the script writes it
        int parent;         // window index of the dialog's parent; -1 none; -2 not shown
    };
    // The empty text means no owner. "main" and "0" both name window 0, and &w is the first window
    // the script creates. The other four name no open window: an unused index, a closed window, a
    // word and a negative number.
    const Row rows[] = {{"\"\"", -1}, {"main", 0}, {"0", 0},      {"&w", 1},
                        {"77", -2},     {"&gone", -2}, {"abc", -2}, {"-1", -2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("owner ") + row.owner);
        start(std::string("event.go\n"
                          "  &w = window.create(1)\n"
                          "  &gone = window.create(0)\n"
                          "  window.&gone.close()\n"
                          "  &f = disk.dialogbox.folder(") +
              row.owner + ", \"Choose\", 1, \"" + path("sub") + "\", 0, 1)\n  &after = yes\nevent.end\n");
        // Keeps two cases apart: no value means the dialog was never answered, while a null
        // pointer means it was shown without a parent.
        std::optional<QWidget*> parent;
        Answers answers;
        answers.dialog([&](QWidget* d) {
            parent = d->parentWidget();
            QTest::keyClick(name_edit(d), Qt::Key_Return);
        });
        go(answers);
        // With a bad owner no dialog appears, the result is empty and the error is recorded, yet
        // the event carries on: `after` is checked for both kinds of row.
        if (row.parent == -2) {
            EXPECT_EQ(answers.dialogs_seen(), 0);
            EXPECT_EQ(var("f"), "");
            EXPECT_TRUE(error_reported("The window index is invalid.")) << host_->engine.last_error;
        } else {
            EXPECT_EQ(answers.dialogs_seen(), 1);
            QWidget* expected = nullptr;
            if (row.parent >= 0) expected = host_->windows[row.parent].window;
            EXPECT_EQ(parent, std::optional<QWidget*>(expected));
            EXPECT_EQ(var("f"), path("sub"));
            EXPECT_TRUE(host_->engine.last_error.empty()) << host_->engine.last_error;
        }
        EXPECT_EQ(var("after"), "yes");
    }
}

TEST_F(DialogTest, FolderBadOwnerStopsTheEventWhenAnErrorHandlerRuns) {
    // The same bad owner as above, but here the script has an event.error. The handler runs once
    // and the event ends at the failing statement, so neither `f` nor `after` is ever assigned.
    start("event.go\n  &f = disk.dialogbox.folder(\"77\", \"Choose\", 1, \"\", 0, 1)\n"
          "  &after = yes\nevent.end\nevent.error\n  var.inc(errors)\nevent.end\n");
    // No steps are needed; the object is there to count dialogs, and would close one that appeared
    // by mistake.
    Answers answers;
    go(answers);
    EXPECT_EQ(answers.dialogs_seen(), 0);
    EXPECT_EQ(var("errors"), "1");
    EXPECT_EQ(var("f"), "<none>");
    EXPECT_EQ(var("after"), "<none>");
    EXPECT_TRUE(error_reported("The window index is invalid."));
}

TEST_F(DialogTest, FolderChoosesFoldersAndFilesOnlyWhenAsked) {
    struct Row {
        const char* what;
        const char* include_files;
        const char* typed;  // relative to the folder; nullptr: accept what is selected
        bool refused;       // the dialog stays open and is then cancelled
        bool told;          // ... after a box that says why
        const char* expected;
    };
    // A file typed where only folders may be chosen is refused without a message, whereas a name
    // that does not exist brings up a box first. Both leave the dialog open.
    const Row rows[] = {
        {"the initial folder as it opens", "0", nullptr, false, false, "sub"},
        {"a folder typed", "0", "sub/deeper", false, false, "sub/deeper"},
        {"a file without files", "0", "a.txt", true, false, ""},
        {"a missing folder", "0", "sub/none", true, true, ""},
        {"the initial folder, files allowed", "1", nullptr, false, false, "sub"},
        {"a folder, files allowed", "1", "sub/deeper", false, false, "sub/deeper"},
        {"a file, files allowed", "1", "sub/inner.txt", false, false, "sub/inner.txt"},
        {"a missing file, files allowed", "1", "sub/none.txt", true, true, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        start("event.go\n  &f = disk.dialogbox.folder(\"\", \"Choose\", 1, \"" + path("sub") + "\", " +
              row.include_files + ", 1)\nevent.end\n");
        Answers answers;
        // Names are typed as full paths because the dialog opens in "sub": "a.txt" has to mean the
        // file one level above it.
        const QString typed = row.typed ? qpath(row.typed) : QString();
        bool still_open = false;
        answers.dialog([&](QWidget* d) {
            if (row.typed)
                type_and_enter(d, typed);
            else
                QTest::keyClick(name_edit(d), Qt::Key_Return);
        });
        // Must come before the cancelling step, since the box covers the dialog and has to be
        // dismissed first.
        if (row.told) answers.box([](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); });
        if (row.refused)
            answers.dialog([&](QWidget* d) {
                still_open = true;
                press_escape(d);
            });
        go(answers);
        EXPECT_TRUE(answers.all_answered());
        EXPECT_EQ(answers.dialogs_seen(), 1);
        EXPECT_EQ(still_open, row.refused);
        EXPECT_EQ(var("f"), *row.expected ? path(row.expected) : std::string());
    }
}

TEST_F(DialogTest, FolderStyleAndEditBox) {
    // Runs all four combinations, to show that the style sets only the size behaviour and the edit
    // box flag only the visibility of the name box.
    for (const char* new_style : {"0", "1"})
        for (const char* edit_box : {"0", "1"}) {
            SCOPED_TRACE(std::string("new style ") + new_style + ", edit box " + edit_box);
            start("event.go\n  &f = disk.dialogbox.folder(\"\", \"Choose\", " + std::string(new_style) +
                  ", \"" + path("sub") + "\", 0, " + edit_box + ")\nevent.end\n");
            bool edit_shown = false, grip = false, fixed = false;
            Answers answers;
            answers.dialog([&](QWidget* w) {
                auto* d = static_cast<QDialog*>(w);
                // The name box is looked up even when the flag is 0: it is expected to exist but
                // be hidden, so visibility is tested and not presence.
                edit_shown = name_edit(d)->isVisible();
                grip = d->isSizeGripEnabled();
                fixed = d->minimumSize() == d->maximumSize();
                // Chosen with the button, as without an edit box: the selection answers.
                auto* buttons = d->findChild<QDialogButtonBox*>("buttonBox");
                // If this fails, only the lambda returns. The dialog stays open and is rejected by
                // the poll when its patience runs out.
                ASSERT_NE(buttons, nullptr);
                QPushButton* choose = buttons->button(QDialogButtonBox::Open);
                ASSERT_NE(choose, nullptr);
                choose->click();
            });
            go(answers);
            EXPECT_TRUE(answers.all_answered());
            EXPECT_EQ(var("f"), path("sub"));
            // New style "1" expects a size grip and a resizable window; "0" expects no grip and
            // equal minimum and maximum sizes.
            EXPECT_EQ(edit_shown, std::string_view(edit_box) == "1");
            EXPECT_EQ(grip, std::string_view(new_style) == "1");
            EXPECT_EQ(fixed, std::string_view(new_style) == "0");
        }
}

// ---------------------------------------------------------------- around the dialogs

TEST_F(DialogTest, WorkFolderIsCurrentAgainAfterTheDialog) {
    const std::pair<const char*, const char*> statements[] = {
        {"disk.dialogbox.open(\"Pick\", \"%D\", flt, \"\", \"\", 0)", "b.txt"},
        {"disk.dialogbox.save(\"Save\", \"%D\", flt, \"\", \"\")", "fresh.txt"},
    };
    // Differs both from the folder the dialog shows and from the one the test process started in,
    // so the final check cannot pass by coincidence.
    const fs::path work = dir_ / "sub" / "deeper";
    for (const auto& [statement, name] : statements)
        for (bool accept : {true, false}) {
            std::string s = statement;
            s.replace(s.find("%D"), 2, dir_.string());
            SCOPED_TRACE(s + (accept ? " accepted" : " cancelled"));
            start("event.go\n  &f = " + s + "\nevent.end\n");
            host_->engine.work_folder = work.string();
            Answers answers;
            // The init-capture copies `name` because C++17 lambdas cannot capture a structured
            // binding directly.
            answers.dialog([&, name = name](QWidget* d) {
                // Whatever made another folder current while the dialog was up.
                fs::current_path(dir_);
                if (accept)
                    type_and_enter(d, name);
                else
                    press_escape(d);
            });
            go(answers);
            EXPECT_TRUE(answers.all_answered());
            EXPECT_EQ(fs::current_path(), work);
            // Puts the process back in its original folder, so that the next round does not begin
            // in the folder it is meant to end in.
            fs::current_path(saved_cwd_);
        }
}

// The window timer keeps ticking while a dialog is open; its event waits for the running
// one, as any event fired meanwhile does, and runs once that is over.
TEST_F(DialogTest, TimerTicksWhileTheDialogIsOpen) {
    // Expected order: "open " is logged, the dialog blocks the event while a tick is queued, "back
    // " follows once a file is chosen, and only then does the queued event add "tick ". That event
    // also turns the timer off.
    start("event.go\n"
          "  window.main.timer.delay(20)\n"
          "  window.main.timer.enabled(1)\n"
          "  &log = &log \"open \"\n"
          "  &f = disk.dialogbox.open(\"Pick\", \"" + dir_.string() + "\", flt, \"\", \"\", 0)\n"
          "  &log = &log \"back \"\n"
          "event.end\n"
          "event.window:timer\n"
          "  window.main.timer.enabled(0)\n"
          "  &log = &log \"tick \"\n"
          "event.end\n");
    auto tick_waiting = [this] {
        const auto& p = host_->engine.pending;
        return std::any_of(p.begin(), p.end(), [](const auto& e) { return e.name == "window:timer"; });
    };
    // Answered only once a tick has come in while the dialog is up.
    Answers answers;
    // The readiness check keeps the dialog open until the engine's queue holds a timer event. If
    // none ever came, the poll would report the open dialog and reject it.
    answers.dialog([](QWidget* d) { type_and_enter(d, "a.txt"); }, tick_waiting);
    go(answers);
    // The queued event may run only after go() has returned, so it gets up to 100 waits of 20 ms,
    // about 2 seconds.
    for (int i = 0; i < 100 && var("log").find("tick") == std::string::npos; ++i) QTest::qWait(20);
    EXPECT_TRUE(answers.all_answered());
    EXPECT_EQ(var("f"), path("a.txt"));
    // ... and its event ran after the one that opened the dialog.
    EXPECT_EQ(var("log").rfind("open back tick ", 0), 0u) << var("log");
}

}  // namespace
