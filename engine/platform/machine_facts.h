#pragma once
// Facts about the machine that the system family reports, read from the kernel and the
// environment. Each reader takes its source as a parameter so tests can give their own.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vyr::platform {

// As the original platform reports power: 255 (and -1 for times) means undetermined.
struct PowerStatus {
    int ac_line = 255; // 0 off line, 1 on line
    int life_percent = 255;
    long long life_seconds = -1;
    long long full_life_seconds = -1;
    int flags = 255; // 1 high, 2 low, 4 critical, 8 charging, 128 no battery
};
// From a power_supply class folder ("/sys/class/power_supply").
PowerStatus read_power_status(const std::string& folder);

struct MemoryStatus {
    int load_percent = 0;
    std::uint64_t total_kb = 0;
    std::uint64_t available_kb = 0;
};
// From a meminfo file ("/proc/meminfo"); nothing when it cannot be read.
std::optional<MemoryStatus> read_memory_status(const std::string& meminfo);

// The name scripts get for the user's language, from a locale name such as "de_DE.UTF-8";
// "unknown" for a language the original platform had no name for.
std::string language_name(std::string_view locale);
// The locale the desktop follows: LC_ALL, then LC_MESSAGES, then LANG.
std::string user_locale();

// The original platform's name for a version (platform id, major, minor): each later test
// that holds replaces the earlier answer; "unknown" when none holds.
std::string os_name(int platform_id, int major, int minor);
// This system asked the original platform's version question: it is none of its lines.
struct OsVersion {
    int platform_id = 0;
    int major = 0;
    int minor = 0;
};
OsVersion os_version();

} // namespace vyr::platform
