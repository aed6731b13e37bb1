// One HTTP answer on curl's multi interface, driven by the statement that waits for it:
// the head by the request, the body by each read, so nothing runs between statements and
// a body waits in memory only up to about one read ahead (curl is paused beyond that).
#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "net/module/curl_common.h"

namespace vyr::net {

namespace {

using Clock = std::chrono::steady_clock;

// Body bytes received ahead of the script's reads before curl is paused.
constexpr std::size_t kAhead = 256 * 1024;
constexpr long kMaxRedirects = 10;
// The longest single sleep in step(); the waiting loops look at their conditions again after it.
constexpr int kPollSliceMs = 100;
// An answer's head beyond this is refused (curl limits single lines only).
constexpr std::size_t kMaxHead = 256 * 1024;

// The statuses for which on_header() expects curl to go on to another address when a Location is
// present.
bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast matters: std::tolower() is undefined for negative values, which a plain char above
    // 127 can have.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// begin() only registers the transfer; bytes move when wait_head(), read() or available() call
// step(). curl then runs on_header() and on_body() inside that call, on the caller's thread, so
// the fields they share with the readers need no lock. curl keeps pointers to this object and its
// buffers, so it must stay at one address.
class CurlHttpTransfer final : public HttpTransfer {
public:
    CurlHttpTransfer() : multi_(curl_multi_init()), easy_(curl_easy_init()) {}
    ~CurlHttpTransfer() override {
        // The easy handle leaves the multi handle before either is cleaned up, and the header list
        // goes last because the easy handle refers to it.
        if (multi_ && easy_) curl_multi_remove_handle(multi_, easy_);
        if (easy_) curl_easy_cleanup(easy_);
        if (multi_) curl_multi_cleanup(multi_);
        curl_slist_free_all(headers_);
    }

    bool begin(const HttpRequest& r, std::string* why) {
        if (!multi_ || !easy_) {
            if (why) *why = "out of memory";
            return false;
        }
        errbuf_[0] = 0;
        set_common(easy_);
        curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errbuf_);
        curl_easy_setopt(easy_, CURLOPT_URL, r.url.c_str());
        curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, kMaxRedirects);
        curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, 128L * 1024);
        curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, 15000L);
        if (!r.agent.empty()) curl_easy_setopt(easy_, CURLOPT_USERAGENT, r.agent.c_str());
        if (!r.referrer.empty()) curl_easy_setopt(easy_, CURLOPT_REFERER, r.referrer.c_str());
        if (!r.user.empty()) {
            curl_easy_setopt(easy_, CURLOPT_USERNAME, r.user.c_str());
            curl_easy_setopt(easy_, CURLOPT_PASSWORD, r.password.c_str());
        }
        const std::string method = r.method.empty() ? "GET" : r.method;
        // curl does not copy the post data, so the body is kept here for the life of the transfer,
        // whatever becomes of the request.
        body_ = r.body;
        if (method == "HEAD") {
            curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
        } else if (method != "GET" || !body_.empty()) {
            // Post fields carry the body and turn the request into a POST; a custom name then
            // restores the method. PUT with a body sets both, DELETE without one sets only the
            // name, and an empty POST still sets a size of 0.
            if (!body_.empty() || method == "POST") {
                // The explicit size lets a body contain zero bytes.
                curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
                curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, body_.data());
            }
            if (method != "POST") curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, method.c_str());
        }
        std::size_t at = 0;
        while (at < r.headers.size()) {
            // "A: 1\r\nB: 2" yields two lines; the last needs no line end, and empty lines are
            // dropped.
            std::size_t end = r.headers.find('\n', at);
            if (end == std::string::npos) end = r.headers.size();
            std::string line = r.headers.substr(at, end - at);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty()) headers_ = curl_slist_append(headers_, line.c_str());
            at = end + 1;
        }
        if (headers_) curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
        curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlHttpTransfer::on_header);
        curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlHttpTransfer::on_body);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
        if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) {
            if (why) *why = "cannot start the transfer";
            return false;
        }
        return true;
    }

    bool wait_head(int timeout_ms) override {
        // One deadline covers all the steps, so many small arrivals cannot stretch the wait.
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        while (!head_done_ && !done_) {
            if (!step(deadline)) break;
        }
        // A transfer that ended after a whole head (a redirect loop cut off by the limit)
        // still has an answer; one cut inside a head has none.
        return head_done_ || (done_ && head_whole_);
    }

    long status() const override { return status_; }

    std::string raw_headers() const override {
        // on_header() strips the line ends, so they are put back here. The result is empty while
        // no head has arrived.
        std::string out;
        for (const auto& l : head_lines_) out += l + "\r\n";
        if (!head_lines_.empty()) out += "\r\n";
        return out;
    }

    std::optional<std::string> header(std::string_view name) const override {
        const std::string want = lower(name);
        // Index 0 is the status line. When a header is repeated, the first one wins.
        for (std::size_t i = 1; i < head_lines_.size(); ++i) {
            const std::string& l = head_lines_[i];
            const auto colon = l.find(':');
            if (colon == std::string::npos || lower(std::string_view(l).substr(0, colon)) != want) continue;
            std::size_t v = colon + 1;
            while (v < l.size() && (l[v] == ' ' || l[v] == '\t')) ++v;
            return l.substr(v);
        }
        return std::nullopt;
    }

    std::int64_t read(char* dst, std::size_t max, int timeout_ms) override {
        if (max == 0) return 0;
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        // Gathers until `max` bytes wait, the transfer ends or step() gives up. With `max` at 1
        // MiB, curl is paused once 256 KiB or more wait, step() returns false, and the read hands
        // over that shorter piece.
        while (unread() < max && !done_) {
            if (!step(deadline)) break;
        }
        const std::size_t n = std::min(max, unread());
        // Bytes received before a failure are still handed over first; -1 follows when they are
        // used up. 0 is kept for a body that ended well.
        if (n == 0) return done_ && result_ == CURLE_OK ? 0 : -1;
        std::memcpy(dst, ahead_.data() + taken_, n);
        taken_ += n;
        if (taken_ == ahead_.size()) {
            ahead_.clear();
            taken_ = 0;
        }
        return static_cast<std::int64_t>(n);
    }

    std::size_t available() override {
        // A deadline of now gives curl one turn without any waiting.
        if (!done_) step(Clock::now());
        return unread();
    }

    std::string error() const override {
        if (done_ && result_ != CURLE_OK) return describe(result_, errbuf_);
        return errbuf_;
    }

