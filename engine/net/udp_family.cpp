// The "udp" family: one datagram socket, listening on the local port when one is set,
// sending text datagrams to the remote host (looked up at each send) and port.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>

#include "host/qt_host.h"
#include "net/net_objects.h"
#include "script/expr.h"

namespace vyr::net {

namespace {

// The longest host name that DNS allows in text form; send() refuses longer ones before any lookup
// starts.
constexpr std::size_t kMaxHostName = 253;

// The address as text, an IPv4 peer of a two-family socket without its IPv6 mapping.
std::string address_text(const sockaddr_storage& a, socklen_t length) {
    sockaddr_storage plain = a;
    if (a.ss_family == AF_INET6) {
        const auto& six = reinterpret_cast<const sockaddr_in6&>(a);
        if (IN6_IS_ADDR_V4MAPPED(&six.sin6_addr)) {
            auto& four = reinterpret_cast<sockaddr_in&>(plain);
            std::memset(&plain, 0, sizeof plain);
            four.sin_family = AF_INET;
            four.sin_port = six.sin6_port;
            std::memcpy(&four.sin_addr, &six.sin6_addr.s6_addr[12], 4);
            length = sizeof four;
        }
    }
    char host[NI_MAXHOST];
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&plain), length, host, sizeof host, nullptr, 0,
                    NI_NUMERICHOST) != 0)
        return {};
    return host;
}

int address_port(const sockaddr_storage& a) {
    if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
    if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
    return 0;
}

// The host's address: a numeric one as it stands, a name looked up (its last IPv4 address,
// else its first).
std::optional<sockaddr_storage> find_host(const std::string& name, socklen_t& length) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found) return std::nullopt;
    const addrinfo* pick = found;
    for (const addrinfo* a = found; a; a = a->ai_next)
        if (a->ai_family == AF_INET) pick = a;
    sockaddr_storage to{};
    std::memcpy(&to, pick->ai_addr, pick->ai_addrlen);
    length = pick->ai_addrlen;
    freeaddrinfo(found);
    return to;
}

// An IPv4 address as a two-family socket takes it.
void map_to_v6(sockaddr_storage& a, socklen_t& length) {
    if (a.ss_family != AF_INET) return;
    const sockaddr_in four = reinterpret_cast<const sockaddr_in&>(a);
    sockaddr_in6 six{};
    six.sin6_family = AF_INET6;
    six.sin6_port = four.sin_port;
    six.sin6_addr.s6_addr[10] = 0xFF;
    six.sin6_addr.s6_addr[11] = 0xFF;
    std::memcpy(&six.sin6_addr.s6_addr[12], &four.sin_addr, 4);
    std::memset(&a, 0, sizeof a);
    std::memcpy(&a, &six, sizeof six);
    length = sizeof six;
}

void set_port(sockaddr_storage& a, int port) {
    const auto p = htons(static_cast<std::uint16_t>(port));
    if (a.ss_family == AF_INET) reinterpret_cast<sockaddr_in&>(a).sin_port = p;
    else reinterpret_cast<sockaddr_in6&>(a).sin6_port = p;
}

}  // namespace

UdpClient::UdpClient(gui::QtHost& host) : host_(host) {}

UdpClient::~UdpClient() { close_socket(); }

void UdpClient::fire(const char* event) {
    if (!host_.engine.closing) host_.fire(event, 0, false);
}

// The text is stored before the event fires, so a handler that reads the status already finds the
// new one.
void UdpClient::set_status(const std::string& text) {
    status_text = text;
    fire("udp:satuschange");
}

// One socket for both families where the machine has IPv6, an IPv4 one otherwise.
bool UdpClient::open_socket() {
    if (fd_ >= 0) return true;
    v6_ = true;
    fd_ = ::socket(AF_INET6, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ >= 0) {
        const int both = 0;
        setsockopt(fd_, IPPROTO_IPV6, IPV6_V6ONLY, &both, sizeof both);
    } else {
        v6_ = false;
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd_ < 0) return false;
    }
    ++generation_;
    readable_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(readable_.get(), &QSocketNotifier::activated, this, [this] { arrived(); });
    return true;
}

