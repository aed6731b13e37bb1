// The "ftp" family against pyftpdlib on 127.0.0.1: bytes on the server, events and their
// order, status names, progress messages, and servers that misbehave.
#include <QTemporaryDir>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <sstream>
#include <vector>

#include "engine_fixture.h"
#include "lab_server.h"

namespace {

using vyr::test::EngineTest;
using vyr::test::file_bytes;
using vyr::test::LabServer;
using vyr::test::write_bytes;

// The script behind the tests here: a test sets variables, fires one of the events, then reads
// back what the event stored. The connect, success and failure handlers append to &log, so its
// text gives both the outcome and the order, such as "+connect+ok". The number handler keeps only
// the latest message's four values and counts messages in progress. &me holds this engine's window
// handle, which a test can pass on as &window.
constexpr const char* kFtp = R"(
event.load
  &me = window.main.handle()
event.end
event.login
  ftp.connect(&server, pet, &password)
  ftp.changedir(&folder)
  &s1 = ftp.status()
event.end
event.send
  ftp.upload(&local, &remote, &mode, &window)
  &s2 = ftp.status()
  &sent = ftp.bytessent()
event.end
event.restore
  ftp.uploadrestore(&local, &remote, &from)
  &s4 = ftp.status()
  &sent = ftp.bytessent()
event.end
event.ftp:connect
  &log = &log+connect
event.end
event.ftp:success
  &log = &log+ok
event.end
event.ftp:failure
  &log = &log+fail
event.end
event.extern:received:num
  var.inc(progress)
  &p1 = extern.receivednum(0)
  &p2 = extern.receivednum(1)
  &p3 = extern.receivednum(2)
  &p4 = extern.receivednum(3)
event.end
function.ftp:download(&a)
  &download = &a
function.end
)";

class FtpTest : public EngineTest {
protected:
    // Only the folder is created here. The local file is just a path until a test writes it, which
    // lets a test leave it missing.
    void SetUp() override {
        QDir(home_.path()).mkdir("scores");
        local_ = work_.filePath("local.bin").toStdString();
    }
    // Starts a server and then an engine, and gives the script's variables their defaults. Tests
    // change single variables afterwards, because set() writes into the engine that start() has
    // just made. It may be called again within a test: the server and the engine are replaced,
    // while both temporary folders keep their contents.
    void serve(const QStringList& options = {}) {
        lab_ = std::make_unique<LabServer>("ftp_lab.py", QStringList{home_.path(), "--log", work_.filePath("commands.log")} + options);
        start(kFtp);
        set("server", lab_->address());
        set("password", "s3cret pass");
        set("folder", "scores");
        set("local", local_);
        set("remote", "table.bin");
        set("mode", "image");
        set("window", "0");
    }
    void set(const char* name, const std::string& v) { host_->engine.set_variable(name, v); }
    // Returns once the event's consequences have arrived, so a test can read variables straight
    // after it. The wait for the queue is bounded at 150 rounds of 20, so a stuck transfer ends in
    // a failed expectation and not in a hang.
    void run(const char* event) {
        host_->engine.fire_event(event, false, -1, false);
        // The queued events, then the posted progress messages of the display.
        for (int i = 0; i < 150 && !host_->engine.pending.empty(); ++i) settle(20);
        settle(150);
    }
    // The server's log of commands since the last call.
    std::vector<std::string> commands() {
        const std::string path = work_.filePath("commands.log").toStdString();
        std::vector<std::string> out;
        std::istringstream in(file_bytes(path));
        for (std::string l; std::getline(in, l);) out.push_back(l);
        // Removing the log makes the next call start afresh. Tests also call commands() and drop
        // the result, to discard what the login or an earlier upload sent.
        std::remove(path.c_str());
        return out;
    }
    // The commands of `out` that begin with one of `words`, in order, joined by "|".
    static std::string only(const std::vector<std::string>& out, std::initializer_list<const char*> words) {
        // A line is added once for each word it begins with, so the words passed must not be
        // prefixes of one another.
        std::string r;
        for (const auto& l : out)
            for (const char* w : words)
                if (l.rfind(w, 0) == 0) r += (r.empty() ? "" : "|") + l;
        return r;
    }
    // Login, then the upload.
    void login_and_send() {
        run("login");
        run("send");
    }
    // A path as the server names it in its log.
    std::string home_path(const char* name) { return home_.filePath(name).toStdString(); }
    // Reads from the scores folder only. A file that is not there comes back as the text
    // "<missing>", so it also compares unequal to the uploaded bytes.
    std::string on_server(const char* name) { return file_bytes(home_.filePath(QString("scores/") + name).toStdString()); }

