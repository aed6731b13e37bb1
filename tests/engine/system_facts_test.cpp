// Machine facts the system family reports, read from folders and files the tests make, and
// the shell's word splitting: no display needed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "platform/key_codes.h"
#include "platform/machine_facts.h"
#include "system/shell_open.h"

namespace {

namespace fs = std::filesystem;
using namespace vyr::platform;

// The three numbers are passed to os_name in this order: platform first, then major and minor
// version.
struct OsRow {
    const char* name;
    int platform, major, minor;
    const char* want;
};
class OsNames : public ::testing::TestWithParam<OsRow> {};
TEST_P(OsNames, LaterTestsWin) {
    EXPECT_EQ(os_name(GetParam().platform, GetParam().major, GetParam().minor), GetParam().want);
}
// The platform number matters as much as the version: 4.0 is WIN95 on platform 1 but NT4 on
// platform 2. Version 6.1 must give VISTA although its minor number is that of WINXP (5.1). The
// last row takes its numbers from os_version() at run time, so it checks that whatever this system
// reports matches none of the names.
INSTANTIATE_TEST_SUITE_P(
    System, OsNames,
    ::testing::Values(OsRow{"win95", 1, 4, 0, "WIN95"}, OsRow{"win98", 1, 4, 10, "WIN98"},
                      OsRow{"nt3", 2, 3, 51, "NT3"}, OsRow{"nt4", 2, 4, 0, "NT4"},
                      OsRow{"nt2000", 2, 5, 0, "NT2000"}, OsRow{"winme", 1, 4, 90, "WINME"},
                      OsRow{"five_one_is_xp", 2, 5, 1, "WINXP"},
                      OsRow{"xp_server", 2, 5, 2, "WINXPSERVER"},
                      OsRow{"six_wins_over_minor_one", 2, 6, 1, "VISTA"},
                      OsRow{"no_match", 2, 7, 3, "unknown"},
                      OsRow{"this_system", os_version().platform_id, os_version().major,
                            os_version().minor, "unknown"}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

struct LanguageRow {
    const char* name;
    const char* locale;
    const char* want;
};
class Languages : public ::testing::TestWithParam<LanguageRow> {};
TEST_P(Languages, FromTheLocaleName) {
    EXPECT_EQ(language_name(GetParam().locale), GetParam().want);
}
// The region, code set and modifier must not get in the way, and capitals must not matter: "FR_fr"
// is still FRENCH. Several locales may share a name or take a neighbour's, as "sr_RS@latin" gives
// CROATIAN. A language outside the table and an empty locale both give "unknown", while "C" and
// "POSIX" count as English.
INSTANTIATE_TEST_SUITE_P(
    System, Languages,
    ::testing::Values(LanguageRow{"german_with_code_set", "de_DE.UTF-8", "GERMAN"},
                      LanguageRow{"brazilian_portuguese", "pt_BR", "PORTUGUESE"},
                      LanguageRow{"bokmal_is_norwegian", "nb_NO.UTF-8", "NORWEGIAN"},
                      LanguageRow{"serbian_with_modifier", "sr_RS@latin", "CROATIAN"},
                      LanguageRow{"c_locale_is_english", "C.UTF-8", "ENGLISH"},
                      LanguageRow{"posix", "POSIX", "ENGLISH"},
                      LanguageRow{"faroese", "fo_FO", "FAEROESE"},
                      LanguageRow{"capitals_in_the_name", "FR_fr", "FRENCH"},
                      LanguageRow{"language_without_a_name", "eo", "unknown"},
                      LanguageRow{"empty", "", "unknown"}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// A power_supply folder made of the files the kernel would show.
class PowerFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders.
        root_ = fs::temp_directory_path() /
                ("power-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a run that broke off could have left a folder of this name;
        // its supplies would be counted as part of this test.
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    // Makes one supply as a subfolder with one file per entry. Each stream is a temporary that
    // closes at the end of its statement, so the text is on disk before read() looks for it.
    void supply(const std::string& name, const std::map<std::string, std::string>& files) {
        fs::create_directories(root_ / name);
        for (const auto& [file, text] : files)
            std::ofstream(root_ / name / file) << text << "\n";
    }
    // Reads the folder afresh on each call, so supplies must be added before it.
    PowerStatus read() { return read_power_status(root_.string()); }
    fs::path root_;
};

// Unknown values are 255 for the line state, the percentage and the flags, but -1 for the times. A
// folder that does not exist must give the same flags as an empty one, not an error.
TEST_F(PowerFolder, NoSupplyAtAllIsUndetermined) {
    const PowerStatus p = read();
    EXPECT_EQ(p.ac_line, 255);
    EXPECT_EQ(p.life_percent, 255);
    EXPECT_EQ(p.life_seconds, -1);
    EXPECT_EQ(p.full_life_seconds, -1);
    EXPECT_EQ(p.flags, 255);
    EXPECT_EQ(read_power_status((root_ / "missing").string()).flags, 255);
}

TEST_F(PowerFolder, MainsWithoutBatteryIsOnLineWithNoBattery) {
    supply("AC", {{"type", "Mains"}, {"online", "1"}});
    const PowerStatus p = read();
    EXPECT_EQ(p.ac_line, 1);
    EXPECT_EQ(p.life_percent, 255);
    // 128 says there is no battery, which is a known fact here, unlike the 255 of a folder without
    // supplies.
    EXPECT_EQ(p.flags, 128);
}

// Times are energy divided by power, in hours, turned into seconds: 30000000 / 10000000 is 3 hours
// left, and 60000000 / 10000000 is 6 hours for a full battery.
TEST_F(PowerFolder, DischargingBatteryGivesPercentAndTimes) {
    supply("AC", {{"type", "Mains"}, {"online", "0"}});
    supply("BAT0", {{"type", "Battery"},
                    {"capacity", "50"},
                    {"status", "Discharging"},
                    {"energy_now", "30000000"},
                    {"energy_full", "60000000"},
                    {"power_now", "10000000"}});
    const PowerStatus p = read();
    EXPECT_EQ(p.ac_line, 0);
    EXPECT_EQ(p.life_percent, 50);
    EXPECT_EQ(p.life_seconds, 3 * 3600);
    EXPECT_EQ(p.full_life_seconds, 6 * 3600);
    EXPECT_EQ(p.flags, 0); // between low and high
}

// Charge over current takes the place of energy over power: 1000000 / 2000000 is half an hour, or
// 1800 seconds. At 20 percent the battery already counts as low.
TEST_F(PowerFolder, ChargeAndCurrentWhenThereIsNoEnergy) {
    supply("BAT1", {{"type", "Battery"},
                    {"capacity", "20"},
                    {"status", "Discharging"},
                    {"charge_now", "1000000"},
                    {"current_now", "2000000"}});
    const PowerStatus p = read();
    EXPECT_EQ(p.life_seconds, 1800);
    EXPECT_EQ(p.flags, 2); // low
}

TEST_F(PowerFolder, ChargingFullBatteryIsHighAndCharging) {
    supply("BAT0",
           {{"type", "Battery"}, {"capacity", "80"}, {"status", "Charging"}, {"power_now", "0"}});
    const PowerStatus p = read();
    // Flags add up: 1 for a high charge at 80 percent and 8 for charging.
    EXPECT_EQ(p.flags, 1 | 8);
    EXPECT_EQ(p.life_seconds, -1); // not discharging: no estimate
}

TEST_F(PowerFolder, NearlyEmptyBatteryIsCritical) {
    supply("BAT0",
           {{"type", "Battery"}, {"capacity", "3"}, {"status", "Discharging"}, {"power_now", "0"}});
    // Critical replaces low instead of joining it: 3 percent gives 4, not 4 | 2.
    EXPECT_EQ(read().flags, 4);
    EXPECT_EQ(read().life_seconds, -1); // no power figure: no division by zero
}

// The load counts what is not available: (1000 - 250) / 1000 is 75 percent. Had MemFree been used,
// it would be 90.
TEST(MemoryStatus, LoadFromTotalAndAvailable) {
    const fs::path f = fs::temp_directory_path() / ("meminfo-" + std::to_string(::getpid()));
    std::ofstream(f)
        << "MemTotal:       1000 kB\nMemFree:         100 kB\nMemAvailable:    250 kB\n";
    const auto m = read_memory_status(f.string());
    ASSERT_TRUE(m);
    EXPECT_EQ(m->total_kb, 1000u);
    EXPECT_EQ(m->available_kb, 250u);
    EXPECT_EQ(m->load_percent, 75);
    // Opening the file again empties it first, so only the zero total is left. A load cannot be
    // worked out from that, so no value comes back, just as for the missing file below.
    std::ofstream(f) << "MemTotal: 0 kB\n";
    EXPECT_FALSE(read_memory_status(f.string()));
    fs::remove(f);
    EXPECT_FALSE(read_memory_status(f.string()));
    // The machine's own file shows that the real format is understood too. The assertion stops the
    // test before the next line would dereference an empty result.
    ASSERT_TRUE(read_memory_status("/proc/meminfo"));
    EXPECT_GT(read_memory_status("/proc/meminfo")->total_kb, 0u);
}

struct WordsRow {
    const char* name;
    const char* text;
    std::vector<std::string> words;
};
class ShellWords : public ::testing::TestWithParam<WordsRow> {};
// Compares whole lists, so the order of the words and the presence of empty ones count as well as
// their text.
TEST_P(ShellWords, SplitAsAShellWould) {
    EXPECT_EQ(vyr::system::split_words(GetParam().text), GetParam().words);
}
// Quotes group and vanish, even in the middle of a word, and one kind is plain text inside the
// other. An empty pair still makes a word, whereas blanks alone make none. Backslashes do not
// escape, so paths written with them survive. Nothing is expanded or run: "$(rm x);" merely splits
// at its blank into "$(rm" and "x);".
INSTANTIATE_TEST_SUITE_P(
    System, ShellWords,
    ::testing::Values(WordsRow{"blanks_separate", "a  b\tc", {"a", "b", "c"}},
                      WordsRow{"double_quotes_group", "\"a b\" c", {"a b", "c"}},
                      WordsRow{"single_quotes_group", "'a \"b' c", {"a \"b", "c"}},
                      WordsRow{"quotes_inside_a_word", "x\"y z\"w", {"xy zw"}},
                      WordsRow{"empty_quotes_are_a_word", "a \"\" b", {"a", "", "b"}},
                      WordsRow{"backslashes_are_kept", "c:\\dir\\file.txt", {"c:\\dir\\file.txt"}},
                      WordsRow{"shell_characters_are_plain",
                               "$(rm x); `y` | z",
                               {"$(rm", "x);", "`y`", "|", "z"}},
                      WordsRow{"unclosed_quote_runs_to_the_end", "a \"b c", {"a", "b c"}},
                      WordsRow{"nothing", "   ", {}}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

struct KeyRow {
    const char* name;
    int qt_key;
    const char* text;
    int code;
};
class KeyCodes : public ::testing::TestWithParam<KeyRow> {};
TEST_P(KeyCodes, AreThoseScriptsKnow) {
    // The text is decoded as UTF-8 so that the two bytes C3 A9 arrive as one character, U+00E9;
    // its capital, U+00C9, is the code expected.
    EXPECT_EQ(script_key_code(GetParam().qt_key, QString::fromUtf8(GetParam().text)),
              GetParam().code);
}
// Keys without text are known by the Qt key alone; the function keys run on without a gap, from
// 112 for F1 to 112 + 23 = 135 for F24. Other keys fall back on their character, in capitals. With
// neither a known key nor text the code is 0.
INSTANTIATE_TEST_SUITE_P(
    System, KeyCodes,
    ::testing::Values(KeyRow{"letter", Qt::Key_A, "a", 65}, KeyRow{"digit", Qt::Key_7, "7", 55},
                      KeyRow{"f1", Qt::Key_F1, "", 112}, KeyRow{"f24", Qt::Key_F24, "", 135},
                      KeyRow{"escape", Qt::Key_Escape, "\x1b", 27},
                      KeyRow{"enter", Qt::Key_Enter, "\r", 13},
                      KeyRow{"shift", Qt::Key_Shift, "", 16}, KeyRow{"left", Qt::Key_Left, "", 37},
                      KeyRow{"delete", Qt::Key_Delete, "", 46},
                      KeyRow{"caps_lock", Qt::Key_CapsLock, "", 20},
                      KeyRow{"plus_by_its_character", Qt::Key_Plus, "+", 43},
                      KeyRow{"other_character_in_capitals", Qt::Key_unknown, "\xc3\xa9", 0xC9},
                      KeyRow{"nothing", Qt::Key_unknown, "", 0}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// The way back from script codes to X key symbols can give several: 16, the code for Shift, stands
// for two keys, and a letter gives its small form before its capital. A code without a key gives
// an empty list.
TEST(KeySymbols, ModifiersCoverBothSides) {
    EXPECT_EQ(keysyms_of(16).size(), 2u);
    EXPECT_EQ(keysyms_of('A'), (std::vector<std::uint32_t>{'a', 'A'}));
    EXPECT_TRUE(keysyms_of(250).empty());
}

} // namespace
