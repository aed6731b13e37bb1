// The "inet" and "http" families against an HTTP server on 127.0.0.1 started by the tests.
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

#include "engine_fixture.h"
#include "lab_server.h"

namespace {

using vyr::test::EngineTest;
using vyr::test::file_bytes;
using vyr::test::LabServer;

// Fetches &url in chunks of &chunk; "none" marks a read with no value.
constexpr const char* kFetch = R"(
event.fetch
  &opened = inet.open("lab agent")
  &len = inet.request.url(&url)
  &reads = 0
  &got = 1
  while(&got > 0 && &reads < 100000)
    &got = inet.read(&chunk)
    var.inc(reads)
  while.end
  &last = &got
  &size = inet.data.size()
  &saved = inet.data.save(&out)
  &status = inet.queryinfo.status()
  &type = "="inet.queryinfo.type()
  &available = inet.querydataavailable()
event.end
)";

class InetTest : public EngineTest {
protected:
    static void SetUpTestSuite() {
        root_ = std::make_unique<QTemporaryDir>();
        body_ = vyr::test::varied_bytes(3'000'017, 7);
        vyr::test::write_bytes(path("big.bin"), body_);
        vyr::test::write_bytes(path("small.bin"), body_.substr(0, 5000));
        lab_ = std::make_unique<LabServer>("http_lab.py", QStringList{root_->path()});
    }
    static void TearDownTestSuite() {
        lab_.reset();
        root_.reset();
    }
    static std::string path(const char* name) { return root_->filePath(name).toStdString(); }
    static std::string url(const std::string& p) { return "http://" + lab_->address() + p; }

    void fetch(const std::string& p, const std::string& chunk = "") {
        host_->engine.set_variable("url", url(p));
        host_->engine.set_variable("chunk", chunk);
        host_->engine.set_variable("out", path("out.bin"));
        host_->engine.fire_event("fetch", false, -1, false);
    }
    void run(const char* event) { host_->engine.fire_event(event, false, -1, false); }

    static std::unique_ptr<QTemporaryDir> root_;
    static std::unique_ptr<LabServer> lab_;
    static std::string body_;
};

std::unique_ptr<QTemporaryDir> InetTest::root_;
std::unique_ptr<LabServer> InetTest::lab_;
std::string InetTest::body_;

struct ChunkCase {
    const char* name;
    const char* file;
    const char* chunk;
    std::size_t bytes;
    std::size_t per_read;  // the chunk the reads are held to
};
void PrintTo(const ChunkCase& c, std::ostream* os) { *os << c.name; }

class InetChunks : public InetTest, public ::testing::WithParamInterface<ChunkCase> {};

TEST_P(InetChunks, BodyArrivesWholeInChunksOfTheAskedSize) {
    const ChunkCase& c = GetParam();
    start(kFetch);
    fetch(std::string("/file/") + c.file, c.chunk);
    EXPECT_EQ(var("opened"), "1");
    EXPECT_EQ(var("len"), std::to_string(c.bytes));
    EXPECT_EQ(var("last"), "0");
    // Every read but the one that finds the end fills its chunk.
    EXPECT_EQ(var("reads"), std::to_string((c.bytes + c.per_read - 1) / c.per_read + 1));
    EXPECT_EQ(var("size"), std::to_string(c.bytes));
    EXPECT_EQ(var("saved"), "1");
    EXPECT_TRUE(file_bytes(path("out.bin")) == body_.substr(0, c.bytes)) << "the saved body differs";
    EXPECT_EQ(var("status"), "200");
    EXPECT_EQ(var("type"), "=application/octet-stream");
}

INSTANTIATE_TEST_SUITE_P(Sizes, InetChunks, ::testing::Values(
    ChunkCase{"DefaultChunkOf40", "small.bin", "", 5000, 40},
    ChunkCase{"Chunk4096", "small.bin", "4096", 5000, 4096},
    ChunkCase{"Chunk65000", "big.bin", "65000", 3'000'017, 65000},
    ChunkCase{"LargerChunkHeldTo65000", "big.bin", "1000000", 3'000'017, 65000}),
    [](const auto& i) { return std::string(i.param.name); });

struct OddCase {
    const char* name;
    const char* path;
    const char* len;
    const char* status;
    std::string body;  // as saved
    const char* last;  // the last read: "0" at a clean end, "" for no value
};
void PrintTo(const OddCase& c, std::ostream* os) { *os << c.name; }

