// Server names with a port, as scripts write them for inet:connect and ftp:connect.
#include <charconv>

#include "net/net_library.h"

namespace vyr::net {

namespace {

constexpr std::size_t kMaxHostName = 253;

bool parse_port(std::string_view text, int& port) {
    int p = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), p);
    if (ec != std::errc() || end != text.data() + text.size() || p < 1 || p > 65535) return false;
    port = p;
    return true;
}

}  // namespace

bool split_host_port(std::string_view text, int default_port, std::string& host, int& port) {
    port = default_port;
    std::string_view name = text;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string_view::npos) return false;
        name = text.substr(1, close - 1);
        const std::string_view rest = text.substr(close + 1);
        if (!rest.empty() && (rest.front() != ':' || !parse_port(rest.substr(1), port))) return false;
    } else if (const auto colon = text.find(':'); colon != std::string_view::npos) {
        // Two colons or more: an IPv6 address written without brackets, no port.
        if (text.find(':', colon + 1) == std::string_view::npos) {
            name = text.substr(0, colon);
            if (!parse_port(text.substr(colon + 1), port)) return false;
        }
    }
    if (name.empty() || name.size() > kMaxHostName) return false;
    host.assign(name);
    return true;
}

}  // namespace vyr::net