void UdpClient::close_socket() {
    readable_.reset();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void UdpClient::set_local_port(int port) {
    close_socket();
    local_port_ = port;
    if (port == 0) return;
    if (port < 0 || port > 65535) {
        set_status("Invalid local port " + std::to_string(port));
        return;
    }
    // Any address of both families: IPv4 and IPv6 peers alike.
    sockaddr_storage any{};
    socklen_t length = 0;
    const bool opened = open_socket();
    if (opened && v6_) {
        auto& six = reinterpret_cast<sockaddr_in6&>(any);
        six.sin6_family = AF_INET6;
        six.sin6_addr = in6addr_any;
        length = sizeof six;
    } else {
        auto& four = reinterpret_cast<sockaddr_in&>(any);
        four.sin_family = AF_INET;
        four.sin_addr.s_addr = htonl(INADDR_ANY);
        length = sizeof four;
    }
    set_port(any, port);
    if (opened && ::bind(fd_, reinterpret_cast<const sockaddr*>(&any), length) == 0) {
        set_status("Listening on port " + std::to_string(port));
        return;
    }
    const std::string why = std::strerror(errno);
    close_socket();
    set_status("Cannot listen on port " + std::to_string(port) + ": " + why);
}

void UdpClient::send(const std::string& bytes) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(kMaxDatagram)) {
        fire("udp:bufferinvalid");
        return;
    }
    if (remote_host.empty() || remote_host.size() > kMaxHostName) {
        fire("udp:invalidhost");
        return;
    }
    if (remote_port < 1 || remote_port > 65535) {
        set_status("Invalid remote port " + std::to_string(remote_port));
        return;
    }
    socklen_t length = 0;
    std::optional<sockaddr_storage> to = find_host(remote_host, length);
    if (!to) {
        host_.trace("net: udp host " + remote_host + " not found");
        fire("udp:invalidhost");
        return;
    }
    set_port(*to, remote_port);
    // An unbound socket takes a free port at its first send, and hears the answers there.
    std::string failure;
    if (!open_socket()) {
        failure = std::strerror(errno);
    } else {
        if (v6_) map_to_v6(*to, length);
        const ssize_t n = ::sendto(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL,
                                   reinterpret_cast<const sockaddr*>(&*to), length);
        if (n != static_cast<ssize_t>(bytes.size())) failure = n < 0 ? std::strerror(errno) : "the datagram was cut";
    }
    if (!failure.empty()) {
        host_.trace("net: udp send failed: " + failure);
        set_status("Send failed: " + failure);
        return;
    }
    fire("udp:datasend");
}

void UdpClient::arrived() {
    if (buffer_.empty()) buffer_.resize(65536);
    const unsigned socket = generation_;
    while (fd_ >= 0 && generation_ == socket) {
        sockaddr_storage from{};
        socklen_t length = sizeof from;
        const ssize_t n = ::recvfrom(fd_, buffer_.data(), buffer_.size(), MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&from), &length);
        if (n < 0) {
            // Nothing more waits, or an error a later datagram may clear (a refused send
            // comes back as one): read again when the socket says so.
            if (errno == EINTR) continue;
            break;
        }
        last_.assign(buffer_.data(), static_cast<std::size_t>(n));
        bytes_received = n;
        from_ip = address_text(from, length);
        from_port = address_port(from);
        fire("udp:datareceived");
    }
}

NetObjects& net_objects(gui::QtHost& host) {
    NetObjects& o = host.engine.subsystems.get<NetObjects>();
    // A null host marks the first use. Later calls return the same client with its socket and
    // settings.
    if (!o.host) {
        o.host = &host;
        o.udp = std::make_unique<UdpClient>(host);
    }
    return o;
}

}  // namespace vyr::net

namespace vyr::gui {

namespace {

using R = ResultText;

// An empty argument reads the port and returns its text; anything else is evaluated and passed to
// the setter, with no text returned. "0" is therefore a value to set, which for the local port
// stops listening.
R port_member(Engine& e, int current, const std::function<void(int)>& set) {
    if (e.args[0].empty()) return int_to_text(current);
    set(eval_int(e.args[0], 0));
    return std::nullopt;
}

R udp_family(Engine& e) {
    net::UdpClient& u = *net::net_objects(QtHost::of(e)).udp;
    const std::string& m = e.header[1];
    if (m == "send") {
        u.send(e.args[0]);
        return std::nullopt;
    }
    if (m == "received") return u.last_datagram().substr(0, static_cast<std::size_t>(u.bytes_received));
    if (m == "fromip") return u.from_ip;
    if (m == "status") return u.status_text;
    if (m == "bytesreceived") return std::to_string(u.bytes_received);
    if (m == "fromport") return int_to_text(u.from_port);
    if (m == "localport") return port_member(e, u.local_port(), [&u](int p) { u.set_local_port(p); });
    if (m == "remoteport") return port_member(e, u.remote_port, [&u](int p) { u.remote_port = p; });
    if (m == "remotehost") {
        if (e.args[0].empty()) return u.remote_host;
        // Stored as given; send() checks and resolves it each time.
        u.remote_host = e.args[0];
        return std::nullopt;
    }
    return e.call_user_command();
}

}  // namespace

void install_udp_family(QtHost& h) { h.engine.set_family(Family::Udp, udp_family); }

}  // namespace vyr::gui
