// The module's entry: libcurl made ready once, and the short connection that tells whether
// a server answers.
#include "net/module/curl_common.h"

namespace vyr::net {

namespace {

class CurlLibrary final : public NetLibrary {
public:
    // Runs when the entry function makes the static object, so curl is set up before a caller can
    // hold the library and create handles.
    CurlLibrary() { curl_global_init(CURL_GLOBAL_DEFAULT); }

    bool connect(const Server& server, int timeout_ms, std::string* why) override {
        CURL* easy = curl_easy_init();
        if (!easy) return false;
        char errbuf[CURL_ERROR_SIZE] = {};
        set_common(easy);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errbuf);
        curl_easy_setopt(easy, CURLOPT_URL, (server.origin() + "/").c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
        // curl stops once the connection stands, with TLS or the log-in done, and sends no
        // request.
        curl_easy_setopt(easy, CURLOPT_CONNECT_ONLY, 1L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout_ms));
        // Bounds the whole attempt, name lookup and log-in included, where the connect timeout
        // covers only its first part.
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_ms));
        // This option takes whole seconds, so the time is rounded up: 1500 ms gives 2, and 200 ms
        // gives 1 instead of 0.
        curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>((timeout_ms + 999) / 1000));
        if (server.scheme == "ftp") {
            curl_easy_setopt(easy, CURLOPT_USERNAME, server.user.empty() ? "anonymous" : server.user.c_str());
            curl_easy_setopt(easy, CURLOPT_PASSWORD, server.password.c_str());
        }
        const CURLcode c = curl_easy_perform(easy);
        if (c != CURLE_OK && why) *why = describe(c, errbuf);
        curl_easy_cleanup(easy);
        return c == CURLE_OK;
    }

    std::unique_ptr<HttpTransfer> start(const HttpRequest& request, std::string* why) override {
        return start_http(request, why);
    }

    std::unique_ptr<FtpClient> make_ftp() override { return make_curl_ftp(); }
};

}  // namespace

}  // namespace vyr::net

extern "C" __attribute__((visibility("default"))) vyr::net::NetLibrary* vyr_net_library() {
    // Built on the first call, which C++ guards against concurrent callers, and kept until the
    // process ends; callers must not delete it.
    static vyr::net::CurlLibrary library;
    return &library;
}
