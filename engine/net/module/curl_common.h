#pragma once
// Settings every transfer of the module shares.
#include <curl/curl.h>

#include <memory>
#include <string>

#include "net/net_library.h"

namespace vyr::net {

// Certificates added to the system's by SSL_CERT_FILE and SSL_CERT_DIR (PEM text), read
// once; empty when neither names any.
const std::string& extra_trust();

// Verified TLS and the extra trust; no signals (transfers also run on worker threads).
void set_common(CURL* easy);

// curl's message for `code`, with the detail of `errbuf` when there is one.
std::string describe(CURLcode code, const char* errbuf);

std::unique_ptr<HttpTransfer> start_http(const HttpRequest& request, std::string* why);
std::unique_ptr<FtpClient> make_curl_ftp();

}  // namespace vyr::net
