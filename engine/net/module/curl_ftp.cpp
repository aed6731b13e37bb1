// The FTP client on curl: one easy handle per client keeps the control connection open
// between operations. Paths are absolute from the log-in folder on, so the server's own
// current folder never matters (curl sends them whole, without CWD).
#include <sys/stat.h>

#include <cstdio>
#include <vector>

#include "net/module/curl_common.h"

namespace vyr::net {

namespace {

constexpr long kConnectTimeoutMs = 15000;
constexpr long kResponseTimeoutS = 30;
constexpr long kAcceptTimeoutMs = 5000;
// A transfer slower than one byte a second for this long has stalled.
constexpr long kStallS = 30;

// An absolute name replaces the folder, so join("/pub", "/a.txt") is "/a.txt", while join("/pub",
// "a.txt") and join("/pub/", "a.txt") both give "/pub/a.txt".
std::string join(const std::string& folder, const std::string& name) {
    if (!name.empty() && name.front() == '/') return name;
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// ".." and "." resolved in an absolute path.
std::string normalise(const std::string& path) {
    // Segments act as a stack: "/a/./b/../c" pushes a and b, drops b at ".." and ends as "/a/c". A
    // ".." at the root has nothing to drop and is ignored, and doubled or trailing slashes vanish
    // because empty segments are skipped.
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        const std::string p = path.substr(at, end - at);
        if (p == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!p.empty() && p != ".") {
            parts.push_back(p);
        }
        at = end + 1;
    }
    std::string out;
    for (const auto& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

// The failures after which upload() makes a second, passive attempt; any other code is final.
bool active_failed(CURLcode c) {
    return c == CURLE_FTP_PORT_FAILED || c == CURLE_FTP_ACCEPT_FAILED || c == CURLE_FTP_ACCEPT_TIMEOUT ||
           c == CURLE_FTP_CANT_GET_HOST;
}

class CurlFtp final : public FtpClient {
public:
    ~CurlFtp() override {
        if (easy_) curl_easy_cleanup(easy_);
    }

    bool connect(const Server& server, std::string* why) override {
        // A second connect() drops the old handle and with it the old control connection, so one
        // client can move to another server.
        if (easy_) curl_easy_cleanup(easy_);
        easy_ = curl_easy_init();
        server_ = server;
        folder_.clear();
        // prepare() returns false only when there is no handle, hence the fixed text.
        if (!prepare(server_.origin() + "/")) return fail(why, "out of memory");
        // Without a body curl logs in and stops, so no folder listing is fetched.
        curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
        const CURLcode c = curl_easy_perform(easy_);
        if (c != CURLE_OK) return fail(why, describe(c, errbuf_));
        const char* entry = nullptr;
        curl_easy_getinfo(easy_, CURLINFO_FTP_ENTRY_PATH, &entry);
        // The entry path belongs to the handle, so it is copied here before the next operation. A
        // server that reports none, or one not starting with a slash, counts as "/".
        folder_ = entry && *entry == '/' ? entry : "/";
        return ok(why);
    }

    bool change_dir(const std::string& folder, std::string* why) override {
        // From "/home/u", the folder "../pub" becomes "/home/pub". The CWD is there to let the
        // server confirm that the folder exists; folder_ changes only after it agrees, so a
        // refusal leaves later uploads where they were.
        const std::string target = normalise(join(folder_, folder));
        if (!command("CWD " + target, why)) return false;
        folder_ = target;
        return true;
    }

    bool allocate(std::int64_t bytes, std::string* why) override {
        return command("ALLO " + std::to_string(bytes), why);
    }

    bool upload(const std::string& local, const std::string& remote, FtpMode mode, std::int64_t from, bool append,
                const std::function<void(std::int64_t)>& progress, std::string* why) override {
        // Cleared before the early returns, so bytes_sent() never reports an earlier upload after
        // this one fails.
        sent_ = 0;
        if (!easy_) return fail(why, "not connected");
        const std::string path = normalise(join(folder_, remote));
        // Only the root itself is caught here, for instance "/" or a name with enough ".."
        // segments.
        if (path == "/") return fail(why, "no remote file name");
        CURLcode c = transfer(local, path, mode, from, append, progress, true, why);
        if (active_failed(c)) {
            // The text is built before the second attempt because prepare() empties errbuf_.
            if (note_) note_("ftp: the active data connection failed (" + describe(c, errbuf_) + "); trying passive");
            // The retry opens the file again and starts from the same `from`, with the count back
            // at 0.
            c = transfer(local, path, mode, from, append, progress, false, why);
        }
        if (c != CURLE_OK) {
            // A text that transfer() wrote about the local file is kept, since errbuf_ knows
            // nothing of that failure.
            if (why && why->empty()) *why = describe(c, errbuf_);
            return false;
        }
        return ok(why);
    }

    std::int64_t bytes_sent() const override { return sent_; }
    void set_note(std::function<void(const std::string&)> note) override { note_ = std::move(note); }

private:
    // What both curl callbacks receive. It lives on the stack of transfer(), which is enough
    // because curl_easy_perform() returns only when the callbacks are over.
    struct Reading {
        std::FILE* file;
        CurlFtp* self;
        const std::function<void(std::int64_t)>* progress;
        std::int64_t base;
    };

    static bool fail(std::string* why, const std::string& text) {
        if (why) *why = text;
        return false;
    }
    static bool ok(std::string* why) {
        if (why) why->clear();
        return true;
    }

    // The URL of an absolute path: "%2F" keeps the first slash in the path curl sends.
    std::string url_of(const std::string& path) const {
        std::string url = server_.origin() + "/%2F";
        // Starts after the leading slash, which "%2F" already stands for, so `path` must be
        // absolute. Each segment is escaped by itself to keep the slashes as separators: "/pub/a
        // b.txt" ends in "/%2Fpub/a%20b.txt".
        std::size_t at = 1;
        while (at <= path.size()) {
            std::size_t end = path.find('/', at);
            if (end == std::string::npos) end = path.size();
            const std::string part = path.substr(at, end - at);
            if (char* e = curl_easy_escape(easy_, part.c_str(), static_cast<int>(part.size()))) {
                url += e;
                curl_free(e);
            }
            if (end < path.size()) url += "/";
            at = end + 1;
        }
        return url;
    }

    bool prepare(const std::string& url) {
        if (!easy_) return false;
        // A reset clears the options of the previous operation, such as upload, append or quote,
        // but keeps the live connection for reuse. Callers must therefore set their own options
        // after prepare(), never before it.
        curl_easy_reset(easy_);
        set_common(easy_);
        errbuf_[0] = 0;
        curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errbuf_);
        curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(easy_, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
        curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
        curl_easy_setopt(easy_, CURLOPT_SERVER_RESPONSE_TIMEOUT, kResponseTimeoutS);
        curl_easy_setopt(easy_, CURLOPT_ACCEPTTIMEOUT_MS, kAcceptTimeoutMs);
        curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME, kStallS);
        const std::string user = server_.user.empty() ? "anonymous" : server_.user;
        // curl copies string options, so the local `user` and the caller's temporary URL may go
        // away afterwards.
        curl_easy_setopt(easy_, CURLOPT_USERNAME, user.c_str());
        curl_easy_setopt(easy_, CURLOPT_PASSWORD, server_.password.c_str());
        return true;
    }

    // A command of its own on the control connection, no transfer.
    bool command(const std::string& text, std::string* why) {
        if (!easy_) return fail(why, "not connected");
        prepare(server_.origin() + "/");
        // curl does not copy this list: it has to outlive the perform, and the option is cleared
        // before the list is freed so the handle keeps no dangling pointer.
        curl_slist* list = curl_slist_append(nullptr, text.c_str());
        curl_easy_setopt(easy_, CURLOPT_QUOTE, list);
        curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
        const CURLcode c = curl_easy_perform(easy_);
        curl_easy_setopt(easy_, CURLOPT_QUOTE, nullptr);
        curl_slist_free_all(list);
        if (c != CURLE_OK) return fail(why, describe(c, errbuf_));
        return ok(why);
    }

    CURLcode transfer(const std::string& local, const std::string& path, FtpMode mode, std::int64_t from, bool append,
                      const std::function<void(std::int64_t)>& progress, bool active, std::string* why) {
        struct stat st {};
        // Only a regular file has a size that can be announced to curl below.
        if (::stat(local.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            fail(why, "the local file cannot be read");
            return CURLE_READ_ERROR;
        }
        std::FILE* f = std::fopen(local.c_str(), "rb");
        if (!f) {
            fail(why, "the local file cannot be read");
            return CURLE_READ_ERROR;
        }
        if (from < 0) from = 0;
        // A start beyond the end sends nothing: with 300 bytes and `from` 500, `from` becomes 300
        // and the announced size 0.
        if (from > st.st_size) from = st.st_size;
        std::fseek(f, static_cast<long>(from), SEEK_SET);
        prepare(url_of(path));
        Reading r{f, this, &progress, 0};
        curl_easy_setopt(easy_, CURLOPT_UPLOAD, 1L);
        // The size is what remains, not the whole file: 1000 bytes from 400 on announce 600.
        curl_easy_setopt(easy_, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(st.st_size - from));
        curl_easy_setopt(easy_, CURLOPT_READFUNCTION, &CurlFtp::on_read);
        curl_easy_setopt(easy_, CURLOPT_READDATA, &r);
        curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &CurlFtp::on_progress);
        curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, &r);
        // curl calls the progress function only when this is switched off.
        curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy_, CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024);
        // Image and Byte both go out as binary.
        curl_easy_setopt(easy_, CURLOPT_TRANSFERTEXT, mode == FtpMode::Ascii ? 1L : 0L);
        if (append) curl_easy_setopt(easy_, CURLOPT_APPEND, 1L);
        // "-" asks for active mode on the control connection's own local address; a null pointer
        // leaves curl in passive mode.
        curl_easy_setopt(easy_, CURLOPT_FTPPORT, active ? "-" : nullptr);
        sent_ = 0;
        const CURLcode c = curl_easy_perform(easy_);
        std::fclose(f);
        return c;
    }

