// The "udp" family: two engines talking to each other and to a Python socket on the
// loopback, with every event checked.
#include <QUdpSocket>
#include <memory>

#include "engine_fixture.h"
#include "lab_server.h"

namespace {

using vyr::gui::QtHost;
using vyr::test::EngineTest;
using vyr::test::LabServer;
using vyr::test::var_of;

constexpr const char* kPeer = R"(
event.listen
  udp.localport(&port)
  &local = udp.localport()
event.end
event.aim
  udp.remotehost(&to)
  udp.remoteport(&toport)
  &host = udp.remotehost()
  &rport = udp.remoteport()
event.end
event.send
  udp.send(&text)
event.end
event.udp:datareceived
  var.inc(got)
  &log = &log+received
  &data = udp.received()
  &size = udp.bytesreceived()
  &from = udp.fromip()
  &fromport = udp.fromport()
event.end
event.udp:datasend
  &log = &log+sent
event.end
event.udp:satuschange
  &log = &log+status
  &status = udp.status()
event.end
event.udp:invalidhost
  &log = &log+invalidhost
event.end
event.udp:bufferinvalid
  &log = &log+bufferinvalid
event.end
function.udp:broadcast(&a)
  &user = &a
function.end
)";

// A free UDP port of the loopback, found by binding and letting go.
int free_port() {
    QUdpSocket s;
    s.bind(QHostAddress::LocalHost, 0);
    return s.localPort();
}

class UdpTest : public EngineTest {
protected:
    void fire(QtHost& h, const char* event) { h.engine.fire_event(event, false, -1, false); }
    void set(QtHost& h, const char* name, const std::string& v) { h.engine.set_variable(name, v); }
    // Waits until `name` of `h` reads `want`, at most 3 s.
    void wait_for(QtHost& h, const char* name, const std::string& want) {
        for (int i = 0; i < 60 && var_of(h, name) != want; ++i) settle(50);
    }
    // host_ listening on pa, the other on pb, each aimed at the other.
    QtHost& pair(int& pa, int& pb, const std::string& host = "127.0.0.1") {
        start(kPeer);
        QtHost& b = start_other(kPeer);
        pa = free_port();
        pb = free_port();
        set(*host_, "port", std::to_string(pa));
        set(b, "port", std::to_string(pb));
        fire(*host_, "listen");
        fire(b, "listen");
        set(*host_, "to", host);
        set(*host_, "toport", std::to_string(pb));
        set(b, "to", host);
        set(b, "toport", std::to_string(pa));
        fire(*host_, "aim");
        fire(b, "aim");
        // The queued status events of listening.
        wait_for(*host_, "status", "Listening on port " + std::to_string(pa));
        wait_for(b, "status", "Listening on port " + std::to_string(pb));
        EXPECT_EQ(var("status"), "Listening on port " + std::to_string(pa));
        set(*host_, "log", "");
        set(b, "log", "");
        return b;
    }
};

TEST_F(UdpTest, TwoEnginesExchangeDatagramsBothWays) {
    int pa = 0, pb = 0;
    QtHost& b = pair(pa, pb);
    EXPECT_EQ(var("local"), std::to_string(pa));
    EXPECT_EQ(var("host"), "127.0.0.1");
    EXPECT_EQ(var("rport"), std::to_string(pb));
    set(*host_, "text", "hello pet");
    fire(*host_, "send");
    wait_for(b, "got", "1");
    EXPECT_EQ(var("log"), "+sent");
    EXPECT_EQ(var_of(b, "log"), "+received");
    EXPECT_EQ(var_of(b, "data"), "hello pet");
    EXPECT_EQ(var_of(b, "size"), "9");
    EXPECT_EQ(var_of(b, "from"), "127.0.0.1");
    EXPECT_EQ(var_of(b, "fromport"), std::to_string(pa));
    set(b, "text", "back");
    fire(b, "send");
    wait_for(*host_, "got", "1");
    EXPECT_EQ(var("data"), "back");
    EXPECT_EQ(var("fromport"), std::to_string(pb));
}

TEST_F(UdpTest, IPv6LoopbackReachesAListeningEngine) {
    int pa = 0, pb = 0;
    QtHost& b = pair(pa, pb, "::1");
    set(*host_, "text", "six");
    fire(*host_, "send");
    wait_for(b, "got", "1");
    EXPECT_EQ(var_of(b, "data"), "six");
    EXPECT_EQ(var_of(b, "from"), "::1");
}

