#pragma once
// What the machine says about its network: interfaces, routes, names and a short TCP
// connect. Nothing here is cached; each question looks again.
#include <string>
#include <string_view>

namespace vyr::net {

// An interface other than loopback is up, running and has an address.
bool lan_alive();
// The routing table has a default route (IPv4 or IPv6).
bool has_default_route();

// Host and port of a destination written as a URL, "host", "host:port" or "[v6]:port";
// the port of the URL's scheme (80 without one). False when no host can be read.
bool destination_of(std::string_view text, std::string& host, int& port);

enum class Reach { Connected, Refused, Unreachable, Unresolved };
// Resolves `host` and tries a TCP connection to each address for at most `timeout_ms` in
// all. Refused means a machine answered.
Reach tcp_reach(const std::string& host, int port, int timeout_ms);

}  // namespace vyr::net
