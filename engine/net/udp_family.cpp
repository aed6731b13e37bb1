// The "udp" family: one datagram socket, listening on the local port when one is set,
// sending text datagrams to the remote host (looked up at each send) and port.
#include <QHostInfo>
#include <QNetworkDatagram>

#include "host/qt_host.h"
#include "net/net_objects.h"
#include <functional>
#include "script/expr.h"

namespace vyr::net {

namespace {

// The longest host name that DNS allows in text form; send() refuses longer ones before any lookup
// starts.
constexpr std::size_t kMaxHostName = 253;

// A socket open to both families reports an IPv4 sender as an IPv6 address with the "::ffff:"
// prefix. toIPv4Address() recognises that form, so scripts read the plain dotted address, while a
// real IPv6 address stays as it is.
std::string address_text(const QHostAddress& a) {
    bool v4 = false;
    const quint32 ip4 = a.toIPv4Address(&v4);
    return (v4 ? QHostAddress(ip4) : a).toString().toStdString();
}

}  // namespace

UdpClient::UdpClient(gui::QtHost& host) : host_(host) {
    connect(&socket_, &QUdpSocket::readyRead, this, &UdpClient::arrived);
}

void UdpClient::fire(const char* event) {
    if (!host_.engine.closing) host_.fire(event, 0, false);
}

// The text is stored before the event fires, so a handler that reads the status already finds the
// new one.
void UdpClient::set_status(const std::string& text) {
    status_text = text;
    fire("udp:satuschange");
}

void UdpClient::set_local_port(int port) {
    // A bound socket cannot be bound again, so the old binding goes first. This also makes port 0
    // and a port out of range end any earlier listening.
    socket_.close();
    // Kept before the range check: local_port() reports the last port asked for, and only the
    // status text tells whether it is being listened on.
    local_port_ = port;
    if (port == 0) return;
    if (port < 0 || port > 65535) {
        set_status("Invalid local port " + std::to_string(port));
        return;
    }
    // Any address of both families: IPv4 and IPv6 peers alike.
    if (socket_.bind(QHostAddress::Any, static_cast<quint16>(port)))
        set_status("Listening on port " + std::to_string(port));
    else
        set_status("Cannot listen on port " + std::to_string(port) + ": " + socket_.errorString().toStdString());
}

void UdpClient::send(const std::string& bytes) {
    // 65507 is 65535 less 20 bytes of IPv4 header and 8 of UDP header. Nothing is split: a longer
    // text is refused whole, and so is an empty one.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(kMaxDatagram)) {
        fire("udp:bufferinvalid");
        return;
    }
    QHostAddress to;
    if (remote_host.empty() || remote_host.size() > kMaxHostName) {
        fire("udp:invalidhost");
        return;
    }
    if (remote_port < 1 || remote_port > 65535) {
        set_status("Invalid remote port " + std::to_string(remote_port));
        return;
    }
    const QString name = QString::fromStdString(remote_host);
    // A numeric address needs no lookup. For a name, fromName() blocks the calling thread until
    // the resolver answers.
    if (!to.setAddress(name)) {
        const QHostInfo info = QHostInfo::fromName(name);
        if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
            host_.trace("net: udp host " + remote_host + " not found");
            fire("udp:invalidhost");
            return;
        }
        // The first address is the fallback and an IPv4 one replaces it. The loop runs to the end,
        // so of one IPv6 and two IPv4 addresses the second IPv4 one is used.
        to = info.addresses().front();
        for (const QHostAddress& a : info.addresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol) to = a;
    }
    const qint64 n = socket_.writeDatagram(bytes.data(), static_cast<qint64>(bytes.size()), to,
                                           static_cast<quint16>(remote_port));
    if (n != static_cast<qint64>(bytes.size())) {
        host_.trace("net: udp send failed: " + socket_.errorString().toStdString());
        set_status("Send failed: " + socket_.errorString().toStdString());
        return;
    }
    // Says that the system took the datagram; UDP gives no word of its arrival.
    fire("udp:datasend");
}

void UdpClient::arrived() {
    // Drain the queue completely: Qt does not signal readyRead again for new datagrams while an
    // earlier one is left unread.
    while (socket_.hasPendingDatagrams()) {
        const QNetworkDatagram d = socket_.receiveDatagram();
        if (!d.isValid()) break;
        const QByteArray data = d.data();
        // Text, size and sender are all replaced before the event fires, and the next datagram
        // overwrites them. A script has to pick them up in its handler; bytes_received is the size
        // of this datagram, not a running total.
        last_.assign(data.constData(), static_cast<std::size_t>(data.size()));
        bytes_received = data.size();
        from_ip = address_text(d.senderAddress());
        from_port = d.senderPort();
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