class InetOddAnswers : public InetTest, public ::testing::WithParamInterface<OddCase> {};

TEST_P(InetOddAnswers, EndInAClearResult) {
    const OddCase& c = GetParam();
    start(kFetch);
    fetch(c.path, "65000");
    EXPECT_EQ(var("len"), c.len);
    EXPECT_EQ(var("status"), c.status);
    EXPECT_EQ(file_bytes(path("out.bin")), c.body);
    EXPECT_EQ(var("last"), c.last);
    EXPECT_EQ(var("available"), "0");
}

INSTANTIATE_TEST_SUITE_P(Answers, InetOddAnswers, ::testing::Values(
    OddCase{"NoContentLength", "/nolength", "0", "200", "a body without a length", "0"},
    OddCase{"NotFoundKeepsItsBody", "/status", "4", "404", "gone", "0"},
    OddCase{"LengthLargerThanBody", "/lie/larger", "20", "200", "0123456789", ""},
    OddCase{"LengthSmallerThanBody", "/lie/smaller", "5", "200", "01234", "0"},
    OddCase{"LengthOf40Digits", "/lie/huge", "0", "200", "0123456789", "0"},
    OddCase{"ClosedMidBody", "/cutoff", "100000", "200", std::string(1000, 'x'), ""},
    OddCase{"RedirectLoopEndsAtTheLimit", "/loop", "0", "302", "", ""}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(InetTest, RefusedAnswersFailTheRequest) {
    // A negative length and a head of 1 MB are no answer at all.
    start(kFetch);
    for (const char* p : {"/lie/negative", "/bigheaders"}) {
        fetch(p, "65000");
        EXPECT_EQ(var("len"), "-1") << p;
        EXPECT_EQ(var("last"), "") << p;  // no request to read from
        EXPECT_EQ(var("status"), "") << p;
    }
}

TEST_F(InetTest, StalledBodyHandsOverWhatCameThenNoValue) {
    start(kFetch);
    fetch("/stall", "65000");  // 1000 of 2000 bytes, then nothing (time-out 1.5 s here)
    EXPECT_EQ(var("len"), "2000");
    EXPECT_EQ(var("reads"), "2");
    EXPECT_EQ(var("size"), "1000");
    EXPECT_EQ(var("last"), "");
}

TEST_F(InetTest, ZeroBytesStopTheTextButNotTheCountOrTheFile) {
    start(std::string(kFetch) + "event.text\n  &text = \"=\"inet.data.get()\nevent.end\n");
    fetch("/zeros", "3");
    run("text");
    EXPECT_EQ(var("text"), "=ab");
    EXPECT_EQ(var("size"), "9");
    EXPECT_EQ(file_bytes(path("out.bin")), std::string("ab\0cd\0\0ef", 9));
}

constexpr const char* kBuffer = R"(
event.before
  &size0 = inet.data.size()
  &get0 = "="inet.data.get()
  &save0 = "="inet.data.save(&out)
  &read0 = "="inet.read(10)
  inet.open(x)
  &read1 = "="inet.read(10)
event.end
event.after
  inet.request.url(&url)
  &n = inet.read(100)
  &end1 = inet.read(100)
  &end2 = inet.read(100)
  &size1 = inet.data.size()
  inet.request.close()
  &get2 = "="inet.data.get()
  &size2 = inet.data.size()
  &status2 = "="inet.queryinfo.status()
  &query = "="inet.queryinfo.nosuchword()
event.end
)";

TEST_F(InetTest, BufferAndRequestStatesBeforeDuringAndAfter) {
    start(kBuffer);
    host_->engine.set_variable("out", path("never.bin"));
    run("before");
    EXPECT_EQ(var("size0"), "0");
    EXPECT_EQ(var("get0"), "=");
    EXPECT_EQ(var("save0"), "=");
    EXPECT_EQ(file_bytes(path("never.bin")), "<missing>");
    EXPECT_EQ(var("read0"), "=");
    EXPECT_EQ(var("read1"), "=");  // a session but no request
    host_->engine.set_variable("url", url("/file/small.bin"));
    run("after");
    EXPECT_EQ(var("n"), "100");
    EXPECT_EQ(var("size1"), "300");
    host_->engine.set_variable("url", url("/zeros"));
    run("after");
    EXPECT_EQ(var("n"), "9");
    EXPECT_EQ(var("end1"), "0");
    EXPECT_EQ(var("end2"), "0");
    EXPECT_EQ(var("size1"), "9");  // reads after the end add nothing
    EXPECT_EQ(var("get2"), "=");
    EXPECT_EQ(var("size2"), "0");
    EXPECT_EQ(var("status2"), "=");
    EXPECT_EQ(var("query"), "=");
}

constexpr const char* kRequest = R"(
event.go
  inet.open("pet agent/1.0")
  &connected = inet.connect(&server, , &user, &password, 3000)
  &len = inet.request(&method, /echo, "http://ref.example/", &headers, &body)
  &got = inet.read(65000)
  &text = inet.data.get()
  &headers_seen = inet.queryinfo.headers()
  &status = inet.queryinfo.status()
event.end
event.modified
  &len2 = inet.request(get, "file/small.bin")
  &modified = inet.queryinfo.lastmodified()
event.end
)";

