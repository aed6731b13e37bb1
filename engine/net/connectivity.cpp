/*
 * Answers questions about the network by reading the system's interface list and routing tables,
 * and by trying a short TCP connection. The first two checks send nothing. For a probe,
 * destination_of turns the script's text into a host and port, and tcp_reach resolves the name and
 * tries its addresses in turn. No state is kept between calls.
 */
#include "net/connectivity.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>

#include "net/net_library.h"

namespace vyr::net {

bool lan_alive() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool alive = false;
    for (ifaddrs* i = list; i && !alive; i = i->ifa_next) {
        // An entry may come without an address, so the pointer is tested before sa_family is read.
        if (!i->ifa_addr || (i->ifa_flags & IFF_LOOPBACK)) continue;
        const bool up = (i->ifa_flags & IFF_UP) && (i->ifa_flags & IFF_RUNNING);
        const int family = i->ifa_addr->sa_family;
        // The list also has link-level entries, which do not count: a plugged-in card without an
        // IP address is not alive.
        alive = up && (family == AF_INET || family == AF_INET6);
    }
    freeifaddrs(list);
    return alive;
}

bool has_default_route() {
    constexpr unsigned kRouteUp = 0x1;
    std::ifstream v4("/proc/net/route");
    std::string line;
    std::getline(v4, line);  // column names
    while (std::getline(v4, line)) {
        std::istringstream in(line);
        std::string dev, dest, gateway, flags, refs, use, metric, mask;
        if (!(in >> dev >> dest >> gateway >> flags >> refs >> use >> metric >> mask)) continue;
        if (dest == "00000000" && mask == "00000000" && (std::stoul(flags, nullptr, 16) & kRouteUp)) return true;
    }
    std::ifstream v6("/proc/net/ipv6_route");
    while (std::getline(v6, line)) {
        std::istringstream in(line);
        std::string dest, plen, src, slen, next, metric, refs, use, flags, dev;
        if (!(in >> dest >> plen >> src >> slen >> next >> metric >> refs >> use >> flags >> dev)) continue;
        // Entries on lo are left out because the kernel can list a default route there that leads
        // nowhere.
        if (dest == std::string(32, '0') && plen == "00" && dev != "lo" && (std::stoul(flags, nullptr, 16) & kRouteUp))
            return true;
    }
    return false;
}

bool destination_of(std::string_view text, std::string& host, int& port) {
    int default_port = 80;
    std::string_view rest = text;
    if (const auto scheme = text.find("://"); scheme != std::string_view::npos) {
        const std::string_view s = text.substr(0, scheme);
        if (s == "https") default_port = 443;
        else if (s == "ftp") default_port = 21;
        rest = text.substr(scheme + 3);
        const auto end = rest.find_first_of("/?#");
        if (end != std::string_view::npos) rest = rest.substr(0, end);
        if (const auto at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
    }
    return split_host_port(rest, default_port, host, port);
}

Reach tcp_reach(const std::string& host, int port, int timeout_ms) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_family = AF_UNSPEC;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found) return Reach::Unresolved;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    Reach best = Reach::Unreachable;
    for (addrinfo* a = found; a && best != Reach::Connected; a = a->ai_next) {
        // Non-blocking, so that connect returns at once and poll can limit the wait.
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        int r = ::connect(fd, a->ai_addr, a->ai_addrlen);
        if (r != 0 && errno == EINPROGRESS) {
            // All addresses share one deadline: if the first used 1500 of 2000 ms, the next gets
            // 500.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            pollfd p{fd, POLLOUT, 0};
            if (left > 0 && ::poll(&p, 1, static_cast<int>(left)) == 1) {
                int err = 0;
                socklen_t len = sizeof err;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
                // Writable only means that the attempt has ended; SO_ERROR tells how. It is put in
                // errno so the test for a refusal below serves immediate and delayed failures
                // alike.
                r = err == 0 ? 0 : -1;
                errno = err;
            } else {
                errno = ETIMEDOUT;
            }
        }
        if (r == 0) best = Reach::Connected;
        else if (errno == ECONNREFUSED) best = Reach::Refused;
        ::close(fd);
        if (Clock::now() >= deadline) break;
    }
    freeaddrinfo(found);
    return best;
}

}  // namespace vyr::net
