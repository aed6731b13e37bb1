// The folder, open and save dialogs. The host shows them; the core builds the request
// from the statement and keeps what a dialog keeps between uses (its filter, the filter
// chosen last).
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "files/disk_internal.h"
#include "files/disk_state.h"
#include "script/engine.h"

namespace vyr::disk {

namespace {

constexpr std::string_view kNotAvailable = "File dialogs are not available.";
constexpr std::string_view kBadWindow = "The window index is invalid.";

using Filters = std::vector<std::pair<std::string, std::string>>;

DiskState& state_of(const Engine& e) {
    // Dialog memory is the only engine state the family changes through a const engine.
    return const_cast<Engine&>(e).disk;
}

// Elements 0 and 1 are the first description and pattern, 2 and 3 the second, ...; an
// unpaired last element is ignored, and fewer than two elements keep the dialog's filter.
void take_filters(Engine& e, const std::string& array, DialogMemory& memory) {
    const Variable& v = e.vars.at(e.vars.find_or_create(array));
    if (v.highest < 1) return;
    Filters filters;
    for (std::int64_t k = 0; k + 1 <= v.highest; k += 2)
        filters.emplace_back(v.elements[static_cast<std::size_t>(k)],
                             v.elements[static_cast<std::size_t>(k + 1)]);
    memory.filters = std::move(filters);
}

void back_to_work_folder(const Engine& e) {
    if (e.work_folder.empty()) return;
    std::error_code ec;
    std::filesystem::current_path(e.work_folder, ec);
}

std::string join_paths(const std::vector<std::string>& paths) {
    std::string out;
    for (const std::string& p : paths) {
        if (!out.empty()) out += "^^";
        out += p;
    }
    return out;
}

R file_dialog(Engine& e, FileDialogRequest::Kind kind) {
    const bool save = kind == FileDialogRequest::Kind::Save;
    DiskState& state = state_of(e);
    DialogMemory& memory = save ? state.save : state.open;
    // Everything is read before the dialog runs: events handled meanwhile refill the
    // statement.
    FileDialogRequest request;
    request.kind = kind;
    request.title = e.args[0];
    request.initial_dir = e.args[1].empty() ? std::string() : script_path(e.args[1]);
    const std::string array = e.args[2];
    request.default_ext = e.args[3];
    request.file_name = e.args[4].empty() ? std::string() : script_path(e.args[4]);
    request.multi_select = !save && flag_on(e.args[5]);
    take_filters(e, array, memory);
    request.filters = memory.filters;
    request.filter_index = memory.filter_index;

    const FileDialogResult result = e.host().file_dialog(request);
    back_to_work_folder(e);
    if (!result.available) {
        e.report_script_error(kNotAvailable);
        return std::nullopt;
    }
    if (!result.accepted || result.paths.empty()) return std::nullopt;
    if (result.filter_index > 0) {
        memory.filter_index = result.filter_index;
        if (save) state.confirmed_save_filter = result.filter_index;
    }
    return join_paths(result.paths);
}

}  // namespace

void reset_dialog_state(const Engine& e) { state_of(e) = DiskState{}; }

R dialog_folder(Engine& e) {
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Folder;
    request.owner = e.args[0];
    request.title = e.args[1];
    request.new_style = flag_on(e.args[2]);
    request.initial_dir = e.args[3].empty() ? std::string() : script_path(e.args[3]);
    request.include_files = flag_on(e.args[4]);
    request.edit_box = flag_on(e.args[5]);
    const FileDialogResult result = e.host().file_dialog(request);
    if (!result.available) {
        e.report_script_error(kNotAvailable);
        return std::nullopt;
    }
    if (result.bad_owner) {
        e.report_script_error(kBadWindow);
        return std::nullopt;
    }
    if (!result.accepted || result.paths.empty()) return std::nullopt;
    return result.paths.front();
}

R dialog_open(Engine& e) { return file_dialog(e, FileDialogRequest::Kind::Open); }

R dialog_save(Engine& e) { return file_dialog(e, FileDialogRequest::Kind::Save); }

R dialog_save_getfilter(Engine& e) { return int_to_text(state_of(e).confirmed_save_filter); }

}  // namespace vyr::disk
