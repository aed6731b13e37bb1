// The "system:dialog" message box: buttons, default button, icon, owner, modality.
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <array>

#include "host/qt_host.h"
#include "platform/text.h"
#include "script/expr.h"
#include "windows/host_window.h"

namespace vyr::gui {

namespace {

struct ButtonChoice {
    QMessageBox::StandardButton button;
    int answer; // the number scripts get
};

// The button sets, in the order their buttons count for the default button.
std::vector<ButtonChoice> buttons_for(int set) {
    using B = QMessageBox;
    switch (set) {
    case 1:
        return {{B::Ok, 1}, {B::Cancel, 2}};
    case 2:
        return {{B::Retry, 4}, {B::Cancel, 2}};
    case 3:
        return {{B::Yes, 6}, {B::No, 7}};
    case 4:
        return {{B::Yes, 6}, {B::No, 7}, {B::Cancel, 2}};
    case 5:
        return {{B::Abort, 3}, {B::Retry, 4}, {B::Ignore, 5}};
    default:
        return {{B::Ok, 1}};
    }
}

QMessageBox::Icon icon_for(int icon) {
    switch (icon) {
    case 1:
    case 4:
        return QMessageBox::Warning;
    case 2:
        return QMessageBox::Question;
    case 3:
    case 5:
        return QMessageBox::Information;
    case 6:
    case 7:
    case 8:
        return QMessageBox::Critical;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

ResultText system_dialog(Engine& e) {
    QtHost& h = QtHost::of(e);
    for (auto& s : h.windows.entries)
        s.drag_state = 0;
    const std::vector<ButtonChoice> choices = buttons_for(eval_int(e.args[2], 0));
    const int owner_index = e.args[5].empty() ? -1 : h.windows.resolve(e.args[5]);
    QWidget* owner = h.windows.occupied(owner_index) ? h.windows[owner_index].window : nullptr;

    QMessageBox box(icon_for(eval_int(e.args[4], 0)), qt::to_qt(e.args[0]), qt::to_qt(e.args[1]),
                    QMessageBox::NoButton, owner);
    for (const ButtonChoice& c : choices)
        box.addButton(c.button);
    const int wanted_default = eval_int(e.args[3], 1);
    const std::size_t def =
        wanted_default >= 1 && static_cast<std::size_t>(wanted_default) <= choices.size()
            ? static_cast<std::size_t>(wanted_default - 1)
            : 0;
    box.setDefaultButton(choices[def].button);
    box.setWindowModality(Qt::ApplicationModal);
    // System-modal boxes stay above every window, as a topmost one does.
    if (eval_int(e.args[6], 1) == 2 || e.args[8] == "1")
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    if (e.args[9] == "1") box.setLayoutDirection(Qt::RightToLeft);
    if (e.args[7] == "1")
        QTimer::singleShot(0, &box, [&box] {
            box.raise();
            box.activateWindow();
        });
    // Tests and unattended runs: the default button is chosen after a while.
    if (const char* ms = std::getenv("VYR_MESSAGE_AUTOCLOSE_MS"); ms && *ms)
        QTimer::singleShot(std::atoi(ms), &box, [&box] {
            if (QAbstractButton* b = box.defaultButton()) b->click();
        });
    h.trace("dialog " + e.args[0] + ": " + e.args[1]);
    box.exec();
    const auto chosen = box.standardButton(box.clickedButton());
    for (const ButtonChoice& c : choices)
        if (c.button == chosen) return int_to_text(c.answer);
    // Closed without a button: what Escape means for this set.
    for (const ButtonChoice& c : choices)
        if (c.answer == 2) return int_to_text(2);
    return int_to_text(choices.front().answer);
}

} // namespace vyr::gui
