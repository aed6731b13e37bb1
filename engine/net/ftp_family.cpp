// The "ftp" family: log in, change folder, reserve space and upload, reporting each
// operation as "ftp:success" or "ftp:failure". Errors never reach the script as errors:
// they are dropped here and written to the engine's trace.
#include <sys/stat.h>

#include "files/paths.h"
#include "host/qt_host.h"
#include "net/net_access.h"
#include "net/net_objects.h"
#include "script/expr.h"
#include "system/engine_mailbox.h"

namespace vyr::gui {

namespace {

using R = ResultText;
using net::FtpState;

constexpr int kFtpPort = 21;
// Number 1 of the progress message.
constexpr std::uint32_t kProgressWord = 1200;

void trace(QtHost& h, const std::string& line) { h.trace("net: ftp " + line); }

// The status text is set before the event is fired, so a handler that asks for ftp:status sees
// this operation. It holds the name only, whether the operation worked or not. While the engine is
// closing no event is fired.
void finished(QtHost& h, FtpState& f, const char* operation, bool ok, const std::string& why) {
    f.status_text = operation;
    if (!ok) trace(h, std::string(operation) + " failed: " + why);
    if (!h.engine.closing) h.fire(ok ? "ftp:success" : "ftp:failure", 0, false);
}

// Numbers 3 and 4 carry bits 0-15 and 16-31 of the bytes sent: together the count
// modulo 4 GiB.
void post_progress(QtHost& h, std::uint32_t window, std::int64_t sent) {
    const auto bytes = static_cast<std::uint32_t>(sent);
    platform::EngineMessage m;
    m.number = system::msg::kNumbers;
    m.word = kProgressWord;
    // For 70000 bytes the low half is 4464 and the high half is 1, as 65536 + 4464 = 70000.
    m.param = (bytes & 0xFFFF) | (bytes >> 16) << 16;
    h.engine.subsystems.get<system::EngineMailbox>().post(window, m);
}

// Guards the statements that use f.client, which is null until a connect has succeeded. A dropped
// statement leaves a line in the trace but fires no event and leaves the status text alone.
bool connected(QtHost& h, FtpState& f, const char* what) {
    if (f.client) return true;
    trace(h, std::string(what) + " without a connection: dropped");
    return false;
}

void upload(QtHost& h, FtpState& f, const std::string& local, const std::string& remote, std::int64_t from,
            bool restore) {
    const char* op = restore ? "UploadRestore" : "Upload";
    // The window number is copied for the callback, so every progress message of this upload goes
    // to the same window. A window of 0 means that nobody wants them.
    const std::uint32_t window = f.progress_window;
    auto progress = [&h, window](std::int64_t sent) {
        if (window != 0) post_progress(h, window, sent);
    };
    std::string why;
    const bool ok = f.client->upload(local, remote, f.mode, from, restore, progress, &why);
    finished(h, f, op, ok, why);
}

// The local file's size, or -1 when it is not a file that can be read.
std::int64_t file_size(const std::string& path) {
    struct stat st {};
    // A missing path and a folder both give -1, while an empty file gives 0. Callers therefore
    // test for less than zero, and empty files can be uploaded.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return st.st_size;
}

R ftp_family(Engine& e) {
    QtHost& h = QtHost::of(e);
    FtpState& f = net::net_objects(h).ftp;
    const std::string& m = e.header[1];
    if (m == "connect") {
        net::Server server;
        server.scheme = "ftp";
        server.user = e.args[1];
        server.password = e.args[2];
        // A missing server name or network module ends the statement before f.client is touched,
        // so an earlier connection stays usable.
        if (!net::split_host_port(e.args[0], kFtpPort, server.host, server.port)) {
            trace(h, "connect: no server name");
            return std::nullopt;
        }
        std::string why;
        net::NetLibrary* lib = net::library(&why);
        if (!lib) {
            trace(h, "connect: " + why);
            return std::nullopt;
        }
        // From here the earlier client is gone, even if the new connection fails.
        f.client = lib->make_ftp();
        // Set before connect, so that notes made during the login reach the trace. The callback
        // holds a reference to the host, which must outlive the client.
        f.client->set_note([&h](const std::string& line) { h.trace("net: " + line); });
        if (f.client->connect(server, &why)) {
            if (!e.closing) h.fire("ftp:connect", 0, false);
        } else {
            trace(h, "connect to " + server.origin() + " failed: " + why);
            // A non-null client is what connected() takes as proof of a connection, so a failed
            // one must not stay. The failure is only traced; no "ftp:failure" is fired here.
            f.client.reset();
        }
        return std::nullopt;
    }
    if (m == "changedir") {
        if (!connected(h, f, "changedir")) return std::nullopt;
        std::string why;
        const bool ok = f.client->change_dir(e.args[0], &why);
        finished(h, f, "ChangeDir", ok, why);
        return std::nullopt;
    }
    if (m == "status") return f.status_text;
    if (m == "uploadrestore") {
        if (!connected(h, f, "uploadrestore")) return std::nullopt;
        const std::string local = map_script_path(e.args[0]);
        // The file is checked before the upload starts, so an unreadable path gives a trace line
        // and no event.
        if (file_size(local) < 0) {
            trace(h, "uploadrestore: cannot read " + local);
            return std::nullopt;
        }
        // The transfer mode and progress window are not arguments here: those of the last "upload"
        // statement apply. The third argument is passed on as the offset.
        upload(h, f, local, e.args[1], eval_int(e.args[2], 0), true);
        return std::nullopt;
    }
    if (m == "bytessent") return std::to_string(f.client ? f.client->bytes_sent() : 0);
    if (m == "upload") {
        const std::string& a2 = e.args[2];
        // The mode is stored before the connection is checked, so it changes even when the upload
        // is then dropped. An unknown word keeps the mode already set.
        if (a2.empty() || a2 == "ascii") f.mode = net::FtpMode::Ascii;
        else if (a2 == "image") f.mode = net::FtpMode::Image;
        else if (a2 == "byte") f.mode = net::FtpMode::Byte;
        if (!connected(h, f, "upload")) return std::nullopt;
        const std::string local = map_script_path(e.args[0]);
        const std::int64_t size = file_size(local);
        if (size < 0) {
            trace(h, "upload: cannot read " + local);
            return std::nullopt;
        }
        f.progress_window = static_cast<std::uint32_t>(eval_int(e.args[3], 0));
        std::string why;
        // Space is only reserved, never required: a server that refuses ALLO still
        // takes the file.
        const bool allocated = f.client->allocate(size + 1, &why);
        // One upload statement thus reports twice, first for "Allocate" and then for "Upload". A
        // handler can tell them apart by ftp:status.
        finished(h, f, "Allocate", allocated, why);
        upload(h, f, local, e.args[1], 0, false);
        return std::nullopt;
    }
    // Words this family does not know are offered to the script's own commands.
    return e.call_user_command();
}

}  // namespace

void install_ftp_family(QtHost& h) { h.engine.set_family(Family::Ftp, ftp_family); }

}  // namespace vyr::gui