    QTemporaryDir home_;
    QTemporaryDir work_;
    std::string local_;
    // Declared after the folders so that it is destroyed before them: the server is gone by the
    // time its home and log folder are deleted.
    std::unique_ptr<LabServer> lab_;
};

TEST_F(FtpTest, ImageUploadArrivesIdenticalWithEventsInOrder) {
    const std::string bytes = vyr::test::varied_bytes(1'500'000, 3);
    write_bytes(local_, bytes);
    serve();
    run("login");
    EXPECT_EQ(var("log"), "+connect+ok");
    EXPECT_EQ(var("s1"), "ChangeDir");
    commands();
    run("send");
    EXPECT_EQ(var("log"), "+connect+ok+ok+ok");  // Allocate, Upload
    // ALLO carries the file's size plus one, 1500001 for 1500000 bytes. The single STOR shows that
    // a plain upload neither appends nor restarts.
    EXPECT_EQ(only(commands(), {"ALLO", "STOR", "APPE", "REST"}), "ALLO 1500001|STOR " + home_path("scores/table.bin"));
    EXPECT_EQ(var("s2"), "Upload");
    EXPECT_EQ(var("sent"), "1500000");
    EXPECT_TRUE(on_server("table.bin") == bytes) << "the uploaded file differs";
    EXPECT_EQ(var("progress"), "<none>");  // no window given
    EXPECT_EQ(last_message(), "");
}

struct ModeCase {
    const char* name;
    const char* first;   // mode of the first upload
    const char* second;  // mode of the second
    const char* type;    // the TYPE command before the second upload's STOR
};
// GoogleTest finds this by argument lookup and prints the case's name in its messages in place of
// the struct's raw bytes.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class FtpModes : public FtpTest, public ::testing::WithParamInterface<ModeCase> {};

// Uploads twice over one connection, and looks at the type in force for the second upload.
TEST_P(FtpModes, TransferModeDecidesTheType) {
    write_bytes(local_, "one\r\ntwo\r\n");
    serve();
    set("mode", GetParam().first);
    login_and_send();
    commands();
    set("mode", GetParam().second);
    set("remote", "second.txt");
    run("send");
    EXPECT_EQ(var("s2"), "Upload");
    std::string type;
    // Keeps the last TYPE before the STOR; one sent after it would not affect this upload.
    for (const auto& c : commands()) {
        if (c.rfind("TYPE", 0) == 0) type = c;
        if (c.rfind("STOR", 0) == 0) break;
    }
    // Only a change of type is sent on the open connection.
    EXPECT_EQ(type.empty() ? std::string(GetParam().first == std::string("image") ? "TYPE I" : "TYPE A") : type,
              GetParam().type);
}