    static size_t on_read(char* buffer, size_t size, size_t count, void* p) {
        auto* r = static_cast<Reading*>(p);
        const size_t n = std::fread(buffer, 1, size * count, r->file);
        // Returning 0 would look like the end of the file, so a read error aborts the transfer
        // instead.
        if (n == 0 && std::ferror(r->file)) return CURL_READFUNC_ABORT;
        return n;
    }

    static int on_progress(void* p, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow) {
        auto* r = static_cast<Reading*>(p);
        // curl also calls this when nothing has moved, so repeats are filtered out. The count
        // covers this transfer only, without the `from` bytes skipped, and is stored first so that
        // bytes_sent() agrees inside the callback. A nonzero return would abort the upload.
        if (ulnow != r->self->sent_) {
            r->self->sent_ = ulnow;
            if (*r->progress) (*r->progress)(ulnow);
        }
        return 0;
    }

    CURL* easy_ = nullptr;
    // Kept because prepare() rebuilds the address and log-in from it for each operation.
    Server server_;
    // Empty until connect() succeeds, then the absolute folder that relative names are joined to.
    std::string folder_;
    std::int64_t sent_ = 0;
    // curl holds a pointer to this buffer, so it is a member that lives as long as the handle.
    char errbuf_[CURL_ERROR_SIZE] = {};
    std::function<void(const std::string&)> note_;
};

}  // namespace

std::unique_ptr<FtpClient> make_curl_ftp() { return std::make_unique<CurlFtp>(); }

}  // namespace vyr::net
