// The loader of heavy parts: where it looks, what it answers when a module is missing,
// damaged or lacks its entry, and that a loaded module's functions really run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/module_loader.h"

namespace fs = std::filesystem;
using vyr::gui::module_dirs;
using vyr::gui::module_symbol;

namespace {

// VYR_MODULE_DIR is read on each call; the first loads are all under this test's folders.
class ModuleLoaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = fs::temp_directory_path() / ("vyr-modules-" + std::to_string(::getpid()));
        fs::create_directories(dir_ / "empty");
        fs::create_directories(dir_ / "full");
        fs::copy_file(SAMPLE_MODULE, dir_ / "full" / "liborrel-sample.so");
        std::ofstream(dir_ / "full" / "liborrel-broken.so") << "not a shared library";
        const std::string dirs = (dir_ / "empty").string() + ":" + (dir_ / "full").string();
        ::setenv("VYR_MODULE_DIR", dirs.c_str(), 1);
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }
    static fs::path dir_;
};
fs::path ModuleLoaderTest::dir_;

TEST_F(ModuleLoaderTest, TheVariableAloneSaysWhereToLook) {
    EXPECT_EQ(module_dirs(), (std::vector<std::string>{(dir_ / "empty").string(), (dir_ / "full").string()}));
    const std::string saved = std::getenv("VYR_MODULE_DIR");
    ::unsetenv("VYR_MODULE_DIR");
    auto dirs = module_dirs();
    ::setenv("VYR_MODULE_DIR", saved.c_str(), 1);
    ASSERT_EQ(dirs.size(), 2u);
    EXPECT_NE(dirs[0].find("/lib/orrel"), std::string::npos);
    EXPECT_NE(dirs[1].find("/modules"), std::string::npos);
}

TEST_F(ModuleLoaderTest, EntryOfAModuleFoundInALaterFolderRuns) {
    std::string why;
    void* fn = module_symbol("sample", "vyr_sample_answer", &why);
    ASSERT_NE(fn, nullptr) << why;
    EXPECT_EQ(reinterpret_cast<int (*)()>(fn)(), 42);
    // The second look-up finds the same loaded module.
    EXPECT_EQ(module_symbol("sample", "vyr_sample_answer"), fn);
}

struct Refusal {
    const char* name;
    const char* module;
    const char* symbol;
    const char* reason_part;
};

class ModuleRefusals : public ModuleLoaderTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(ModuleRefusals, AnswerNothingAndSayWhy) {
    const Refusal& r = GetParam();
    for (int attempt = 0; attempt < 2; ++attempt) {  // the answer is kept, not retried
        std::string why;
        EXPECT_EQ(module_symbol(r.module, r.symbol, &why), nullptr);
        EXPECT_NE(why.find(r.reason_part), std::string::npos) << why;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Loader, ModuleRefusals,
    ::testing::Values(Refusal{"missing_file", "nowhere", "entry", "liborrel-nowhere.so not found"},
                      Refusal{"not_a_library", "broken", "entry", "liborrel-broken.so"},
                      Refusal{"missing_entry", "sample", "no_such_entry", "has no no_such_entry"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
