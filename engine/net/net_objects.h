#pragma once
// The FTP and UDP clients of one engine, made together on the first "ftp" or "udp"
// statement and released with the engine. Their notifications become script events of
// window 0.
#include <QObject>
#include <QSocketNotifier>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/net_library.h"

namespace vyr::gui {
class QtHost;
}

namespace vyr::net {

struct FtpState {
    std::unique_ptr<FtpClient> client;
    FtpMode mode = FtpMode::Ascii;
    std::string status_text;              // FtpStatusText
    std::uint32_t progress_window = 0;    // UploadProgressWindow
};

class UdpClient : public QObject {
public:
    // The largest datagram an IPv4 peer can take.
    static constexpr int kMaxDatagram = 65507;

    explicit UdpClient(gui::QtHost& host);
    ~UdpClient() override;
    UdpClient(const UdpClient&) = delete;
    UdpClient& operator=(const UdpClient&) = delete;

    // 0 stops listening. The status event says whether listening began.
    void set_local_port(int port);
    int local_port() const { return local_port_; }
    int remote_port = 0;
    std::string remote_host;
    void send(const std::string& bytes);

    const std::string& last_datagram() const { return last_; }
    std::string status_text;      // UdpStatusText
    std::int64_t bytes_received = 0;
    std::string from_ip;
    int from_port = 0;

private:
    // The socket is a plain one: the toolkit's network library alone cost every engine
    // about 2.5 ms of start-up, for a family most scripts never use.
    bool open_socket();
    void close_socket();
    void arrived();
    void set_status(const std::string& text);
    void fire(const char* event);

    gui::QtHost& host_;
    int fd_ = -1;
    bool v6_ = false;  // one socket for both families (IPv4 peers as mapped addresses)
    std::unique_ptr<QSocketNotifier> readable_;
    unsigned generation_ = 0;  // counts sockets: reading stops when the socket changes
    int local_port_ = 0;
    std::string last_;
    std::vector<char> buffer_;
};

struct NetObjects {
    gui::QtHost* host = nullptr;
    FtpState ftp;
    std::unique_ptr<UdpClient> udp;
};

// The engine's clients, made on first use.
NetObjects& net_objects(gui::QtHost& host);

}  // namespace vyr::net
