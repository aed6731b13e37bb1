// The "inet" family: the machine's network state, and one blocking HTTP client (a session,
// a connection, a request and the body read so far) on the network module.
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <future>

#include "files/paths.h"
#include "host/qt_host.h"
#include "host/settings_store.h"
#include "net/connectivity.h"
#include "net/net_access.h"
#include "net/net_buffer.h"
#include "script/expr.h"

namespace vyr::gui {

namespace {

using R = ResultText;
using net::HttpTransfer;
using net::Server;

constexpr int kDefaultConnectMs = 5000;
constexpr int kDefaultChunk = 40;
constexpr int kMaxChunk = 65000;
// Longer header values are withheld as a whole, not cut short.
constexpr std::size_t kQueryLimit = 1023;
// A head or body that brings nothing for this long has stalled: the request fails, the
// read hands over what it has (or no value). VYR_NET_TIMEOUT_MS changes it.
constexpr int kDefaultStallMs = 30000;
// The short connection of the reachability questions.
constexpr int kProbeMs = 2000;
constexpr const char* kOfflineKey = "Software\\OrrelObjects\\Internet Settings";
constexpr const char* kOfflineName = "GlobalOffline";

// The environment is read once, at the first call, and a later change has no effect. Text that is
// not a number, zero and negative values fall back to 30000.
int stall_ms() {
    static const int ms = [] {
        const char* v = std::getenv("VYR_NET_TIMEOUT_MS");
        const int n = v ? std::atoi(v) : 0;
        return n > 0 ? n : kDefaultStallMs;
    }();
    return ms;
}

// What the inet statements of one engine share. "open" sets the session, "connect" fills in the
// server and a request uses both. A request in place means that its head has arrived, so its
// headers can be read.
struct InetState {
    bool session = false;
    std::string agent;
    std::optional<Server> connection;
    std::unique_ptr<HttpTransfer> request;
    // Tells an empty body from none at all: data:get gives empty text for the first and no value
    // for the second.
    bool has_data = false;  // NetData exists (a request opened since the last release)
    net::NetBuffer data;

