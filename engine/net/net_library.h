#pragma once
// What the "inet" and "ftp" families need from the network library. The library (libcurl)
// lives in the module liborrel-net.so, loaded on the first statement that needs it; this
// header is all the module and the engine share, so it holds std types only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vyr::net {

// One server as a script names it, with the port settled.
struct Server {
    std::string scheme;  // "http", "https" or "ftp"
    std::string host;    // without brackets, also for an IPv6 address
    int port = 0;
    std::string user;
    std::string password;
    // scheme://host:port, with brackets around an IPv6 address.
    std::string origin() const {
        const bool v6 = host.find(':') != std::string::npos;
        return scheme + "://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
    }
};

struct HttpRequest {
    std::string url;
    std::string method;  // empty: GET
    std::string agent;
    std::string referrer;
    std::string headers;  // extra header lines, separated by CR LF or LF
    std::string body;
    std::string user;
    std::string password;
};

// One answer, read while it arrives. Bodies are never held whole: at most about one
// read's worth waits in the transfer until the script asks for it.
class HttpTransfer {
public:
    virtual ~HttpTransfer() = default;
    // Waits until the answer's status and headers are in (or the transfer ended);
    // false when no answer came within the time.
    virtual bool wait_head(int timeout_ms) = 0;
    virtual long status() const = 0;
    // The status line and every header line of the final answer, each ended by CR LF,
    // then an empty line.
    virtual std::string raw_headers() const = 0;
    // The value of the header `name` (any case) of the final answer.
    virtual std::optional<std::string> header(std::string_view name) const = 0;
    // Copies up to `max` body bytes into `dst`, waiting at most `timeout_ms` for the
    // first of them: the count, 0 at the end of the body, -1 when the transfer failed
    // or nothing came within the time.
    virtual std::int64_t read(char* dst, std::size_t max, int timeout_ms) = 0;
    // Body bytes that a read would hand over without waiting.
    virtual std::size_t available() = 0;
    // Why the transfer failed; never holds a password or an Authorization header.
    virtual std::string error() const = 0;
};

enum class FtpMode { Ascii, Image, Byte };

class FtpClient {
public:
    virtual ~FtpClient() = default;
    // Each operation returns true on success; `why` then is empty, else it says what
    // went wrong (never the password). `note` hears what is worth a line in the trace.
    virtual bool connect(const Server& server, std::string* why) = 0;
    virtual bool change_dir(const std::string& folder, std::string* why) = 0;
    virtual bool allocate(std::int64_t bytes, std::string* why) = 0;
    // Sends the local file from byte `from` on; `append` continues the remote file.
    // `progress` hears the bytes sent so far.
    virtual bool upload(const std::string& local, const std::string& remote, FtpMode mode,
                        std::int64_t from, bool append,
                        const std::function<void(std::int64_t)>& progress, std::string* why) = 0;
    virtual std::int64_t bytes_sent() const = 0;
    virtual void set_note(std::function<void(const std::string&)> note) = 0;
};

class NetLibrary {
public:
    virtual ~NetLibrary() = default;
    // Makes a real connection to the server (for "https" with a verified TLS handshake,
    // for "ftp" with the log-in) and closes it again. Safe to call from any thread.
    virtual bool connect(const Server& server, int timeout_ms, std::string* why) = 0;
    virtual std::unique_ptr<HttpTransfer> start(const HttpRequest& request, std::string* why) = 0;
    virtual std::unique_ptr<FtpClient> make_ftp() = 0;
};

// The module's one entry: the library, made on first call and kept.
using NetLibraryEntry = NetLibrary* (*)();
inline constexpr const char* kNetModule = "net";
inline constexpr const char* kNetEntry = "vyr_net_library";

// Parses "host", "host:port", "[v6]" or "[v6]:port"; a bare IPv6 address keeps
// `default_port`. False for an empty host, a bad port or a name over 253 characters.
bool split_host_port(std::string_view text, int default_port, std::string& host, int& port);

}  // namespace vyr::net