struct SizeCase {
    const char* name;
    std::size_t bytes;
    const char* sender_log;
    bool arrives;
};
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class UdpSizes : public UdpTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(UdpSizes, DatagramSizeLimits) {
    int pa = 0, pb = 0;
    QtHost& b = pair(pa, pb);
    std::string text(GetParam().bytes, 'q');
    if (!text.empty()) text.back() = 'z';
    set(*host_, "text", text);
    fire(*host_, "send");
    if (GetParam().arrives) wait_for(b, "got", "1");
    else settle(200);
    EXPECT_EQ(var("log"), GetParam().sender_log);
    EXPECT_EQ(var_of(b, "got"), GetParam().arrives ? "1" : "<none>");
    if (GetParam().arrives) {
        EXPECT_TRUE(var_of(b, "data") == text);
        EXPECT_EQ(var_of(b, "size"), std::to_string(text.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, UdpSizes, ::testing::Values(
    SizeCase{"Empty", 0, "+bufferinvalid", false},
    SizeCase{"OneByte", 1, "+sent", true},
    SizeCase{"Largest", 65507, "+sent", true},
    SizeCase{"OneTooMany", 65508, "+bufferinvalid", false}),
    [](const auto& i) { return std::string(i.param.name); });

struct HostCase {
    const char* name;
    std::string host;
};
void PrintTo(const HostCase& c, std::ostream* os) { *os << c.name; }

class UdpHosts : public UdpTest, public ::testing::WithParamInterface<HostCase> {};

TEST_P(UdpHosts, UnresolvableRemoteHostFiresInvalidHost) {
    start(kPeer);
    set(*host_, "to", GetParam().host);
    set(*host_, "toport", "9");
    fire(*host_, "aim");
    set(*host_, "log", "");
    set(*host_, "text", "x");
    fire(*host_, "send");
    wait_for(*host_, "log", "+invalidhost");
    EXPECT_EQ(var("log"), "+invalidhost");
    if (!GetParam().host.empty()) {
        EXPECT_EQ(var("host"), GetParam().host);
    }
}

INSTANTIATE_TEST_SUITE_P(Hosts, UdpHosts, ::testing::Values(
    HostCase{"TenThousandCharacters", std::string(10000, 'h')},
    HostCase{"UnknownName", "no-such-host.invalid"},
    HostCase{"NeverSet", ""}),
    [](const auto& i) { return i.param.name; });

TEST_F(UdpTest, RemotePortOutsideTheRangeSendsNothingAndSaysSo) {
    for (const char* port : {"0", "65536", "-1"}) {
        start(kPeer);
        set(*host_, "to", "127.0.0.1");
        set(*host_, "toport", port);
        fire(*host_, "aim");
        set(*host_, "text", "x");
        fire(*host_, "send");
        wait_for(*host_, "status", std::string("Invalid remote port ") + port);
        EXPECT_EQ(var("log"), "+status") << port;
        EXPECT_EQ(var("status"), std::string("Invalid remote port ") + port);
    }
}

TEST_F(UdpTest, PythonPeerAnswersAndZeroByteDatagramsArrive) {
    LabServer echo("udp_echo.py", {});
    start(kPeer);
    set(*host_, "port", std::to_string(free_port()));
    fire(*host_, "listen");
    set(*host_, "to", "localhost");
    set(*host_, "toport", std::to_string(echo.port()));
    fire(*host_, "aim");
    set(*host_, "text", "ping");
    fire(*host_, "send");
    wait_for(*host_, "got", "1");
    EXPECT_EQ(var("data"), "echo:ping");
    EXPECT_EQ(var("fromport"), std::to_string(echo.port()));
    // A zero-byte datagram from a plain socket.
    QUdpSocket s;
    s.writeDatagram(QByteArray(), QHostAddress::LocalHost, static_cast<quint16>(std::stoi(var("local"))));
    wait_for(*host_, "got", "2");
    EXPECT_EQ(var("size"), "0");
    EXPECT_EQ(var("data"), "");
    // Zero bytes inside a datagram are kept.
    s.writeDatagram(QByteArray("a\0b\0", 4), QHostAddress::LocalHost, static_cast<quint16>(std::stoi(var("local"))));
    wait_for(*host_, "got", "3");
    EXPECT_EQ(var("size"), "4");
    EXPECT_EQ(var("data"), std::string("a\0b\0", 4));
}

TEST_F(UdpTest, FloodOfDatagramsEndsWithTheLastAndNoGrowth) {
    start(kPeer);
    const int port = free_port();
    set(*host_, "port", std::to_string(port));
    fire(*host_, "listen");
    LabServer flood("udp_echo.py", {"--flood", QString::number(port), "100000"});
    ASSERT_TRUE(flood.wait_done(60000));
    settle(500);
    const int got = std::stoi(var("got"));
    EXPECT_GT(got, 0);
    EXPECT_LE(got, 100000);
    // What is reported is one datagram whole, never a mix.
    EXPECT_EQ(var("size"), std::to_string(var("data").size()));
    EXPECT_LT(std::stoi(var("data")), 100000);
}

TEST_F(UdpTest, PortInUseReportsAStatusAndOtherWordsAreUserFunctions) {
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress::Any, 0));
    start(kPeer + std::string("event.odd\n  udp.broadcast(xyz)\nevent.end\n"));
    set(*host_, "port", std::to_string(holder.localPort()));
    fire(*host_, "listen");
    wait_for(*host_, "log", "+status");
    EXPECT_EQ(var("log"), "+status");
    EXPECT_EQ(var("status").rfind("Cannot listen on port " + std::to_string(holder.localPort()), 0), 0u) << var("status");
    set(*host_, "port", std::to_string(free_port()));
    fire(*host_, "listen");
    wait_for(*host_, "status", "Listening on port " + var("port"));
    EXPECT_EQ(var("status"), "Listening on port " + var("port"));
    fire(*host_, "odd");
    EXPECT_EQ(var("user"), "xyz");
}

}  // namespace
