// Server names with a port, destinations of the reachability questions, the body buffer
// and URLs as the trace shows them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "net/connectivity.h"
#include "net/net_access.h"
#include "net/net_buffer.h"
#include "net/net_library.h"

namespace {

struct HostCase {
    const char* name;
    const char* text;
    bool ok;
    const char* host;
    int port;
};

class HostPort : public ::testing::TestWithParam<HostCase> {};

TEST_P(HostPort, Splits) {
    const HostCase& c = GetParam();
    std::string host = "unchanged";
    int port = -1;
    ASSERT_EQ(vyr::net::split_host_port(c.text, 21, host, port), c.ok);
    if (!c.ok) return;
    EXPECT_EQ(host, c.host);
    EXPECT_EQ(port, c.port);
}

INSTANTIATE_TEST_SUITE_P(Names, HostPort, ::testing::Values(
    HostCase{"NameOnlyKeepsDefault", "ftp.example.org", true, "ftp.example.org", 21},
    HostCase{"NameWithPort", "localhost:2121", true, "localhost", 2121},
    HostCase{"BracketedV6WithPort", "[::1]:8080", true, "::1", 8080},
    HostCase{"BracketedV6Alone", "[fe80::1]", true, "fe80::1", 21},
    HostCase{"BareV6IsNoPort", "::1", true, "::1", 21},
    HostCase{"PortZero", "host:0", false, "", 0},
    HostCase{"PortTooLarge", "host:65536", false, "", 0},
    HostCase{"PortNotNumber", "host:ftp", false, "", 0},
    HostCase{"EmptyPort", "host:", false, "", 0},
    HostCase{"Empty", "", false, "", 0},
    HostCase{"OnlyPort", ":80", false, "", 0},
    HostCase{"UnclosedBracket", "[::1:80", false, "", 0},
    HostCase{"TrailingAfterBracket", "[::1]x", false, "", 0}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(HostPortLimit, NamesOf253AreTakenLongerOnesNot) {
    std::string host;
    int port = 0;
    EXPECT_TRUE(vyr::net::split_host_port(std::string(253, 'a'), 80, host, port));
    EXPECT_FALSE(vyr::net::split_host_port(std::string(254, 'a'), 80, host, port));
    EXPECT_FALSE(vyr::net::split_host_port(std::string(10000, 'a') + ":80", 80, host, port));
}

struct DestCase {
    const char* name;
    const char* text;
    const char* host;
    int port;
};

class Destination : public ::testing::TestWithParam<DestCase> {};

TEST_P(Destination, ReadsHostAndPort) {
    std::string host;
    int port = 0;
    ASSERT_TRUE(vyr::net::destination_of(GetParam().text, host, port));
    EXPECT_EQ(host, GetParam().host);
    EXPECT_EQ(port, GetParam().port);
}

INSTANTIATE_TEST_SUITE_P(Forms, Destination, ::testing::Values(
    DestCase{"Host", "example.org", "example.org", 80},
    DestCase{"HttpUrl", "http://example.org/a/b?c", "example.org", 80},
    DestCase{"HttpsUrl", "https://example.org", "example.org", 443},
    DestCase{"FtpUrl", "ftp://example.org/x", "example.org", 21},
    DestCase{"UrlWithPortAndUser", "http://u:p@127.0.0.1:8080/x", "127.0.0.1", 8080},
    DestCase{"V6Url", "http://[::1]:81/", "::1", 81}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(NetBuffer, KeepsZeroBytesAcrossBlocksAndTextStopsAtTheFirst) {
    vyr::net::NetBuffer b;
    std::string big(3 * 1024 * 1024 + 17, 'x');
    for (std::size_t i = 0; i < big.size(); i += 4099) big[i] = static_cast<char>(i % 251 + 1);
    big[2 * 1024 * 1024 + 5] = '\0';
    // In pieces that do not line up with the blocks.
    for (std::size_t at = 0; at < big.size(); at += 65000) b.append(big.data() + at, std::min<std::size_t>(65000, big.size() - at));
    EXPECT_EQ(b.size(), big.size());
    EXPECT_EQ(b.text(), big.substr(0, 2 * 1024 * 1024 + 5));
    const std::string path = ::testing::TempDir() + "net_buffer.bin";
    ASSERT_TRUE(b.save(path));
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), big);
    std::remove(path.c_str());
    b.clear();
    EXPECT_EQ(b.size(), 0u);
    EXPECT_EQ(b.text(), "");
}

TEST(NetBuffer, SaveToAFolderFails) {
    vyr::net::NetBuffer b;
    b.append("abc", 3);
    EXPECT_FALSE(b.save(::testing::TempDir()));
}

struct TraceCase {
    const char* name;
    const char* url;
    const char* shown;
};

class TraceUrl : public ::testing::TestWithParam<TraceCase> {};

TEST_P(TraceUrl, DropsCredentials) { EXPECT_EQ(vyr::net::url_for_trace(GetParam().url), GetParam().shown); }

INSTANTIATE_TEST_SUITE_P(Urls, TraceUrl, ::testing::Values(
    TraceCase{"UserAndPassword", "http://pet:hunter2@host:8/a", "http://host:8/a"},
    TraceCase{"PasswordWithAt", "ftp://pet:a@b@host/x", "ftp://host/x"},
    TraceCase{"NoUser", "http://host/a@b", "http://host/a@b"},
    TraceCase{"AtInQuery", "http://host?mail=a@b", "http://host?mail=a@b"}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
