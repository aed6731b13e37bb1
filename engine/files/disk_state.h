#pragma once
// What the disk family keeps between statements: the open and save dialogs remember their
// filter and the filter chosen last, as a dialog component does between uses.
#include <string>
#include <utility>
#include <vector>

namespace vyr::disk {

struct DialogMemory {
    std::vector<std::pair<std::string, std::string>> filters;  // (description, patterns)
    int filter_index = 1;                                      // shown first, from 1
};

struct DiskState {
    DialogMemory open, save;
    int confirmed_save_filter = 0;  // "save:getfilter": 0 until a save dialog is confirmed
};

}  // namespace vyr::disk