TEST_F(InetTest, RequestSendsMethodAgentReferrerHeadersAndBody) {
    start(kRequest);
    auto& e = host_->engine;
    e.set_variable("server", lab_->address());
    e.set_variable("method", "PUT");
    e.set_variable("headers", "X-Test: yes");
    e.set_variable("body", "a=1&b=2");
    run("go");
    EXPECT_EQ(var("connected"), "1");
    EXPECT_EQ(var("status"), "200");
    EXPECT_EQ(var("text"),
              "method=PUT\nagent=pet agent/1.0\nreferer=http://ref.example/\nx-test=yes\nauthorization=None\nbody=a=1&b=2");
    EXPECT_EQ(var("len"), std::to_string(var("text").size()));
    const std::string h = var("headers_seen");
    EXPECT_EQ(h.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << h;
    EXPECT_NE(h.find("\r\nContent-Type: text/plain\r\n"), std::string::npos) << h;
    EXPECT_EQ(h.substr(h.size() - 4), "\r\n\r\n");
    run("modified");
    EXPECT_EQ(var("len2"), "5000");
    EXPECT_EQ(var("modified"), "Tue, 15 Nov 1994 12:45:26 GMT");
}

TEST_F(InetTest, IPv6LoopbackWithPortConnectsWhenTheServerListensThere) {
    // The lab listens on IPv4 only: "[::1]:port" must be read as host ::1 and that port,
    // and fail for want of a listener rather than as a bad name.
    start(kRequest);
    host_->engine.set_variable("server", "[::1]:" + std::to_string(lab_->port()));
    host_->engine.set_variable("method", "GET");
    run("go");
    EXPECT_EQ(var("connected"), "0");
    EXPECT_EQ(var("len"), "0");  // no connection, no request
    host_->engine.set_variable("server", "localhost:" + std::to_string(lab_->port()));
    run("go");
    EXPECT_EQ(var("connected"), "1");
}

constexpr const char* kConnect = R"(
event.go
  &before = "="inet.connect(&server)
  inet.open(agent)
  &plain = inet.connect(&server, , , , 500)
  &secure = inet.connect.https(&server, , , , 500)
  &ftp = inet.connect.ftp(&server, , , , 500)
  &after = inet.request(GET, /)
event.end
function.inet:connect(&s)
  &user_called = &s
function.end
)";

TEST_F(InetTest, ConnectNeedsASessionAndAServerThatAnswersItsProtocol) {
    LabServer silent("http_lab.py", {root_->path(), "--silent"});
    start(kConnect);
    host_->engine.set_variable("server", silent.address());
    run("go");
    EXPECT_EQ(var("before"), "=");
    EXPECT_EQ(var("user_called"), silent.address());
    EXPECT_EQ(var("plain"), "1");   // the server accepted: a connection
    EXPECT_EQ(var("secure"), "0");  // no TLS answer within the time
    EXPECT_EQ(var("ftp"), "0");     // no greeting within the time
    EXPECT_EQ(var("after"), "0");   // the abandoned attempt left no connection
}

