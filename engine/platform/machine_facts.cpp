/*
 * Turns kernel text files, environment variables and version numbers into the values scripts are
 * given. The power and memory readers parse small files through tolerant helpers and leave a
 * marker or an empty result where a fact is missing. The locale from user_locale is meant for
 * language_name, and the numbers from os_version fit os_name; nothing is stored between calls.
 */
#include "platform/machine_facts.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

namespace vyr::platform {

namespace {

// Gives an empty string for a missing or unreadable file, so callers need no separate error path.
// Only the first word is kept: "Not charging" reads as "Not" and does not match "Charging".
std::string read_word(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string w;
    in >> w;
    return w;
}

// Text after leading digits is ignored, and a word without a leading number gives nothing rather
// than 0, so that a real 0 stays distinct.
std::optional<long long> read_number(const std::filesystem::path& file) {
    const std::string w = read_word(file);
    if (w.empty()) return std::nullopt;
    char* end = nullptr;
    const long long v = std::strtoll(w.c_str(), &end, 10);
    if (end == w.c_str()) return std::nullopt;
    return v;
}

} // namespace

PowerStatus read_power_status(const std::string& folder) {
    PowerStatus st;
    // With ec given, a folder that cannot be opened yields an empty loop instead of an exception,
    // and the status stays undetermined.
    std::error_code ec;
    bool any_supply = false, battery = false, charging = false;
    // These are shared by all batteries: one charging battery is enough to set charging, while
    // capacity and the times come from the last entry that supplied them. -1 means not known.
    long long capacity = -1, seconds = -1, full_seconds = -1;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const auto dir = entry.path();
        const std::string type = read_word(dir / "type");
        if (type == "Mains") {
            any_supply = true;
            if (auto online = read_number(dir / "online")) st.ac_line = *online ? 1 : 0;
        } else if (type == "Battery") {
            any_supply = battery = true;
            if (auto c = read_number(dir / "capacity")) capacity = std::clamp(*c, 0LL, 100LL);
            const std::string status = read_word(dir / "status");
            charging = charging || status == "Charging";
            // Energy in µWh over power in µW, or charge in µAh over current in µA.
            auto hours = [&](const char* amount, const char* rate) -> long long {
                auto a = read_number(dir / amount), r = read_number(dir / rate);
                if (!a || !r || *r <= 0) return -1;
                return *a * 3600 / *r;
            };
            // The rate measures drain only while discharging, so times are left at -1 otherwise.
            // 30,000,000 µWh at 10,000,000 µW gives 3 hours, or 10800 seconds. Charge over current
            // is tried only when energy over power gives no answer, and the units of the two pairs
            // are never mixed.
            if (status == "Discharging") {
                seconds = hours("energy_now", "power_now");
                if (seconds < 0) seconds = hours("charge_now", "current_now");
                full_seconds = hours("energy_full", "power_now");
                if (full_seconds < 0) full_seconds = hours("charge_full", "current_now");
            }
        }
    }
    if (!any_supply) return st;
    if (!battery) {
        st.flags = 128;
        if (st.ac_line == 255) st.ac_line = 1; // a machine without a battery runs on the line
        return st;
    }
    if (capacity >= 0) {
        st.life_percent = static_cast<int>(capacity);
        // The limits are strict and critical is tested before low: 67 gives 1, 66 and 33 give 0,
        // 32 and 5 give 2, and 4 gives 4.
        st.flags = capacity > 66 ? 1 : capacity < 5 ? 4 : capacity < 33 ? 2 : 0;
    } else {
        // The initial 255 has every bit set, so it must be cleared before the charging bit is
        // added.
        st.flags = 0;
    }
    // A charging battery at 80 percent ends up with 1 | 8 = 9.
    if (charging) st.flags |= 8;
    st.life_seconds = seconds;
    st.full_life_seconds = full_seconds;
    return st;
}

