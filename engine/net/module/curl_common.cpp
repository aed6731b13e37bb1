/*
 * Gives curl handles their shared security options and turns curl's error codes into text.
 * Certificates named by the environment are gathered once into a single PEM string, which
 * set_common hands to each handle without copying.
 */
#include "net/module/curl_common.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vyr::net {

namespace {

constexpr std::uintmax_t kMaxTrustFile = 4u << 20;

void add_pem(std::string& into, const std::filesystem::path& file) {
    std::error_code ec;
    // If the size cannot be read, file_size returns the largest possible value, so the file is
    // skipped as too big.
    if (!std::filesystem::is_regular_file(file, ec) || std::filesystem::file_size(file, ec) > kMaxTrustFile) return;
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string pem = text.str();
    if (pem.find("-----BEGIN CERTIFICATE-----") == std::string::npos) return;
    into += pem;
    // Keeps the last line of one file apart from the first of the next when a file has no final
    // newline.
    into += '\n';
}

}  // namespace

const std::string& extra_trust() {
    static const std::string trust = [] {
        std::string pem;
        if (const char* f = std::getenv("SSL_CERT_FILE"); f && *f) add_pem(pem, f);
        if (const char* d = std::getenv("SSL_CERT_DIR"); d && *d) {
            std::error_code ec;
            // A folder that cannot be opened gives an empty loop, not an exception.
            for (const auto& entry : std::filesystem::directory_iterator(d, ec)) add_pem(pem, entry.path());
        }
        return pem;
    }();
    return trust;
}

void set_common(CURL* easy) {
    // Keeps curl from using signals for time-outs, which would not suit calls made on worker
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    const std::string& pem = extra_trust();
    if (!pem.empty()) {
        // Beside the system's certificates, not instead of them.
        curl_blob blob{const_cast<char*>(pem.data()), pem.size(), CURL_BLOB_NOCOPY};
        // With NOCOPY curl keeps a pointer to the bytes; the static string in extra_trust()
        // outlives the handles.
        curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
    }
}

std::string describe(CURLcode code, const char* errbuf) {
    std::string text = curl_easy_strerror(code);
    if (errbuf && *errbuf) text += std::string(": ") + errbuf;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

}  // namespace vyr::net