TEST_F(InetTest, UnreachableUrlGivesMinusOneAndNoPasswordReachesTheTrace) {
    const std::string trace = path("trace.txt");
    setenv("VYR_TRACE", trace.c_str(), 1);
    start(R"(
event.go
  inet.open(x)
  &len = inet.request.url(&url)
  &c = inet.connect(&closed, , pet, "hunter2 secret", 1000)
  &c2 = inet.connect(&server, , pet, "hunter2 secret", 1000)
  &len2 = inet.request(GET, /echo, , "Authorization: Basic aHVudGVyMiBzZWNyZXQ=")
  &len3 = inet.request(GET, "/lie/negative", , "Authorization: Basic aHVudGVyMiBzZWNyZXQ=")
event.end
)");
    unsetenv("VYR_TRACE");
    // A port nobody listens on: the lab's own, taken and released.
    std::string closed;
    {
        LabServer gone("udp_echo.py", {});
        closed = "127.0.0.1:" + std::to_string(gone.port());
    }
    host_->engine.set_variable("url", "http://pet:hunter2@" + closed + "/x");
    host_->engine.set_variable("closed", closed);
    host_->engine.set_variable("server", lab_->address());
    run("go");
    EXPECT_EQ(var("len"), "-1");
    EXPECT_EQ(var("c"), "0");
    EXPECT_EQ(var("c2"), "1");
    EXPECT_EQ(var("len3"), "0");
    const std::string log = file_bytes(trace);
    EXPECT_NE(log.find("net: "), std::string::npos) << log;
    EXPECT_EQ(log.find("hunter2"), std::string::npos) << log;
    EXPECT_EQ(log.find("aHVudGVy"), std::string::npos) << log;
    EXPECT_EQ(last_message(), "");
}

constexpr const char* kState = R"(
event.go
  inet.setglobaloffline(&off)
  &offline = inet.isglobaloffline()
  &connected = inet.isconnected()
  &check = inet.checkconnection(&url)
  &reach = inet.isdestinationreachable(&url)
event.end
)";

TEST_F(InetTest, GlobalOfflineIsSharedAndStopsConnectionChecks) {
    start(kState);
    vyr::gui::QtHost& other = start_other("event.ask\n  &offline = inet.isglobaloffline()\nevent.end\n");
    host_->engine.set_variable("url", url("/"));
    host_->engine.set_variable("off", "1");
    run("go");
    EXPECT_EQ(var("offline"), "1");
    EXPECT_EQ(var("connected"), "0");
    EXPECT_EQ(var("check"), "0");
    EXPECT_EQ(var("reach"), "1");  // the network itself is still there
    other.engine.fire_event("ask", false, -1, false);
    EXPECT_EQ(vyr::test::var_of(other, "offline"), "1");
    host_->engine.set_variable("off", "0");
    run("go");
    EXPECT_EQ(var("offline"), "0");
    EXPECT_EQ(var("check"), "1");
    other.engine.fire_event("ask", false, -1, false);
    EXPECT_EQ(vyr::test::var_of(other, "offline"), "0");
}

struct ReachCase {
    const char* name;
    const char* target;  // "%" is the lab's port, "#" a closed one
    const char* reachable;
    const char* check;
};
void PrintTo(const ReachCase& c, std::ostream* os) { *os << c.name; }

class InetReach : public InetTest, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(InetReach, AnswersFromARealConnection) {
    std::string closed;
    {
        LabServer gone("udp_echo.py", {});
        closed = std::to_string(gone.port());
    }
    std::string t = GetParam().target;
    if (auto p = t.find('%'); p != std::string::npos) t.replace(p, 1, std::to_string(lab_->port()));
    if (auto p = t.find('#'); p != std::string::npos) t.replace(p, 1, closed);
    start(kState);
    host_->engine.set_variable("url", t);
    host_->engine.set_variable("off", "0");
    run("go");
    EXPECT_EQ(var("reach"), GetParam().reachable);
    EXPECT_EQ(var("check"), GetParam().check);
}

INSTANTIATE_TEST_SUITE_P(Targets, InetReach, ::testing::Values(
    ReachCase{"ListeningPort", "127.0.0.1:%", "1", "1"},
    ReachCase{"UrlOfListeningPort", "http://127.0.0.1:%/file/x", "1", "1"},
    ReachCase{"ClosedPortAnswersButTakesNoConnection", "http://127.0.0.1:#/", "1", "0"},
    ReachCase{"UnknownName", "no-such-host.invalid", "0", "0"},
    ReachCase{"NoHost", "http:///x", "0", "0"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(InetTest, HttpStatementsYieldNothingAndCallNoUserFunction) {
    start(R"(
event.go
  &a = "="http.get(&url)
  &b = "="http.anything.at.all(1, 2)
event.end
function.http:get(&u)
  &called = 1
function.end
function.http:anything:at:all(&u)
  &called = 1
function.end
)");
    run("go");
    EXPECT_EQ(var("a"), "=");
    EXPECT_EQ(var("b"), "=");
    EXPECT_EQ(var("called"), "<none>");
}

}  // namespace