// The first four rows start in the opposite type, so a mode that was ignored would show. The last
// two expect the first upload's type to stay.
INSTANTIATE_TEST_SUITE_P(Modes, FtpModes, ::testing::Values(
    ModeCase{"Image", "ascii", "image", "TYPE I"},
    ModeCase{"ByteIsBinary", "ascii", "byte", "TYPE I"},
    ModeCase{"Ascii", "image", "ascii", "TYPE A"},
    ModeCase{"EmptyIsAscii", "image", "", "TYPE A"},
    ModeCase{"CapitalsKeepAscii", "ascii", "IMAGE", "TYPE A"},
    ModeCase{"CapitalsKeepImage", "image", "ASCII", "TYPE I"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(FtpTest, RestartContinuesTheRemoteFileFromThePosition) {
    const std::string bytes = vyr::test::varied_bytes(300'000, 5);
    write_bytes(local_, bytes);
    write_bytes(home_.filePath("scores/table.bin").toStdString(), bytes.substr(0, 120'000));
    serve();
    login_and_send();  // in image mode; the server's copy is then cut short
    write_bytes(home_.filePath("scores/table.bin").toStdString(), bytes.substr(0, 120'000));
    commands();
    set("from", "120000");
    // The restore event passes no mode, so it relies on the connection and the image mode left by
    // the upload above.
    run("restore");
    EXPECT_EQ(only(commands(), {"STOR", "APPE"}), "APPE " + home_path("scores/table.bin"));
    EXPECT_EQ(var("s4"), "UploadRestore");
    // Counts this transfer alone: 300000 - 120000.
    EXPECT_EQ(var("sent"), "180000");
    EXPECT_TRUE(on_server("table.bin") == bytes) << "the continued file differs";
}

TEST_F(FtpTest, ProgressReachesThisEngineAndAnotherAsNumbers) {
    const std::string bytes = vyr::test::varied_bytes(200'000, 9);  // over 65535: number 4 counts
    write_bytes(local_, bytes);
    serve();
    // The second engine runs the same script, so its own load event has stored the handle that is
    // passed as &window next.
    vyr::gui::QtHost& other = start_other(kFtp);
    set("window", vyr::test::var_of(other, "me"));
    login_and_send();
    EXPECT_NE(vyr::test::var_of(other, "progress"), "<none>");
    EXPECT_EQ(vyr::test::var_of(other, "p1"), "1200");
    EXPECT_EQ(vyr::test::var_of(other, "p2"), "0");
    // The byte count is split into 16-bit halves: 200000 = 3 * 65536 + 3392, so the third number
    // is 3392 and the fourth is 3.
    EXPECT_EQ(vyr::test::var_of(other, "p3"), std::to_string(200'000 & 0xFFFF));
    EXPECT_EQ(vyr::test::var_of(other, "p4"), std::to_string(200'000 >> 16));
    set("window", var("me"));
    set("remote", "own.bin");
    run("send");
    EXPECT_NE(var("progress"), "<none>");
    EXPECT_EQ(var("p1"), "1200");
    EXPECT_EQ(var("p3") + " " + var("p4"), std::to_string(200'000 & 0xFFFF) + " " + std::to_string(200'000 >> 16));
}

struct TroubleCase {
    const char* name;
    QStringList options;
    const char* folder;
    std::size_t size;
    // Events of the login and the upload together, in order.
    const char* log;
    const char* status;
    // Whether scores/table.bin ends up identical to the local file.
    bool arrives;
};
void PrintTo(const TroubleCase& c, std::ostream* os) { *os << c.name; }

class FtpTrouble : public FtpTest, public ::testing::WithParamInterface<TroubleCase> {};

TEST_P(FtpTrouble, IsDroppedWithEventsAndNoScriptError) {
    const TroubleCase& c = GetParam();
    const std::string bytes = vyr::test::varied_bytes(c.size, 11);
    write_bytes(local_, bytes);
    serve(c.options);
    set("folder", c.folder);
    login_and_send();
    EXPECT_EQ(var("log"), c.log);
    EXPECT_EQ(var("s1"), "ChangeDir");  // also when the change failed
    // The status names the last operation, not its result: it is "Upload" even when the transfer
    // was cut off.
    EXPECT_EQ(var("s2"), c.status);
    EXPECT_EQ(on_server("table.bin") == bytes, c.arrives);
    EXPECT_EQ(last_message(), "");
}

// After "+connect" the log holds the results of the folder change, the allocation and the upload.
// In MissingFolder the first fails, yet the upload still succeeds, only not into scores. In
// AlloRefusedStillUploads just the second fails. In ControlDroppedMidUpload the last fails, since
// 3000000 bytes cannot pass before the drop at 300000.
INSTANTIATE_TEST_SUITE_P(Servers, FtpTrouble, ::testing::Values(
    TroubleCase{"MissingFolder", {}, "nosuch", 1000, "+connect+fail+ok+ok", "Upload", false},
    TroubleCase{"AlloRefusedStillUploads", {"--refuse-allo"}, "scores", 1000, "+connect+ok+fail+ok", "Upload", true},
    TroubleCase{"ActiveRefusedFallsBackToPassive", {"--no-active"}, "scores", 100000, "+connect+ok+ok+ok", "Upload", true},
    TroubleCase{"ControlDroppedMidUpload", {"--drop-after", "300000"}, "scores", 3'000'000, "+connect+ok+ok+fail", "Upload", false}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(FtpTest, ActiveDataConnectionFirstPassiveWhenTheServerRefusesIt) {
    write_bytes(local_, "scores");
    for (bool refuse : {false, true}) {
        serve(refuse ? QStringList{"--no-active"} : QStringList{});
        run("login");
        commands();
        run("send");
        const std::string data = only(commands(), {"EPRT", "PORT", "EPSV", "PASV"});
        // The commands are joined in the order sent, so the first four characters are the first
        // attempt, made in active mode in both rounds.
        EXPECT_EQ(data.substr(0, 4), "EPRT") << data;
        EXPECT_EQ(data.find("EPSV") != std::string::npos, refuse) << data;
        EXPECT_EQ(var("s2"), "Upload");
        EXPECT_EQ(on_server("table.bin"), "scores");
        // Without this the second round could pass on the file left by the first.
        std::remove(home_.filePath("scores/table.bin").toStdString().c_str());
    }
}

TEST_F(FtpTest, ServersThatCannotLogInGiveNoConnectAndNoError) {
    const std::string trace = work_.filePath("trace.txt").toStdString();
    // The variable is set while serve() starts the engine and removed before any login runs.
    setenv("VYR_TRACE", trace.c_str(), 1);
    write_bytes(local_, "x");
    LabServer garbage("ftp_lab.py", {home_.path(), "--garbage"});
    serve();
    unsetenv("VYR_TRACE");
    set("server", garbage.address());
    login_and_send();
    // No handler ran at all: a failed login fires neither connect nor failure.
    EXPECT_EQ(var("log"), "<none>");
    EXPECT_EQ(var("s2"), "");
    set("server", lab_->address());
    set("password", "wrong password");
    login_and_send();
    EXPECT_EQ(var("log"), "<none>");
    EXPECT_EQ(last_message(), "");
    const std::string log = file_bytes(trace);
    EXPECT_NE(log.find("net: ftp connect to ftp://127.0.0.1:" + std::to_string(garbage.port())), std::string::npos) << log;
    // The first login uses the password from serve(), the second the wrong one; the trace must
    // name the server but contain neither.
    EXPECT_EQ(log.find("wrong password"), std::string::npos) << log;
    EXPECT_EQ(log.find("s3cret"), std::string::npos) << log;
}

TEST_F(FtpTest, MissingFileOrFolderUploadsNothing) {
    serve();
    // Two kinds of unusable source: a path that does not exist, and a folder.
    for (const std::string& local : {work_.filePath("nothing.bin").toStdString(), work_.path().toStdString()}) {
        set("local", local);
        // Both rounds share one engine, so without the reset the second would read
        // "+connect+ok+connect+ok".
        host_->engine.set_variable("log", "");
        login_and_send();
        EXPECT_EQ(var("log"), "+connect+ok") << local;  // connected and changed folder, no upload
        EXPECT_EQ(on_server("table.bin"), "<missing>");
    }
    EXPECT_EQ(last_message(), "");
}

TEST_F(FtpTest, BeforeAnyConnectionNothingHappensAndOtherWordsAreUserFunctions) {
    serve();
    host_->engine.set_variable("log", "");
    // Replaces the engine from serve() with one whose script has an extra event. The "=" put
    // before the status shows that the statement ran even though the status adds nothing to it.
    start(std::string(kFtp) + "event.early\n  ftp.changedir(x)\n  &st = \"=\"ftp.status()\n"
                              "  &bs = ftp.bytessent()\n  ftp.download(abc)\nevent.end\n");
    run("early");
    EXPECT_EQ(var("st"), "=");
    EXPECT_EQ(var("bs"), "0");
    EXPECT_EQ(var("log"), "<none>");
    // The ftp family has no download of its own here, so the call reaches the script's
    // function.ftp:download, which stores its argument.
    EXPECT_EQ(var("download"), "abc");
}

}  // namespace