    // Transfer, flag and buffer go together, so no data of a closed request can still be read.
    // Session and connection stay for the next request.
    void release_request() {
        request.reset();
        has_data = false;
        data.clear();
    }
};

InetState& state(Engine& e) { return e.subsystems.get<InetState>(); }
void trace(Engine& e, const std::string& line) { QtHost::of(e).trace("net: " + line); }

// The offline switch every engine of the user sees.
bool global_offline() {
    // A setting that was never written counts as online.
    return SettingsStore("current_user").read_int(kOfflineKey, kOfflineName).value_or(0) != 0;
}

// With connection_only a refused connection counts as a failure. Without it a refusal is enough,
// as it shows that a machine is there. Text without a readable host gives "0" with no probe.
R reachable(const std::string& target, bool connection_only) {
    std::string host;
    int port = 0;
    if (!net::destination_of(target, host, port)) return "0";
    const net::Reach r = net::tcp_reach(host, port, kProbeMs);
    if (r == net::Reach::Connected) return "1";
    return bool_to_text(!connection_only && r == net::Reach::Refused);
}

std::string content_length(const HttpTransfer& t) {
    const auto v = t.header("Content-Length");
    // Eighteen digits always fit in 64 bits, so stoll cannot overflow. A missing, longer or
    // non-numeric length gives "0".
    if (!v || v->empty() || v->size() > 18) return "0";
    for (char c : *v)
        if (c < '0' || c > '9') return "0";
    return std::to_string(std::stoll(*v));
}

// Waits for the head of a just started request; the transfer is kept either way.
bool open_request(Engine& e, InetState& s, const net::HttpRequest& req, const std::string& shown) {
    // The previous transfer goes first, so a request that fails leaves none behind instead of the
    // old one.
    s.request.reset();
    std::string why;
    net::NetLibrary* lib = net::library(&why);
    if (lib) s.request = lib->start(req, &why);
    // Set even when the start failed: after a failed request data:get gives empty text, not "no
    // value".
    s.has_data = true;
    s.data.clear();
    if (s.request && s.request->wait_head(stall_ms())) return true;
    // The error text belongs to the transfer, so it is copied out before the reset below.
    if (s.request) why = s.request->error();
    trace(e, "request " + shown + " failed: " + why);
    s.request.reset();
    return false;
}

R connect(Engine& e, InetState& s, const std::string& kind) {
    // The old request and connection are dropped before anything is checked, so a failed connect
    // leaves the engine unconnected. The data read so far is kept.
    s.request.reset();
    s.connection.reset();
    Server server;
    server.scheme = kind == "https" ? "https" : kind == "ftp" ? "ftp" : "http";
    // The port is used only when the server name has none: "host:8080" keeps 8080 for every kind.
    const int default_port = kind == "https" ? 443 : kind == "ftp" ? 21 : 80;
    server.user = e.args[2];
    server.password = e.args[3];
    // At least 1 ms: curl reads 0 as its own default of minutes.
    const int timeout = e.args[4].empty() ? kDefaultConnectMs : std::max(1, eval_int(e.args[4], kDefaultConnectMs));
    if (!net::split_host_port(e.args[0], default_port, server.host, server.port)) {
        trace(e, "connect: no server name in \"" + e.args[0].substr(0, 300) + "\"");
        return "0";
    }
    std::string why;
    net::NetLibrary* lib = net::library(&why);
    if (!lib) {
        trace(e, "connect: " + why);
        return "0";
    }
    // The worker gets copies: an abandoned attempt never touches the engine.
    auto worker = std::async(std::launch::async, [lib, server, timeout] {
        std::string w;
        const bool made = lib->connect(server, timeout, &w);
        return std::make_pair(made, w);
    });
    if (worker.wait_for(std::chrono::milliseconds(timeout)) != std::future_status::ready) {
        // The future of std::async waits in its destructor anyway, so returning early would save
        // no time. An attempt that succeeds during this wait is still reported as timed out.
        worker.wait();  // curl gives up at the same time-out
        trace(e, "connect to " + server.origin() + " timed out");
        return "0";
    }
    auto [made, w] = worker.get();
    if (!made) {
        trace(e, "connect to " + server.origin() + " failed: " + w);
        return "0";
    }
    // Only the server's details are kept. request_step builds its URL, user and password from
    // them.
    s.connection = server;
    return "1";
}

R request_step(Engine& e, InetState& s, bool secure) {
    // The ftp kind can be connected to but carries no HTTP request, so it is treated like no
    // connection.
    if (!s.connection || s.connection->scheme == "ftp") {
        s.request.reset();
        trace(e, "request: no HTTP connection");
        return "0";
    }
    // A copy, so that the scheme can follow this statement while the stored connection stays
    // unchanged.
    Server target = *s.connection;
    target.scheme = secure ? "https" : "http";
    std::string path = e.args[1];
    // An empty path becomes "/" and "index.html" becomes "/index.html", as origin and path are
    // joined directly.
    if (path.empty() || path.front() != '/') path.insert(0, "/");
    net::HttpRequest req;
    req.url = target.origin() + path;
    // Source text outside quotes is lower case: methods are sent as the standard's tokens.
    req.method = e.args[0];
    // The cast is needed because toupper is undefined for negative values, which a plain char can
    // hold.
    for (char& c : req.method) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    req.agent = s.agent;
    req.referrer = e.args[2];
    req.headers = e.args[3];
    req.body = e.args[4];
    req.user = target.user;
    req.password = target.password;
    if (!open_request(e, s, req, req.method + " " + req.url)) return "0";
    return content_length(*s.request);
}

R request_member(Engine& e, InetState& s) {
    const std::string& q = e.header[2];
    // Without a session the request statements have no value and do nothing, "close" included.
    if (!s.session) return std::nullopt;
    if (q == "close") {
        s.release_request();
        return std::nullopt;
    }
    if (q == "url") {
        // Needs a session but no connection: the address is complete, and no user, password or
        // headers from an earlier connect are added.
        net::HttpRequest req;
        req.url = e.args[0];
        req.agent = s.agent;
        // Failure is "-1" here, which sets it apart from the "0" of a reply without a usable
        // length.
        if (!open_request(e, s, req, net::url_for_trace(req.url))) return "-1";
        return content_length(*s.request);
    }
    if (q.empty() || q == "https") return request_step(e, s, q == "https");
    return e.call_user_command();
}

R queryinfo(InetState& s, const std::string& what) {
    if (!s.request) return std::nullopt;
    std::optional<std::string> v;
    if (what == "lastmodified") v = s.request->header("Last-Modified");
    else if (what == "type") v = s.request->header("Content-Type");
    else if (what == "status" && s.request->status() > 0) v = std::to_string(s.request->status());
    else if (what == "headers") v = s.request->raw_headers();
    // An unknown word, a missing header and a status not above zero all end here without a value.
    if (!v || v->size() > kQueryLimit) return std::nullopt;
    return v;
}

R read_body(Engine& e, InetState& s) {
    if (!s.session || !s.request) return std::nullopt;
    // The count is held between 0 and 65000, which bounds the buffer space one statement can ask
    // for.
    const int n = std::clamp(eval_int(e.args[0], kDefaultChunk), 0, kMaxChunk);
    // Straight into the buffer: the body is copied once on its way from the transfer.
    char* room = s.data.room(static_cast<std::size_t>(n));
    const std::int64_t got = s.request->read(room, static_cast<std::size_t>(n), stall_ms());
    // Nothing has been committed at this point, so a failed read leaves the data gathered earlier
    // as it was.
    if (got < 0) {
        trace(e, "read failed: " + s.request->error());
        return std::nullopt;
    }
    s.has_data = true;
    // Only the bytes that came are added. If 40 were asked for and 12 arrived, the buffer grows by
    // 12 and the script gets "12".
    s.data.commit(static_cast<std::size_t>(got));
    return std::to_string(got);
}

R data_member(Engine& e, InetState& s) {
    const std::string& q = e.header[2];
    if (q == "get") return s.has_data ? R(s.data.text()) : std::nullopt;
    if (q == "size") return std::to_string(s.data.size());
    if (q == "save") {
        if (!s.has_data) return std::nullopt;
        const std::string path = map_script_path(e.args[0]);
        if (!s.data.save(path)) trace(e, "data:save could not write " + path);
        return "1";
    }
    return e.call_user_command();
}

R inet_family(Engine& e) {
    const std::string& m = e.header[1];
    const std::string& q = e.header[2];
    if (m == "isglobaloffline") return bool_to_text(global_offline());
    if (m == "setglobaloffline") {
        const bool off = !e.args[0].empty() && e.args[0][0] == '1';
        SettingsStore("current_user").write_int(kOfflineKey, kOfflineName, off ? 1 : 0);
        return std::nullopt;
    }
    if (m == "islanalive") return bool_to_text(net::lan_alive());
    // Looks only at local tables: a default route shows a way out, not that anything answers. For
    // that a script has isdestinationreachable.
    if (m == "isinternetalive") return bool_to_text(net::lan_alive() && net::has_default_route());
    if (m == "isdestinationreachable") return reachable(e.args[0], false);
    if (m == "isconnected") return bool_to_text(!global_offline() && net::lan_alive());
    // The offline switch is tested first, so no connection is tried while it is on.
    if (m == "checkconnection") return global_offline() ? "0" : reachable(e.args[0], true);
    // The questions above need neither session nor state. Everything from here on works with this
    // engine's InetState.
    InetState& s = state(e);
    if (m == "close") {
        s.release_request();
        s.connection.reset();
        s.session = false;
        return std::nullopt;
    }
    if (m == "open") {
        std::string why;
        // The session exists only if the network module could be loaded. The agent name is stored
        // either way and goes with each later request.
        s.session = net::library(&why) != nullptr;
        s.agent = e.args[0];
        if (!s.session) trace(e, "open: the network module is not available: " + why);
        return bool_to_text(s.session);
    }
    if (m == "connect") {
        if (!s.session) return e.call_user_command();
        return connect(e, s, q);
    }
    if (m == "queryinfo") return queryinfo(s, q);
    if (m == "request") return request_member(e, s);
    // Without a request the answer is 0, not an error.
    if (m == "querydataavailable") return std::to_string(s.request ? s.request->available() : 0);
    if (m == "read") return read_body(e, s);
    if (m == "data") return data_member(e, s);
    return e.call_user_command();
}

}  // namespace

void install_inet_family(QtHost& h) { h.engine.set_family(Family::Inet, inet_family); }

}  // namespace vyr::gui