std::optional<MemoryStatus> read_memory_status(const std::string& meminfo) {
    std::ifstream in(meminfo);
    if (!in) return std::nullopt;
    MemoryStatus m;
    std::string line;
    bool have_total = false, have_available = false;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key;
        std::uint64_t kb = 0;
        // A line that is not a key followed by a number is skipped, not treated as an error.
        if (!(fields >> key >> kb)) continue;
        if (key == "MemTotal:")
            m.total_kb = kb, have_total = true;
        else if (key == "MemAvailable:")
            m.available_kb = kb, have_available = true;
    }
    // Both figures are required, and a zero total would divide by zero below.
    if (!have_total || !have_available || m.total_kb == 0) return std::nullopt;
    // The values are unsigned: without this cap, more available than total would wrap to a huge
    // load.
    m.available_kb = std::min(m.available_kb, m.total_kb);
    // 16,000,000 kB in total with 4,000,000 available gives 75; fractions are dropped.
    m.load_percent = static_cast<int>((m.total_kb - m.available_kb) * 100 / m.total_kb);
    return m;
}

std::string language_name(std::string_view locale) {
    // The language part: before the territory, the code set and the modifier.
    std::string lang(locale.substr(0, locale.find_first_of("_.@")));
    for (char& ch : lang)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // The C locale is the system's own English.
    if (lang == "c" || lang == "posix") return "ENGLISH";
    // The size must equal the number of pairs: a larger one would leave empty pairs at the end,
    // and an empty language would match them. Several codes may share one name.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 45> kNames{{
        {"ar", "ARABIC"},     {"bg", "BULGARIAN"},  {"ca", "CATALAN"},    {"zh", "CHINESE"},
        {"cs", "CZECH"},      {"da", "DANISH"},     {"de", "GERMAN"},     {"el", "GREEK"},
        {"en", "ENGLISH"},    {"es", "SPANISH"},    {"fi", "FINNISH"},    {"fr", "FRENCH"},
        {"he", "HEBREW"},     {"iw", "HEBREW"},     {"hu", "HUNGARIAN"},  {"is", "ICELANDIC"},
        {"it", "ITALIAN"},    {"ja", "JAPANESE"},   {"ko", "KOREAN"},     {"nl", "DUTCH"},
        {"no", "NORWEGIAN"},  {"nb", "NORWEGIAN"},  {"nn", "NORWEGIAN"},  {"pl", "POLISH"},
        {"pt", "PORTUGUESE"}, {"ro", "ROMANIAN"},   {"ru", "RUSSIAN"},    {"hr", "CROATIAN"},
        {"sr", "CROATIAN"},   {"bs", "CROATIAN"},   {"sk", "SLOVAK"},     {"sv", "SWEDISH"},
        {"th", "THAI"},       {"tr", "TURKISH"},    {"id", "INDONESIAN"}, {"be", "BELARUSIAN"},
        {"sl", "SLOVENIAN"},  {"et", "ESTONIAN"},   {"lv", "LATVIAN"},    {"lt", "LITHUANIAN"},
        {"fa", "FARSI"},      {"vi", "VIETNAMESE"}, {"eu", "BASQUE"},     {"af", "AFRIKAANS"},
        {"fo", "FAEROESE"},
    }};
    for (const auto& [code, name] : kNames)
        if (lang == code) return std::string(name);
    return "unknown";
}

// A variable that is set but empty is passed over like an unset one. The fallback "C" makes
// language_name answer "ENGLISH".
std::string user_locale() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(var); v && *v) return v;
    return "C";
}

// The order of the tests matters, since several look at the minor number alone: 2, 6, 1 first
// becomes "WINXP" and ends as "VISTA".
std::string os_name(int platform_id, int major, int minor) {
    std::string name = "unknown";
    if (minor == 0 && platform_id == 1) name = "WIN95";
    if (minor == 10) name = "WIN98";
    if (minor == 51) name = "NT3";
    if (major == 4 && minor == 0 && platform_id == 2) name = "NT4";
    if (major == 5 && minor == 0) name = "NT2000";
    if (minor == 90) name = "WINME";
    if (minor == 1) name = "WINXP";
    if (minor == 2) name = "WINXPSERVER";
    if (major == 6) name = "VISTA";
    return name;
}

// All zeros match no test in os_name, which then answers "unknown".
OsVersion os_version() {
    return OsVersion{};
}

} // namespace vyr::platform
