#pragma once
// What start-up does with a package before the first event: extract it into a fresh work
// folder, append the libraries to the code file and load the code. Shared by the engine
// host and `vyrc run`.
#include <filesystem>
#include <string>

namespace vyr {

class Engine;

struct PackageRun {
    bool ok = false;
    bool damaged_header = false;  // the file count was not a number: start-up restarts once
    std::string error;
    std::filesystem::path work_folder;
};

// Extracts `package` into <temp>/dedazaziv/<PackageId>-<random>/, merges "_identity.lib" and
// "_identity2.lib" into "identity.wexe" and loads it into the engine. Sets the engine's
// package state (header values, script path, work folder).
PackageRun open_package(Engine& e, const std::filesystem::path& package,
                        const std::filesystem::path& temp_folder);

// Deletes the files of a work folder (retrying each up to 50 times) and then the folder;
// a file that cannot be deleted leaves the folder in place. True when the folder is gone.
bool delete_work_folder(const std::filesystem::path& folder, void (*pump)(void*) = nullptr,
                        void* pump_arg = nullptr);

}  // namespace vyr