private:
    std::size_t unread() const { return ahead_.size() - taken_; }

    // One turn of the transfer: resumes a paused body when there is room, lets curl work
    // and waits for the network at most until `deadline`. False once the time is up.
    bool step(Clock::time_point deadline) {
        if (paused_ && unread() < kAhead) {
            // Cleared before the call, because curl may deliver the held block from inside
            // curl_easy_pause(), and on_body() may then set it again.
            paused_ = false;
            curl_easy_pause(easy_, CURLPAUSE_CONT);
        }
        int running = 0;
        curl_multi_perform(multi_, &running);
        int left = 0;
        while (CURLMsg* m = curl_multi_info_read(multi_, &left)) {
            if (m->msg == CURLMSG_DONE) {
                done_ = true;
                result_ = m->data.result;
            }
        }
        if (done_) {
            long code = 0;
            curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &code);
            // Without a code from curl, the status taken from the head stays.
            if (code > 0) status_ = code;
            return true;
        }
        if (paused_) return false;  // room comes only from the script's reads
        const auto now = Clock::now();
        if (now >= deadline) return false;
        const auto left_ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        // With 2500 ms left this waits at most 100, with 40 left at most 40. What arrives is
        // handled by the next step().
        curl_multi_poll(multi_, nullptr, 0, static_cast<int>(std::min<long long>(left_ms, kPollSliceMs)), nullptr);
        return true;
    }

    static size_t on_header(char* data, size_t size, size_t count, void* self_ptr) {
        auto* self = static_cast<CurlHttpTransfer*>(self_ptr);
        self->head_bytes_ += size * count;
        // Any return other than the full size makes curl abort the transfer.
        if (self->head_bytes_ > kMaxHead) return 0;
        std::string line(data, size * count);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (line.rfind("HTTP/", 0) == 0) {
            // Each status line starts a new head, so interim answers and followed redirects leave
            // nothing behind and the size limit applies to each head separately. "HTTP/1.1 404 Not
            // Found" gives 404 from the text after the first space.
            self->head_lines_.clear();
            self->head_bytes_ = size * count;
            self->head_done_ = false;
            self->head_whole_ = false;
            self->location_ = false;
            const auto sp = line.find(' ');
            self->status_ = sp == std::string::npos ? 0 : std::strtol(line.c_str() + sp + 1, nullptr, 10);
        } else if (line.empty()) {
            self->head_whole_ = true;
            const long s = self->status_;
            // A 302 with a Location is only a stop on the way, so just head_whole_ is set; a 302
            // without one, or a 200, is final. Statuses under 200 are interim.
            const bool followed = is_redirect(s) && self->location_;
            if (s >= 200 && !followed) self->head_done_ = true;
            return size * count;
        } else if (lower(line.substr(0, 9)) == "location:") {
            self->location_ = true;
        }
        self->head_lines_.push_back(std::move(line));
        return size * count;
    }

    static size_t on_body(char* data, size_t size, size_t count, void* self_ptr) {
        auto* self = static_cast<CurlHttpTransfer*>(self_ptr);
        if (self->unread() >= kAhead) {
            // curl keeps the refused block and delivers it again after the pause, so nothing is
            // lost. The test comes before the append, so the waiting bytes can pass kAhead by one
            // block.
            self->paused_ = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        // Body bytes prove the head is over, even where on_header() did not take it as final.
        self->head_done_ = true;
        // Bytes already read move out of the way only once they are the larger part.
        if (self->taken_ > 0 && self->taken_ >= self->unread()) {
            // With 200 KiB read and 50 waiting, only 50 move; with 50 read and 200 waiting,
            // nothing does. A move thus never costs more than was already read.
            self->ahead_.erase(0, self->taken_);
            self->taken_ = 0;
        }
        self->ahead_.append(data, size * count);
        return size * count;
    }

    CURLM* multi_;
    CURL* easy_;
    curl_slist* headers_ = nullptr;
    std::string body_;
    char errbuf_[CURL_ERROR_SIZE] = {};
    std::vector<std::string> head_lines_;
    long status_ = 0;
    std::size_t head_bytes_ = 0;
    bool location_ = false;
    bool head_done_ = false;
    // Some head arrived complete, final or not; head_done_ means the one to report is in.
    bool head_whole_ = false;
    bool done_ = false;
    bool paused_ = false;
    CURLcode result_ = CURLE_OK;
    std::string ahead_;
    // How much of ahead_ was already handed out; never more than its size, which unread() relies
    // on.
    std::size_t taken_ = 0;
};

}  // namespace

std::unique_ptr<HttpTransfer> start_http(const HttpRequest& request, std::string* why) {
    auto t = std::make_unique<CurlHttpTransfer>();
    if (!t->begin(request, why)) return nullptr;
    return t;
}

}  // namespace vyr::net
