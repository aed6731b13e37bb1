// The folder, open and save dialogs of the disk commands. Qt's own file dialog is used
// rather than the platform's: only it honours every option the scripts ask for, and it
// looks the same wherever the engine runs.
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>

#include "host/qt_host.h"
#include "platform/text.h"
#include "windows/host_window.h"

namespace vyr::gui {

namespace {

// The name scripts' authors and tests look the dialog up by.
constexpr const char* kDialogName = "vyrFileDialog";

class EngineFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    bool folder_is_an_answer = false;  // a selected folder is chosen, not entered
    bool folder_must_exist = false;    // a typed name must be in an existing folder

protected:
    void accept() override {
        const QStringList files = selectedFiles();
        const QLineEdit* edit = findChild<QLineEdit*>("fileNameEdit");
        const bool up = edit && edit->text() == "..";  // Qt's own way up a level
        if (folder_is_an_answer && !up && !files.isEmpty() && QFileInfo(files.first()).isDir()) {
            QDialog::accept();
            return;
        }
        if (folder_must_exist && !files.isEmpty()) {
            const QFileInfo info(files.first());
            if (!info.isDir() && !info.absoluteDir().exists()) {
                // Qt's own words for it, translated with the rest of the dialog.
                QMessageBox::warning(this, windowTitle(),
                                     QFileDialog::tr("%1\nDirectory not found.\nPlease verify the "
                                                     "correct directory name was given.")
                                         .arg(QDir::toNativeSeparators(info.absolutePath())));
                return;
            }
        }
        QFileDialog::accept();
    }
};

// "description (pattern pattern)": the scripts separate patterns with ";".
QStringList name_filters(const FileDialogRequest& r) {
    QStringList out;
    for (const auto& [desc, patterns] : r.filters)
        out << qt::to_qt(desc) + " (" + qt::to_qt(patterns).replace(';', ' ') + ")";
    return out;
}

// The filter shown when the dialog closed, from 1; 0 without filters. The type box tells
// it even when two filters read the same or only their descriptions are shown.
int chosen_filter(const QFileDialog& dlg, const QStringList& filters) {
    if (filters.isEmpty()) return 0;
    if (const auto* types = dlg.findChild<QComboBox*>("fileTypeCombo")) {
        const int i = types->currentIndex();
        if (i >= 0 && i < filters.size()) return i + 1;
    }
    return static_cast<int>(filters.indexOf(dlg.selectedNameFilter())) + 1;
}

// The folder browser. The initial folder is selected in its parent, as the folder tree
// of old selected it, so accepting at once answers with that folder.
void set_up_folder(EngineFileDialog& dlg, const FileDialogRequest& r) {
    if (r.include_files) {
        // Files are chosen as in the open dialog; a folder is chosen by selecting it
        // (entering it stays a double click).
        dlg.setFileMode(QFileDialog::ExistingFile);
        dlg.folder_is_an_answer = true;
    } else {
        dlg.setFileMode(QFileDialog::Directory);
        dlg.setOption(QFileDialog::ShowDirsOnly);
    }
    if (!r.initial_dir.empty()) {
        const QFileInfo start(QDir::cleanPath(qt::to_qt(r.initial_dir)));
        if (start.isDir()) dlg.selectFile(start.absoluteFilePath());
    }
    // Qt's dialog always has the name box; without edit_box it is hidden and the choice
    // is made in the list alone (the selection then speaks for itself).
    if (!r.edit_box)
        for (const char* name : {"fileNameEdit", "fileNameLabel"})
            if (QWidget* w = dlg.findChild<QWidget*>(name)) w->hide();
    // The new-style browser can be resized; the classic one keeps the size it opens with.
    dlg.setSizeGripEnabled(r.new_style);
    if (!r.new_style && dlg.layout()) dlg.layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void set_up_file(EngineFileDialog& dlg, const FileDialogRequest& r, const QStringList& filters) {
    // Like the engine's hidden stay-on-top form that owns these dialogs: above every
    // script window, stay-on-top ones included.
    dlg.setWindowFlag(Qt::WindowStaysOnTopHint);
    dlg.setSizeGripEnabled(true);
    if (r.kind == FileDialogRequest::Kind::Save) {
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        dlg.setOption(QFileDialog::DontConfirmOverwrite, false);
        dlg.folder_must_exist = true;
    } else {
        dlg.setFileMode(r.multi_select ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    if (!filters.isEmpty()) {
        // Only the descriptions are shown, as the scripts wrote them.
        dlg.setOption(QFileDialog::HideNameFilterDetails);
        dlg.setNameFilters(filters);
        if (r.filter_index > 0 && r.filter_index <= filters.size())
            dlg.selectNameFilter(filters[r.filter_index - 1]);
    }
    if (!r.default_ext.empty()) dlg.setDefaultSuffix(qt::to_qt(r.default_ext));
    if (!r.file_name.empty()) dlg.selectFile(qt::to_qt(r.file_name));
}

}  // namespace

FileDialogResult QtHost::file_dialog(const FileDialogRequest& r) {
    FileDialogResult out;
    out.available = true;
    const bool folder = r.kind == FileDialogRequest::Kind::Folder;
    QWidget* parent = nullptr;
    if (folder && !r.owner.empty()) {
        const int owner = windows.resolve(r.owner);
        if (owner < 0) {
            out.bad_owner = true;
            return out;
        }
        parent = windows[owner].window;
    }
    const QStringList filters = folder ? QStringList() : name_filters(r);
    // On the heap and watched: events handled while it is open may close its owner.
    QPointer<EngineFileDialog> dlg = new EngineFileDialog(parent);
    dlg->setObjectName(kDialogName);
    dlg->setOption(QFileDialog::DontUseNativeDialog);
    dlg->setWindowTitle(qt::to_qt(r.title));
    if (!r.initial_dir.empty()) dlg->setDirectory(qt::to_qt(r.initial_dir));
    if (folder)
        set_up_folder(*dlg, r);
    else
        set_up_file(*dlg, r, filters);

    const bool accepted = dlg->exec() == QDialog::Accepted;
    if (!dlg) return out;
    out.accepted = accepted;
    if (accepted) {
        QStringList chosen = dlg->selectedFiles();
        // Qt takes several quoted names in any mode; one is the answer unless several may be.
        if (!r.multi_select && chosen.size() > 1) chosen.resize(1);
        for (const QString& f : chosen) out.paths.push_back(qt::from_qt(QDir::cleanPath(f)));
    }
    out.filter_index = chosen_filter(*dlg, filters);
    delete dlg;
    return out;
}

}  // namespace vyr::gui
